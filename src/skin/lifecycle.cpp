// Start-up: the program takes the window's caption as its title.
#include "skin/form1.h"

void TForm1::FormCreate(TObject *)
{
    if (host_)
        host_->setTitle(Form1->Caption());
}
