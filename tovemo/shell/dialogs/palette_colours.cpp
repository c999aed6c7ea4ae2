/*
 * Prepares a device context for coloured text and hands back the brush.
 */
#include "palette_colours.h"

namespace tovemo {

LRESULT ColourStatic(HDC dc, COLORREF colour, HBRUSH brush) {
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(brush);
}

}  // namespace tovemo
