#include "form1.h"

#include "form1_definition.h"
#include "pictures.h"
#include "playback/startupsound.h"

TForm1 *Form1 = nullptr;

using namespace skin;

// Makes one element of the definition, in its parent, with its settings
// and bindings. Kept apart from TForm1 so the window class stays a list of
// elements and handlers.
class Form1Loader {
public:
    explicit Form1Loader(TForm1 &form) : form_(form) {}

    void load(const ElementDef &def)
    {
        TWinControl *parent = def.parent ? dynamic_cast<TWinControl *>(form_.findChild(def.parent)) : &form_;
        TObject *element = make(def, *parent);
        // The timer is no control: it gets its name here, and a control
        // once more through setName, which also tells its peer.
        element->Name = def.name;
        if (auto *control = dynamic_cast<TControl *>(element)) {
            control->setName(def.name);
            configure(def, *control);
            control->setVisible(def.visible);
        }
        def.field(form_, element);
    }

private:
    TObject *make(const ElementDef &def, TWinControl &parent)
    {
        switch (def.kind) {
        case Kind::Image: return makeImage(def, parent);
        case Kind::Label: return makeLabel(def, parent);
        case Kind::Panel: return makePanel(parent);
        case Kind::ListBox: return makeList(def, parent);
        case Kind::MediaPlayer: return makePlayer(def, parent);
        case Kind::Timer: return makeTimer(def);
        case Kind::Gauge: return new TGauge(&parent);
        }
        return nullptr;
    }

    void configure(const ElementDef &def, TControl &control)
    {
        control.designedRect = def.rect;
        control.Anchors = def.anchors;
        control.setAccessibleName(def.hint ? def.hint : def.accessibleName ? def.accessibleName : "");
        if (def.handCursor)
            control.setCursor(TCursor::HandPoint);
        control.setHint(def.hint ? def.hint : "");
        control.setShowHint(def.showHint);
        control.setBounds(def.rect);
        if (def.onClick)
            control.OnClick = [form = &form_, h = def.onClick](TObject *s) { (form->*h)(s); };
        if (def.onMouseMove)
            control.OnMouseMove = [form = &form_, h = def.onMouseMove](TObject *s, TShiftState k, int x, int y) {
                (form->*h)(s, k, x, y);
            };
    }

    TObject *makeImage(const ElementDef &def, TWinControl &parent)
    {
        auto *image = new TImage(&parent);
        image->AutoSize = def.autoSize;
        image->Stretch = def.stretch;
        if (def.picture) {
            // Hidden before its picture is set, so that a hidden image lets
            // its pixels go as soon as they are checked.
            image->setVisible(def.visible);
            image->setJpegPicture(requireSkinPicture(def.picture), def.picture);
        }
        return image;
    }

    TObject *makeLabel(const ElementDef &def, TWinControl &parent)
    {
        auto *label = new TLabel(&parent);
        label->Alignment = def.alignment;
        label->Layout = def.layout;
        label->Transparent = def.transparent;
        label->AutoSize = def.autoSize;
        label->setBounds(def.rect);
        label->setFont(def.font ? TFont{def.font->family, def.font->pixelSize} : form_.Font);
        if (def.font)
            label->setFontColor(def.font->color);
        label->setCaption(def.caption ? def.caption : "");
        return label;
    }

    TObject *makePanel(TWinControl &parent)
    {
        auto *panel = new TPanel(&parent);
        panel->designedClientSize = Panel1ClientSize;
        return panel;
    }

    TObject *makeList(const ElementDef &def, TWinControl &parent)
    {
        auto *list = new TListBox(&parent);
        list->setItemHeight(13);
        if (def.onClick)
            list->OnClick = [form = &form_, h = def.onClick](TObject *s) { (form->*h)(s); };
        return list;
    }

    TObject *makePlayer(const ElementDef &def, TWinControl &parent)
    {
        auto *player = new TMediaPlayer(&parent);
        player->FileName = startupSoundPath();
        player->AutoOpen = true;
        if (def.onPlayerClick)
            player->OnClick = [form = &form_, h = def.onPlayerClick](TObject *s, TMPBtnType b, bool &d) {
                (form->*h)(s, b, d);
            };
        return player;
    }

    TObject *makeTimer(const ElementDef &def)
    {
        auto *timer = new TTimer();
        form_.timer_.reset(timer);
        timer->setInterval(def.interval);
        if (def.onTimer)
            timer->OnTimer = [form = &form_, h = def.onTimer](TObject *s) { (form->*h)(s); };
        timer->setEnabled(true);
        return timer;
    }

    TForm1 &form_;
};

TForm1::TForm1()
{
    setName("Form1");
}

TForm1::~TForm1()
{
    // The timer stops and the device closes with the window.
    if (MediaPlayer1)
        MediaPlayer1->forgetObserver(outcomeObserver_);
    if (Timer1)
        Timer1->setEnabled(false);
    if (MediaPlayer1)
        MediaPlayer1->Close();
}

void TForm1::loadDefinition()
{
    setCaption(Form1Caption);
    designedClientSize = Form1ClientSize;
    setClientSize(Form1ClientSize);
    moveFrameTo(Form1Place);
    Form1Loader loader(*this);
    for (const ElementDef &def : form1Definition())
        loader.load(def);
    setTabOrder({ListBox1, MediaPlayer1});
    restProgressWhileStill();
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnActivate = [this](TObject *s) { FormActivate(s); };
}

// The window first, then its elements in the order of the definition; of
// these only the player does anything with the notice.
void TForm1::Loaded()
{
    if (MediaPlayer1)
        MediaPlayer1->Loaded();
}
