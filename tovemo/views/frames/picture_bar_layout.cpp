/*
 * Computes where the picture bar's tiles and scroll buttons go, and turns points and keys into
 * item indexes. LayOutPictureBar fixes the strip for one client rectangle; Slot and HitTest read
 * its stripLeft, stripTop and slots, so they need the same geometry it was given. Nothing is kept
 * between calls.
 */
#include "picture_bar_layout.h"

#include <algorithm>

namespace tovemo {

PictureBarLayout LayOutPictureBar(const RECT& client, const PictureBarGeometry& g) {
  PictureBarLayout layout;
  int width = client.right - client.left, height = client.bottom - client.top;
  int reserved = (g.horizontalMargin + g.buttonWidth + g.frameInset + 1) * 2 + g.tileGap;
  // With the default geometry and a width of 400, reserved and the pitch are both 39, so (400 -
  // 39) / 39 gives 9 slots; stripLeft becomes 23 and the inflated frame runs from 22 to 378.
  layout.slots = std::max(0, (width - reserved) / g.Pitch());
  layout.stripLeft = client.left + (width - g.tileGap - g.Pitch() * layout.slots) / 2;
  layout.stripTop = client.top + 1 + g.verticalMargin + g.verticalInset +
                    (height - (g.verticalMargin + g.verticalInset) * 2 - g.tileHeight - 2) / 2;
  layout.frame = {layout.stripLeft, layout.stripTop - g.verticalInset,
                  layout.stripLeft + g.tileGap + g.Pitch() * layout.slots, layout.stripTop + g.tileHeight + g.tileGap};
  InflateRect(&layout.frame, 1, 1);
  int buttonTop = layout.frame.top + 3;
  int buttonBottom = buttonTop + (layout.frame.bottom - layout.frame.top - 6);
  layout.leftButton = {layout.frame.left - g.buttonWidth, buttonTop, layout.frame.left, buttonBottom};
  layout.rightButton = {layout.frame.right, buttonTop, layout.frame.right + g.buttonWidth, buttonBottom};
  return layout;
}

RECT PictureBarLayout::Slot(int index, const PictureBarGeometry& g) const {
  int x = stripLeft + g.tileGap + index * g.Pitch();
  return {x, stripTop, x + g.tileWidth, stripTop + g.tileHeight};
}

int PictureBarLayout::HitTest(POINT point, int firstVisible, int count, const PictureBarGeometry& g) const {
  int left = stripLeft + g.tileGap;
  if (point.x < left || point.x >= left + g.Pitch() * slots) return -1;
  if (point.y < stripTop || point.y >= stripTop + g.tileHeight) return -1;
  // A point in the gap to the right of a tile belongs to no item.
  if ((point.x - left) % g.Pitch() >= g.tileWidth) return -1;
  int index = (point.x - left) / g.Pitch() + firstVisible;
  return index < count ? index : -1;
}

int ClampIndex(int index, int count) {
  // The upper bound comes first, so a count of 0 yields 0 and not -1.
  if (index >= count) index = count - 1;
  return index < 0 ? 0 : index;
}

PictureBarMove PictureBarKeyMove(UINT key, bool control, int c, int f, int n, int count) {
  PictureBarMove move;
  int last = std::min(f + n - 1, count - 1);
  int target = 0;
  switch (key) {
    case VK_PRIOR:
      // The first press goes to the edge of the visible row, the next one pages from there: with f
      // 10 and n 9, c 12 moves to 10, then to 2.
      target = control ? f - n + 1 : (c == f ? f - n + 1 : f);
      break;
    case VK_NEXT:
      target = control ? f + n - 1 : (c == last ? c + n - 1 : last);
      break;
    case VK_END:
      target = control ? count - n : count - 1;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      target = control ? f + 1 : c + 1;
      break;
    case VK_LEFT:
    case VK_UP:
      target = control ? f - 1 : c - 1;
      break;
    default:
      return move;
  }
  move.handled = true;
  move.scroll = control;
  move.index = ClampIndex(target, count);
  return move;
}

}  // namespace tovemo
