#include "form2.h"

#include "application.h"

#include <QCloseEvent>
#include <QShortcut>

TForm2 *Form2 = nullptr;

namespace {
constexpr QSize ClientSize{160, 80};
const char *const InfoText = "CD версія Lumetra {П.\\CD} з автоматичною закачкою файлів.";
}

TForm2::TForm2() : TForm(Application ? Application->MainForm() : nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("Form2"));
}

void TForm2::LoadDefinition()
{
    setCaption(QStringLiteral("Player"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setClientSize(ClientSize);

    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->AutoSize = true;
    Image1->setGeometry(0, 0, 160, 80);
    Image1->setSkinPicture(QStringLiteral("form2_image1.jpg"));

    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->Alignment = Qt::AlignHCenter | Qt::AlignTop;
    Label1->WordWrap = true;
    Label1->Transparent = true;
    Label1->AutoSize = true;
    Label1->setGeometry(17, 14, 123, 52);
    Label1->setCaption(QString::fromUtf8(InfoText));
    Label1->OnClick = [this](TObject *s) { Label1Click(s); };

    auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

QPoint TForm2::centredPlace(const QRect &main, QSize outer)
{
    // Integer division rounds towards zero, as the placement always has.
    const int left = main.left() + (main.width() - outer.width()) / 2;
    const int top = main.top() + (main.height() - outer.height()) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

void TForm2::ShowInfo()
{
    if (!placed_) {
        // The frame is known only once shown; the main window's frame is
        // the nearest measure of ours before that.
        const QWidget *main = Application->MainForm();
        const QMargins frame(main->geometry().left() - main->frameGeometry().left(),
                             main->geometry().top() - main->frameGeometry().top(),
                             main->frameGeometry().right() - main->geometry().right(),
                             main->frameGeometry().bottom() - main->geometry().bottom());
        const QSize outer = size().grownBy(frame);
        move(centredPlace(main->frameGeometry(), outer));
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TForm2::Label1Click(TObject *)
{
    close();
}

// Closing only hides the window. Nothing else gives the focus back to the
// main window on every platform, so do it here; its activation handler
// then runs, as on any return from this window.
void TForm2::closeEvent(QCloseEvent *event)
{
    const bool wasActive = isActiveWindow();
    event->ignore();
    hide();
    if (wasActive && Application && Application->MainForm()) {
        Application->MainForm()->raise();
        Application->MainForm()->activateWindow();
    }
}
