// The vertical scrolling of a thumbnail grid: the position, the range the
// content and client heights give, and the steps of the scroll bar, the
// keys and the wheel. Plain code, so tests drive scroll requests without a
// window; the window copies the result into its scroll bar.
#pragma once

#include <windows.h>

#include <vector>

#include "thumb_layout.h"

namespace tovemo {

// The scroll code that scrolls by a number of pixels (the grid's own, beside SB_*).
constexpr int kScrollByPixels = WM_APP + 0x7E9;

class ThumbScroll {
 public:
  int Position() const { return m_position; }
  // The scroll bar's range end and page: the content height and the client
  // height, both 0 while the content fits.
  int RangeEnd() const { return m_rangeEnd; }
  int Page() const { return m_page; }

  // Sets the range and keeps the position in it; `toEnd` moves it to the end.
  void SetRange(int contentHeight, int clientHeight, bool toEnd);
  // Puts the position at `position`, unchecked until the next SetRange.
  void MoveTo(int position) { m_position = position; }
  // A scroll bar code (SB_LINEUP ... SB_BOTTOM) or kScrollByPixels; `value`
  // is the track position of SB_THUMBPOSITION / SB_THUMBTRACK and the pixels
  // of kScrollByPixels. A page is the visible rows but the last. False for
  // any other code (the position stays).
  bool Step(int code, int value, const VisibleRange& visible, const std::vector<int>& rowHeights);
  // Whether a step up (direction < 0) or down (> 0) would move.
  bool CanScroll(int direction) const;

 private:
  int End() const;

  int m_position = 0;
  int m_rangeEnd = 0;
  int m_page = 0;
};

}  // namespace tovemo
