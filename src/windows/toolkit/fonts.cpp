#include "fonts.h"

#include "windows/system/text.h"
#include "toolkit/form.h"

#include <map>
#include <tuple>

TFont fontOf(const TControl &element, const TFont &own)
{
    if (!own.family.empty())
        return own;
    for (const TControl *control = &element; control; control = control->Parent())
        if (auto *form = dynamic_cast<const TForm *>(control))
            return form->Font;
    return TFont{"MS Sans Serif", own.pixelSize};
}

HFONT fontHandle(const TFont &font, int dpi)
{
    static std::map<std::tuple<std::string, int, int>, HFONT> made;
    auto &handle = made[{font.family, font.pixelSize, dpi}];
    if (handle)
        return handle;
    // Where the system lacks the face, the kind of face and the Cyrillic
    // letters of the program's texts choose the nearest one: "MS Serif"
    // stays a serif face, "MS Sans Serif" a sans-serif one. A negative
    // height asks for the character height, as the definitions give it.
    const bool serif = font.family.find("Serif") != std::string::npos
                       && font.family.find("Sans") == std::string::npos;
    handle = CreateFontW(-MulDiv(font.pixelSize, dpi, USER_DEFAULT_SCREEN_DPI), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         VARIABLE_PITCH | (serif ? FF_ROMAN : FF_SWISS), widen(font.family).c_str());
    return handle;
}
