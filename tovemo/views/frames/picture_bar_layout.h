// The picture bar's geometry and keyboard table: where the slots and the
// two buttons go for a client rectangle, which item a point hits, and what
// a navigation key makes current or scrolls to. Pure arithmetic.
#pragma once

#include <windows.h>

namespace tovemo {

struct PictureBarGeometry {
  int tileWidth = 36;
  int tileHeight = 36;
  int horizontalMargin = 5;
  int verticalMargin = 5;
  int frameInset = 0;
  int verticalInset = 3;
  int tileGap = 3;
  int buttonWidth = 12;

  int Pitch() const { return tileGap + tileWidth; }
};

struct PictureBarLayout {
  int slots = 0;      // visible slots
  int stripLeft = 0;  // x0
  int stripTop = 0;   // y0
  RECT frame = {};    // the strip's frame rectangle
  RECT leftButton = {};
  RECT rightButton = {};

  RECT Slot(int index, const PictureBarGeometry& geometry) const;
  // The item index under a client point (first visible + slot), or -1.
  int HitTest(POINT point, int firstVisible, int count, const PictureBarGeometry& geometry) const;
};

PictureBarLayout LayOutPictureBar(const RECT& client, const PictureBarGeometry& geometry = PictureBarGeometry());

// The bar's navigation keys: without Ctrl they make an item current, with
// Ctrl they scroll without changing it.
struct PictureBarMove {
  bool handled = false;  // a navigation key
  bool scroll = false;   // ScrollTo instead of SelectItem
  int index = -1;        // clamped into 0 .. count - 1
};

PictureBarMove PictureBarKeyMove(UINT key, bool control, int current, int firstVisible, int slots, int count);

// An index below 0 becomes 0, one at or above count becomes count - 1.
int ClampIndex(int index, int count);

}  // namespace tovemo
