// Glyphs light up under the pointer. Everything rests on which element is
// topmost under it: a hot zone shows its highlight image, which then lies
// above it and takes the next movement; the bare panel background puts
// every highlight out again.
#include "form1.h"

namespace {
constexpr TColor Silver{192, 192, 192};
constexpr TColor SkyBlue{166, 202, 240};
}

void TForm1::ResetHighlights()
{
    Form1->Image18->setVisible(false);
    Form1->Image20->setVisible(false);
    Form1->Image22->setVisible(false);
    Form1->Image24->setVisible(false);
    Form1->Image15->setVisible(false);
    Form1->Image26->setVisible(false);
    Form1->Image28->setVisible(false);
    Form1->Label1->setFontColor(Silver);
    Form1->Label2->setFontColor(Silver);
}

void TForm1::LightLabels()
{
    Form1->Label1->setFontColor(SkyBlue);
    Form1->Label2->setFontColor(SkyBlue);
}

void TForm1::Image8MouseMove(TObject *, TShiftState, int, int)
{
    ResetHighlights();
}

void TForm1::Image17MouseMove(TObject *, TShiftState, int, int)
{
    Image18->setVisible(true);
}

void TForm1::Image18MouseMove(TObject *, TShiftState, int, int)
{
    Image20->setVisible(false);
    Image28->setVisible(false);
    LightLabels();
}

void TForm1::Image19MouseMove(TObject *, TShiftState, int, int)
{
    Image20->setVisible(true);
}

void TForm1::Image20MouseMove(TObject *, TShiftState, int, int)
{
    Image18->setVisible(false);
    Image22->setVisible(false);
    LightLabels();
}

void TForm1::Image21MouseMove(TObject *, TShiftState, int, int)
{
    Image22->setVisible(true);
}

void TForm1::Image22MouseMove(TObject *, TShiftState, int, int)
{
    Image20->setVisible(false);
    Image24->setVisible(false);
    Image28->setVisible(false);
    LightLabels();
}

void TForm1::Image23MouseMove(TObject *, TShiftState, int, int)
{
    Image24->setVisible(true);
}

void TForm1::Image24MouseMove(TObject *, TShiftState, int, int)
{
    Image22->setVisible(false);
    LightLabels();
}

void TForm1::Image27MouseMove(TObject *, TShiftState, int, int)
{
    Image28->setVisible(true);
}

void TForm1::Image28MouseMove(TObject *, TShiftState, int, int)
{
    Image18->setVisible(false);
    Image22->setVisible(false);
    LightLabels();
}

// Resting on the track label shows the whole name, also when the label
// itself has room only for its end.
void TForm1::Label1MouseMove(TObject *, TShiftState, int, int)
{
    Label1->setHint(Label1->Caption());
}
