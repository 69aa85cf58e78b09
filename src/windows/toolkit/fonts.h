#pragma once
// The fonts the elements draw with, made once for each face and size.

#include "toolkit/label.h"

#include <windows.h>

// The element's own font, or its window's when it names no face.
TFont fontOf(const TControl &element, const TFont &own);
// At the DPI: the character height grows with it.
HFONT fontHandle(const TFont &font, int dpi);
