/*
 * Describes the main window's elements as constant data: place, picture, texts, font and the
 * TForm1 handlers they call. Form1Loader walks the rows from first to last, makes each element
 * inside its parent, applies the settings, and ends a row by calling its field function, which
 * stores the new element in the TForm1 member of that name. Row order is therefore creation order,
 * and a parent has to stand above its children. Nothing here runs or changes at run time; the rows
 * are only read through the span handed out at the end.
 */
#include "form1_definition.h"

namespace skin {
namespace {

// Shared by both label fonts, so the track text and its ellipsis keep one colour.
constexpr TColor Silver{192, 192, 192};
// The table holds this font by address, so it needs to live as long as the table does. The loader
// copies family and size into the label's own font and sets the colour separately.
const FontDef TrackLabelFont{"MS Serif", 11, Silver};
// Same size and colour as the track font, in another family. Its label starts at 45 and is 9 wide,
// ending at 54, two short of the track label at 56.
const FontDef EllipsisFont{"MS Sans Serif", 11, Silver};
// Leaves out the right edge; used by Image2, the 5 wide strip at the window's right side.
constexpr unsigned AnchorLeftTopBottom = akLeft | akTop | akBottom;
// Leaves out the top edge; shared by the control panel and the gauge inside it.
constexpr unsigned AnchorLeftRightBottom = akLeft | akRight | akBottom;

// Instantiates setField for one member of TForm1, so a misspelt member fails to compile. The
// string in .name is not checked against it: both have to be changed together. Designated
// initialisers must follow the order in which ElementDef declares its members, which is why this
// one closes each row.
#define FIELD(name) .field = &setField<&TForm1::name>

// A rect is left, top, width, height, counted from the parent; without .parent that is the window.
// Parents are looked up by name among the elements already made and the result is used unchecked,
// so Panel1 must stay above its children. Several rows share a place and differ in role: Image17
// and Image18 both lie at 94, 40, the first with no picture and only a mouse-move handler, the
// second with picture, hint and click. A hint also serves as the accessible name and wins over
// .accessibleName. The timer's interval of 100 milliseconds gives ten ticks a second.
const ElementDef Definition[] = {
    // Children of the window.
    {.name = "Image5", .kind = Kind::Image, .rect = {5, -19, 320, 200}, .picture = "image5.jpg",
     .autoSize = true, .accessibleName = "Про видання", .onClick = &TForm1::Image5Click, FIELD(Image5)},
    {.name = "Image6", .kind = Kind::Image, .rect = {0, 5, 5, 532}, .picture = "image6.jpg",
     .stretch = true, FIELD(Image6)},
    {.name = "Image2", .kind = Kind::Image, .rect = {325, -6, 5, 398}, .picture = "image2.jpg",
     .stretch = true, .anchors = AnchorLeftTopBottom, FIELD(Image2)},
    {.name = "Image29", .kind = Kind::Image, .rect = {5, -19, 320, 200}, .picture = "image29.jpg", .accessibleName = "Про видання",
     .visible = false, .onClick = &TForm1::Image29Click, FIELD(Image29)},
    {.name = "Image4", .kind = Kind::Image, .rect = {0, 0, 329, 5}, .picture = "image4.jpg",
     .stretch = true, FIELD(Image4)},
    {.name = "Panel1", .kind = Kind::Panel, .rect = {0, 320, 330, 66},
     .anchors = AnchorLeftRightBottom, FIELD(Panel1)},
    {.name = "ListBox1", .kind = Kind::ListBox, .rect = {5, 136, 320, 185}, .accessibleName = "Треки",
     .onClick = &TForm1::ListBox1Click, FIELD(ListBox1)},
    {.name = "MediaPlayer1", .kind = Kind::MediaPlayer, .rect = {336, 48, 85, 20},
     .onPlayerClick = &TForm1::MediaPlayer1Click, FIELD(MediaPlayer1)},
    {.name = "Timer1", .kind = Kind::Timer, .interval = 100, .onTimer = &TForm1::Timer1Timer,
     FIELD(Timer1)},

    // Children of the control panel.
    {.name = "Image8", .kind = Kind::Image, .parent = "Panel1", .rect = {0, 0, 330, 66},
     .picture = "image8.jpg", .autoSize = true, .onMouseMove = &TForm1::Image8MouseMove,
     FIELD(Image8)},
    {.name = "Label1", .kind = Kind::Label, .parent = "Panel1", .rect = {56, 5, 225, 13},
     .showHint = true, .accessibleName = "Трек", .caption = "", .alignment = THorzAlign::Right, .layout = TVertAlign::Bottom, .transparent = true,
     .font = &TrackLabelFont, .onMouseMove = &TForm1::Label1MouseMove, FIELD(Label1)},
    {.name = "Label2", .kind = Kind::Label, .parent = "Panel1", .rect = {45, 5, 9, 13},
     .autoSize = true, .visible = false, .caption = "...", .transparent = true,
     .font = &EllipsisFont, FIELD(Label2)},
    {.name = "Image13", .kind = Kind::Image, .parent = "Panel1", .rect = {19, 8, 12, 12},
     .picture = "image13.jpg", .autoSize = true, .handCursor = true, .accessibleName = "Режим \"компакт\"",
     .onMouseMove = &TForm1::Image13MouseMove, FIELD(Image13)},
    {.name = "Image15", .kind = Kind::Image, .parent = "Panel1", .rect = {19, 7, 12, 12},
     .picture = "image15.jpg", .autoSize = true, .handCursor = true,
     .hint = "Режим \"компакт\"", .showHint = true, .visible = false,
     .onClick = &TForm1::Image15Click, FIELD(Image15)},
    {.name = "Image25", .kind = Kind::Image, .parent = "Panel1", .rect = {19, 8, 12, 12},
     .picture = "image25.jpg", .autoSize = true, .handCursor = true, .accessibleName = "Режим \"основний\"", .visible = false,
     .onMouseMove = &TForm1::Image25MouseMove, FIELD(Image25)},
    {.name = "Image26", .kind = Kind::Image, .parent = "Panel1", .rect = {19, 7, 12, 12},
     .picture = "image26.jpg", .autoSize = true, .handCursor = true,
     .hint = "Режим \"основний\"", .showHint = true, .visible = false,
     .onClick = &TForm1::Image26Click, FIELD(Image26)},
    {.name = "Image17", .kind = Kind::Image, .parent = "Panel1", .rect = {94, 40, 19, 19},
     .handCursor = true, .accessibleName = "Попередній", .visible = false, .onMouseMove = &TForm1::Image17MouseMove,
     FIELD(Image17)},
    {.name = "Image18", .kind = Kind::Image, .parent = "Panel1", .rect = {94, 40, 19, 19},
     .picture = "image18.jpg", .autoSize = true, .handCursor = true, .hint = "Попередній",
     .showHint = true, .visible = false, .onClick = &TForm1::Image18Click,
     .onMouseMove = &TForm1::Image18MouseMove, FIELD(Image18)},
    {.name = "Image19", .kind = Kind::Image, .parent = "Panel1", .rect = {137, 40, 16, 19},
     .handCursor = true, .accessibleName = "Відтворити", .visible = false, .onMouseMove = &TForm1::Image19MouseMove,
     FIELD(Image19)},
    {.name = "Image20", .kind = Kind::Image, .parent = "Panel1", .rect = {135, 40, 19, 19},
     .picture = "image20.jpg", .autoSize = true, .handCursor = true, .hint = "Відтворити",
     .showHint = true, .visible = false, .onClick = &TForm1::Image20Click,
     .onMouseMove = &TForm1::Image20MouseMove, FIELD(Image20)},
    {.name = "Image21", .kind = Kind::Image, .parent = "Panel1", .rect = {176, 40, 19, 19},
     .handCursor = true, .accessibleName = "Зупинити", .visible = false, .onMouseMove = &TForm1::Image21MouseMove,
     FIELD(Image21)},
    {.name = "Image22", .kind = Kind::Image, .parent = "Panel1", .rect = {176, 40, 19, 19},
     .picture = "image22.jpg", .autoSize = true, .handCursor = true, .hint = "Зупинити",
     .showHint = true, .visible = false, .onClick = &TForm1::Image22Click,
     .onMouseMove = &TForm1::Image22MouseMove, FIELD(Image22)},
    {.name = "Image23", .kind = Kind::Image, .parent = "Panel1", .rect = {217, 40, 19, 19},
     .handCursor = true, .accessibleName = "Наступний", .visible = false, .onMouseMove = &TForm1::Image23MouseMove,
     FIELD(Image23)},
    {.name = "Image24", .kind = Kind::Image, .parent = "Panel1", .rect = {217, 41, 19, 19},
     .picture = "image24.jpg", .autoSize = true, .handCursor = true, .hint = "Наступний",
     .showHint = true, .visible = false, .onClick = &TForm1::Image24Click,
     .onMouseMove = &TForm1::Image24MouseMove, FIELD(Image24)},
    {.name = "Gauge1", .kind = Kind::Gauge, .parent = "Panel1", .rect = {5, 26, 318, 4}, .accessibleName = "Прогрес",
     .anchors = AnchorLeftRightBottom, FIELD(Gauge1)},
    {.name = "Image27", .kind = Kind::Image, .parent = "Panel1", .rect = {136, 39, 19, 19},
     .picture = "image27.jpg", .autoSize = true, .handCursor = true, .accessibleName = "Призупинити", .visible = false,
     .onMouseMove = &TForm1::Image27MouseMove, FIELD(Image27)},
    {.name = "Image28", .kind = Kind::Image, .parent = "Panel1", .rect = {136, 40, 19, 19},
     .picture = "image28.jpg", .autoSize = true, .handCursor = true, .hint = "Призупинити",
     .showHint = true, .visible = false, .onClick = &TForm1::Image28Click,
     .onMouseMove = &TForm1::Image28MouseMove, FIELD(Image28)},
};

#undef FIELD

} // namespace

// A view of the static table, not a copy: it stays valid while the program runs, and its length
// follows from the array, so a new row needs no count changed elsewhere.
std::span<const ElementDef> form1Definition()
{
    return Definition;
}

} // namespace skin
