// A click on the display picture opens the info window.
#include "skin/form1.h"

void TForm1::Image5Click(TObject *)
{
    if (host_)
        host_->showInfoWindow();
}

void TForm1::Image29Click(TObject *)
{
    if (host_)
        host_->showInfoWindow();
}
