/*
 * Works out the header's rectangles in one pass from right to left: tabs first, then the toolbars
 * against the leftmost tab, then the caption in the remainder. Each step takes its right limit
 * from the one before, so their order matters.
 */
#include "view_header_layout.h"

#include <algorithm>

namespace tovemo {
namespace {

bool Present(const SIZE& size) {
  return size.cx > 0 || size.cy > 0;
}

// How much of a toolbar `width` wide shows in `room`: all of it, or its
// whole buttons that fit (any cut when `ends` is empty), or nothing.
int Shown(int room, int width, const std::vector<int>& ends) {
  if (room >= width) return width;
  if (room <= 0) return 0;
  if (ends.empty()) return room;
  int shown = 0;
  for (int end : ends) {
    // With button edges 24, 48, 72 and a room of 60, 48 pixels show; a first button wider than the
    // room leaves 0.
    if (end <= room) shown = std::max(shown, end);
  }
  return shown;
}

// `shown` pixels of a toolbar from `left`, centred vertically.
RECT Placed(int left, const SIZE& size, int shown, const RECT& client) {
  int top = client.top + (client.bottom - client.top - size.cy) / 2;
  return {left, top, left + shown, top + size.cy};
}

}  // namespace

ViewHeaderLayoutResult LayOutViewHeader(const ViewHeaderLayoutInput& input, const ViewHeaderMetrics& metrics) {
  ViewHeaderLayoutResult result;
  const RECT& client = input.client;
  const int tabHeight = input.tabFontHeight + 2 * metrics.tabTextInset;

  int right = client.right - metrics.tabsRightInset - input.scrollBarWidth - 1;
  int left = right;
  result.tabs.resize(input.textWidths.size());
  // With a client right of 400, a scroll bar of 17 and the default metrics, right starts at 379. A
  // text of 40 makes a tab from 323 to 379, and the next one ends at 322.
  for (size_t i = input.textWidths.size(); i-- > 0;) {
    int width = input.textWidths[i] > 0 ? input.textWidths[i] + 2 * metrics.tabTextMargin : metrics.emptyTabWidth;
    RECT& tab = result.tabs[i];
    tab = {right - width, client.bottom - tabHeight, right, client.bottom};
    left = tab.left;
    right = tab.left - metrics.tabGap;
  }
  // Widened only now, so the neighbours and the toolbars stay put whichever tab is current. With a
  // gap of 1 and a widening of 3 it overlaps its neighbours.
  if (input.current >= 0 && input.current < static_cast<int>(result.tabs.size())) {
    RECT& tab = result.tabs[input.current];
    tab.left -= metrics.currentWidening;
    tab.right += metrics.currentWidening;
    tab.top -= metrics.currentRaise;
  }

  const int anchor = left - metrics.tabsRightInset;
  const int toolbarLimit = anchor - metrics.gap;
  // Where the caption may end when no toolbar stands beside it.
  const int openEnd = (result.tabs.empty() ? anchor : left) - metrics.gap;

  int captionLeft = client.left + metrics.captionLeft;
  if (input.icon) {
    result.icon = {captionLeft, client.top + (client.bottom - client.top - metrics.iconSize) / 2};
    captionLeft += metrics.iconSize + metrics.iconGap;
  }

  const bool frame = Present(input.frameToolbar), view = Present(input.viewToolbar);
  const int toolbars = (frame ? input.frameToolbar.cx : 0) + (view ? input.viewToolbar.cx : 0);
  // A caption shorter than the minimum claims just its own width.
  const int captionNeed = std::max(0, std::min(input.captionWidth, input.captionMinimum));
  int captionRight = openEnd;
  if (frame || view) {
    int x = toolbarLimit - toolbars;
    // With a limit of 300, a caption from 10 needing 60 and toolbars of 250, x would be 50 and
    // leave 30; it becomes 80, and the toolbars share 220.
    if (x - metrics.gap - captionLeft < captionNeed) x = captionLeft + captionNeed + metrics.gap;
    // Left to right from x, each cut where the tabs begin.
    int firstShown = -1;
    if (view) {
      int shown = Shown(toolbarLimit - x, input.viewToolbar.cx, input.viewToolbarEnds);
      result.viewToolbar = Placed(x, input.viewToolbar, shown, client);
      if (result.viewToolbar.right > result.viewToolbar.left) firstShown = result.viewToolbar.left;
      // Advances by the full width even after a cut, so the frame toolbar then finds no room and
      // is hidden.
      x += input.viewToolbar.cx;
    }
    if (frame) {
      int shown = Shown(toolbarLimit - x, input.frameToolbar.cx, input.frameToolbarEnds);
      result.frameToolbar = Placed(x, input.frameToolbar, shown, client);
      if (firstShown < 0 && result.frameToolbar.right > result.frameToolbar.left) firstShown = result.frameToolbar.left;
    }
    if (firstShown >= 0) captionRight = firstShown - metrics.gap;
  }
  result.caption = {captionLeft, client.top, std::max(captionLeft, captionRight), client.bottom};
  return result;
}

int ViewHeaderHeight(int font0Height, int font9Height, int frameToolbarHeight, int viewToolbarHeight,
                     const ViewHeaderMetrics& metrics) {
  int inner = std::max({font0Height + 2 * metrics.verticalMargin, font9Height, frameToolbarHeight, viewToolbarHeight});
  // Fonts of 16 and 20 with a toolbar of 26 give an inner height of 26 and a total of 35.
  return inner + 2 * metrics.verticalMargin + 1;
}

}  // namespace tovemo
