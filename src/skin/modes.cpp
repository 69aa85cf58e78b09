// Compact mode cuts the window down to its control panel; the anchors keep
// the panel on the bottom edge. Heights are outer heights, frame included.
#include "form1.h"

namespace {
constexpr int CompactOuterHeight = 95;
constexpr int FullOuterHeight = 420;
}

void TForm1::Image13MouseMove(TObject *, TShiftState, int, int)
{
    Image15->setVisible(true);
}

void TForm1::Image15Click(TObject *)
{
    setOuterHeight(CompactOuterHeight);
    Image25->setVisible(true);
    Image13->setVisible(false);
    Image15->setVisible(false);
}

void TForm1::Image25MouseMove(TObject *, TShiftState, int, int)
{
    Image26->setVisible(true);
}

void TForm1::Image26Click(TObject *)
{
    setOuterHeight(FullOuterHeight);
    Image13->setVisible(true);
    Image25->setVisible(false);
    Image26->setVisible(false);
}
