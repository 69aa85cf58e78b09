#pragma once
// The info window: one sentence about the edition on a silver panel. It is
// only ever hidden, never destroyed, until the program ends.

#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"

class TForm2 : public TForm {
public:
    TForm2();

    void loadDefinition();

    // Shows the window modelessly: centred on the main window the first
    // time, at its last place after that; brought to the front and active.
    void showInfo();
    void Label1Click(TObject *Sender);

    TImage *Image1 = nullptr;
    TLabel *Label1 = nullptr;

    // Where the first showing puts a window of `outer` size over `main`.
    static TPoint centredPlace(const TRect &main, TSize outer);

private:
    void closeInfo();
    bool placed_ = false;
};

extern TForm2 *Form2;
