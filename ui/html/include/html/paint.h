// Painting of a laid-out page with GDI.
#pragma once

#include <windows.h>

#include "html/layout.h"

namespace html {

class Element;

// Paints the part of the page under `clip` (client coordinates) with the
// page scrolled by `scroll`; `focus` gets a focus rectangle.
void PaintPage(HDC dc, const LayoutResult& layout, POINT scroll, const RECT& clip, const Element* focus,
               FontCache& fonts);

}  // namespace html
