#pragma once
// The main window's definition: one row per element, in creation order.
// Within a parent the later element lies above the earlier one and gets
// the pointer first; child windows (panel, list, player) lie above the
// elements drawn on their parent's surface.

#include "form1.h"

#include <span>
#include <type_traits>

namespace skin {

enum class Kind { Image, Label, Panel, ListBox, MediaPlayer, Timer, Gauge };

struct FontDef {
    const char *family;
    int pixelSize;
    TColor color;
};

using ClickHandler = void (TForm1::*)(TObject *);
using MoveHandler = void (TForm1::*)(TObject *, TShiftState, int, int);
using PlayerClickHandler = void (TForm1::*)(TObject *, TMPBtnType, bool &);
using FieldSetter = void (*)(TForm1 &, TObject *);

template <auto Member>
void setField(TForm1 &form, TObject *element)
{
    using Pointer = std::remove_reference_t<decltype(form.*Member)>;
    form.*Member = dynamic_cast<Pointer>(element);
}

struct ElementDef {
    const char *name;
    Kind kind;
    const char *parent = nullptr; // nullptr: the window itself
    TRect rect;
    const char *picture = nullptr;
    bool autoSize = false;        // natural size of the picture or text
    bool stretch = false;
    bool handCursor = false;
    const char *hint = nullptr;
    bool showHint = false;
    // What assistive technology calls an element that has no hint.
    const char *accessibleName = nullptr;
    bool visible = true;
    unsigned anchors = akLeft | akTop;
    const char *caption = nullptr;
    THorzAlign alignment = THorzAlign::Left;
    TVertAlign layout = TVertAlign::Top;
    bool transparent = false;
    const FontDef *font = nullptr;
    int interval = 0;             // timer, milliseconds
    ClickHandler onTimer = nullptr;
    ClickHandler onClick = nullptr;
    MoveHandler onMouseMove = nullptr;
    PlayerClickHandler onPlayerClick = nullptr;
    FieldSetter field = nullptr;
};

inline constexpr TSize Form1ClientSize{329, 386};
inline constexpr TPoint Form1Place{390, 166};
inline constexpr TSize Panel1ClientSize{330, 66};
inline const char *const Form1Caption = "Lumetra {П.\\CD}";

std::span<const ElementDef> form1Definition();

} // namespace skin
