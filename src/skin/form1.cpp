/*
 * Builds the main window from the definition table and sees it through loading and closing.
 * LoadDefinition() sets up the window itself, then passes each row to Form1Loader, which makes the
 * element, applies its settings, and records it both in its TForm1 field and in elements_.
 * Loaded() walks elements_ afterwards so that the player can open its sound. The path of that
 * sound is read while the player is being made, so an override has to be set before
 * LoadDefinition() runs.
 */
#include "form1.h"

#include "form1_definition.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>

TForm1 *Form1 = nullptr;

namespace {
// A function-local static is constructed on first use, so the path can be set or read at any point
// of start-up. Empty means no override.
QString &startupSoundOverride()
{
    static QString path;
    return path;
}
}

using namespace skin;

// Makes one element of the definition, in its parent, with its settings
// and bindings. Kept apart from TForm1 so the window class stays a list of
// elements and handlers.
class Form1Loader {
public:
    explicit Form1Loader(TForm1 &form) : form_(form) {}

    void load(const ElementDef &def)
    {
        // The parent is looked up by object name, so its row must already have been loaded: Panel1
        // stands before the rows that name it.
        QWidget *parent = def.parent ? form_.findChild<QWidget *>(QString::fromLatin1(def.parent))
                                     : static_cast<QWidget *>(&form_);
        Q_ASSERT(parent);
        QObject *element = make(def, parent);
        element->setObjectName(QString::fromLatin1(def.name));
        if (auto *control = qobject_cast<TControl *>(element))
            configure(def, *control);
        // A widget that is not a TControl skips configure() and gets its rectangle here;
        // visibility is applied to both sorts. An element that is no widget has neither.
        if (auto *widget = qobject_cast<QWidget *>(element)) {
            if (!qobject_cast<TControl *>(element))
                widget->setGeometry(def.rect);
            widget->setVisible(def.visible);
        }
        // The setter casts without a check, so the row's kind must produce the type its field is
        // declared with.
        def.field(form_, element);
        form_.elements_.push_back(element);
    }

private:
    QObject *make(const ElementDef &def, QWidget *parent)
    {
        switch (def.kind) {
        case Kind::Image: return makeImage(def, parent);
        case Kind::Label: return makeLabel(def, parent);
        case Kind::Panel: return makePanel(parent);
        case Kind::ListBox: return makeList(def, parent);
        case Kind::MediaPlayer: return makePlayer(def, parent);
        case Kind::Timer: return makeTimer(def);
        case Kind::Gauge: return new TGauge(parent);
        }
        // Every Kind returns above. Without a default case, the compiler can warn when a new Kind
        // is not handled.
        return nullptr;
    }

    void configure(const ElementDef &def, TControl &control)
    {
        control.DesignedRect = def.rect;
        control.Anchors = def.anchors;
        control.setGeometry(def.rect);
        if (def.handCursor)
            control.setCursor(Qt::PointingHandCursor);
        control.setHint(QString::fromUtf8(def.hint ? def.hint : ""));
        control.setAccessibleName(accessibleName(def));
        control.setShowHint(def.showHint);
        // The lambda holds copies of the form's address and the member pointer, so it depends on
        // the form staying alive but not on the row.
        if (def.onClick)
            control.OnClick = [form = &form_, h = def.onClick](TObject *s) { (form->*h)(s); };
        if (def.onMouseMove)
            control.OnMouseMove = [form = &form_, h = def.onMouseMove](TObject *s, TShiftState k, int x, int y) {
                (form->*h)(s, k, x, y);
            };
        // Elements drawn on the parent's surface stay below its child windows.
        if (!qobject_cast<TPanel *>(&control))
            for (QObject *sibling : control.parentWidget()->children())
                if (auto *w = qobject_cast<QWidget *>(sibling); w && w != &control && isChildWindow(w)) {
                    // Qt keeps a parent's children in stacking order, so the first child window
                    // found is the lowest, and going under it means going under them all.
                    // stackUnder() reorders the very list being walked, hence the break. It
                    // matters for a row placed after a child window's; the window's images
                    // currently stand before Panel1.
                    control.stackUnder(w);
                    break;
                }
    }

    static QString accessibleName(const ElementDef &def)
    {
        // The hint wins, then the accessible name, then an empty text: Image15 is announced by its
        // hint, Image13 by its accessible name, and Image6 by neither.
        return QString::fromUtf8(def.hint ? def.hint : def.accessibleName ? def.accessibleName : "");
    }

    static bool isChildWindow(QWidget *widget)
    {
        return qobject_cast<TPanel *>(widget) || qobject_cast<TListBox *>(widget)
               || qobject_cast<TMediaPlayer *>(widget);
    }

    QObject *makeImage(const ElementDef &def, QWidget *parent)
    {
        auto *image = new TImage(parent);
        image->AutoSize = def.autoSize;
        image->Stretch = def.stretch;
        // Rows such as Image17 name no picture; they still get their rectangle and mouse handler
        // from configure().
        if (def.picture) {
            image->resize(def.rect.size());
            image->setSkinPicture(QString::fromLatin1(def.picture));
        }
        return image;
    }

    QObject *makeLabel(const ElementDef &def, QWidget *parent)
    {
        auto *label = new TLabel(parent);
        label->Alignment = def.alignment;
        label->Transparent = def.transparent;
        label->AutoSize = def.autoSize;
        if (def.font) {
            QFont font(QString::fromLatin1(def.font->family));
            font.setPixelSize(def.font->pixelSize);
            label->setFont(font);
            label->setFontColor(QColor::fromRgb(def.font->color));
        }
        label->move(def.rect.topLeft());
        label->resize(def.rect.size());
        label->setCaption(QString::fromUtf8(def.caption ? def.caption : ""));
        return label;
    }

    QObject *makePanel(QWidget *parent)
    {
        auto *panel = new TPanel(parent);
        panel->DesignedClientSize = Panel1ClientSize;
        panel->setColor(panel->palette().color(QPalette::Light));
        return panel;
    }

    QObject *makeList(const ElementDef &def, QWidget *parent)
    {
        auto *list = new TListBox(parent);
        list->setItemHeight(13);
        list->setAccessibleName(accessibleName(def));
        if (def.onClick)
            list->OnClick = [form = &form_, h = def.onClick](TObject *s) { (form->*h)(s); };
        return list;
    }

    QObject *makePlayer(const ElementDef &def, QWidget *parent)
    {
        auto *player = new TMediaPlayer(parent);
        // The path is fixed at this moment; a later setStartupSoundPath() does not reach this
        // player. Opening waits for TForm1::Loaded().
        player->FileName = TForm1::StartupSoundPath();
        player->AutoOpen = true;
        if (def.onPlayerClick)
            player->OnClick = [form = &form_, h = def.onPlayerClick](TObject *s, TMPBtnType b, bool &d) {
                (form->*h)(s, b, d);
            };
        return player;
    }

    QObject *makeTimer(const ElementDef &def)
    {
        // Owned by the form whatever parent the row names, since a timer has no place in a
        // surface.
        auto *timer = new TTimer(&form_);
        timer->setInterval(def.interval);
        if (def.onTimer)
            timer->OnTimer = [form = &form_, h = def.onTimer](TObject *s) { (form->*h)(s); };
        // Enabled last, so the first tick finds both the interval and the handler in place.
        timer->setEnabled(true);
        return timer;
    }

    TForm1 &form_;
};

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
}

// Both pointers are still null when LoadDefinition() never ran. The elements are alive here,
// because Qt deletes a widget's children only after this body has finished.
TForm1::~TForm1()
{
    // The timer stops and the device closes with the window.
    if (Timer1)
        Timer1->setEnabled(false);
    if (MediaPlayer1)
        MediaPlayer1->Close();
}

// To be called once per window: a second call would make another set of elements and append them
// to elements_.
void TForm1::LoadDefinition()
{
    setCaption(QString::fromUtf8(Form1Caption));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    DesignedClientSize = Form1ClientSize;
    setClientSize(Form1ClientSize);
    move(Form1Place);
    Form1Loader loader(*this);
    for (const ElementDef &def : form1Definition())
        loader.load(def);
    // Needs both fields filled, so it follows the loop.
    setTabOrder(ListBox1, MediaPlayer1);
    RestProgressWhileStill();
    // The two handlers are attached after all elements exist, so neither can be called through
    // these hooks while the element fields are null.
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnActivate = [this](TObject *s) { FormActivate(s); };
}

void TForm1::Loaded()
{
    // Of all the elements, only a media player is notified; before LoadDefinition() the list is
    // empty and nothing happens.
    for (QObject *element : elements_)
        if (auto *player = qobject_cast<TMediaPlayer *>(element))
            player->Loaded();
}

QString TForm1::StartupSoundPath()
{
    if (!startupSoundOverride().isEmpty())
        return startupSoundOverride();
    // The program's folder as Qt finds it, also before the application
    // object exists: the start-up sound begins opening first thing.
    const QString programFolder = QCoreApplication::instance()
                                      ? QCoreApplication::applicationDirPath()
                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // With the executable in /usr/bin this gives /usr/share/lumetra/startup.wav. Both ways of
    // finding the folder should lead to the same text, since a pipeline opened ahead is handed out
    // only for the very path it was begun with.
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/lumetra/startup.wav"));
}

// An empty path brings back the installed sound.
void TForm1::setStartupSoundPath(const QString &path)
{
    startupSoundOverride() = path;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program; the loop's owner tears down.
    event->accept();
    // This only asks the event loop to end; the window is not destroyed here.
    QCoreApplication::quit();
}
