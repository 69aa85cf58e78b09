#include "form2.h"

#include "skin/pictures.h"

#include <algorithm>

TForm2 *Form2 = nullptr;

namespace {
constexpr TSize InfoClientSize{160, 80};
const char *const InfoText = "CD версія Lumetra {П.\\CD} з автоматичною закачкою файлів.";
}

TForm2::TForm2() : TForm(TForm::MainForm())
{
    setName("Form2");
}

void TForm2::loadDefinition()
{
    setCaption("Player");
    setClientSize(InfoClientSize);

    Image1 = new TImage(this);
    Image1->setName("Image1");
    Image1->AutoSize = true;
    Image1->setBounds({0, 0, 160, 80});
    Image1->setJpegPicture(requireSkinPicture("form2_image1.jpg"), "form2_image1.jpg");

    Label1 = new TLabel(this);
    Label1->setName("Label1");
    Label1->Alignment = THorzAlign::Center;
    Label1->WordWrap = true;
    Label1->Transparent = true;
    Label1->AutoSize = true;
    Label1->setFont(Font);
    Label1->setBounds({17, 14, 123, 52});
    Label1->setCaption(InfoText);
    Label1->OnClick = [this](TObject *s) { Label1Click(s); };

    OnClose = [this] { closeInfo(); };
}

TPoint TForm2::centredPlace(const TRect &main, TSize outer)
{
    // Integer division rounds towards zero, as the placement always has.
    const int left = main.left + (main.width - outer.width) / 2;
    const int top = main.top + (main.height - outer.height) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

void TForm2::showInfo()
{
    if (!placed_) {
        // The frame is known only once shown; the main window's frame is
        // the nearest measure of ours before that.
        const TForm *main = MainForm();
        const TRect mainFrame = main->frameRect();
        const TSize frame{mainFrame.width - main->ClientSize().width, mainFrame.height - main->ClientSize().height};
        const TSize outer{ClientSize().width + frame.width, ClientSize().height + frame.height};
        moveFrameTo(centredPlace(mainFrame, outer));
        placed_ = true;
    }
    Show();
    Activate();
}

void TForm2::Label1Click(TObject *)
{
    Close();
}

// Closing only hides the window. Nothing else gives the focus back to the
// main window on every platform, so do it here; its activation handler
// then runs, as on any return from this window.
void TForm2::closeInfo()
{
    const bool wasActive = Active();
    Hide();
    if (wasActive && MainForm())
        MainForm()->Activate();
}
