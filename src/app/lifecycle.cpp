/*
 * Copies Form1's caption to the application title, which ShowException() displays.
 */
#include "application.h"
#include "skin/form1.h"

void TForm1::FormCreate(TObject *)
{
    Application->Title = Form1->Caption();
}
