#pragma once
// The skin's pictures decoded as the window decodes them, for a test to
// compare an element's drawing with.

#include "skin/pictures.h"
#include "toolkit/picture.h"

#include <string>

// Raises EInvalidGraphic when the picture is missing or damaged.
inline TBitmap loadSkinPicture(const std::string &name)
{
    return decodeJpeg(requireSkinPicture(name), name);
}
