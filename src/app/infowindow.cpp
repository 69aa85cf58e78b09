// A click on the display picture opens the info window.
#include "form2.h"
#include "skin/form1.h"

void TForm1::Image5Click(TObject *)
{
    Form2->ShowInfo();
}

void TForm1::Image29Click(TObject *)
{
    Form2->ShowInfo();
}
