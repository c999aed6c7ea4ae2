// Where the parts of a view header go: tabs from the right on the bottom
// edge, the toolbars left of them, the icon and the caption in what is
// left. When all of it does not fit, the caption (drawn with an ellipsis)
// gives way down to its minimum; below that the toolbars give way, cut
// from the right by whole buttons, and one with no button left is hidden.
// The tabs keep their place. Pure arithmetic over the metrics, so it is
// tested without a window.
#pragma once

#include <windows.h>

#include <vector>

namespace tovemo {

struct ViewHeaderMetrics {
  int captionLeft = 10;      // caption left margin
  int gap = 10;              // between caption, toolbars and tabs
  int verticalMargin = 4;    // of the header
  int tabTextInset = 3;      // vertical
  int captionTextInset = 4;  // vertical
  int iconGap = 2;           // between icon and caption
  int tabTextMargin = 8;     // horizontal, each side
  int tabGap = 1;
  int currentWidening = 3;   // each side
  int currentRaise = 2;      // the current tab is taller at the top
  int tabsRightInset = 3;    // beside the scroll-bar width and one pixel
  int emptyTabWidth = 16;
  int iconSize = 16;
};

struct ViewHeaderLayoutInput {
  RECT client = {};
  int tabFontHeight = 0;          // palette font 0
  int scrollBarWidth = 0;         // SM_CXVSCROLL
  std::vector<int> textWidths;    // per tab, in font 0; 0 for an empty text
  int current = -1;
  SIZE frameToolbar = {0, 0};     // {0, 0}: none
  SIZE viewToolbar = {0, 0};
  // The right edges of a toolbar's buttons from its left, in order; a cut
  // keeps whole buttons. Empty: the toolbar may be cut anywhere.
  std::vector<int> frameToolbarEnds;
  std::vector<int> viewToolbarEnds;
  bool icon = false;
  int captionWidth = 0;    // the whole caption in its font
  int captionMinimum = 0;  // the caption's share before the toolbars give way
};

struct ViewHeaderLayoutResult {
  std::vector<RECT> tabs;
  // What shows of each toolbar: narrower than the toolbar when it is cut,
  // empty (left == right) when it is hidden.
  RECT frameToolbar = {};
  RECT viewToolbar = {};
  POINT icon = {-1, -1};
  RECT caption = {};
};

ViewHeaderLayoutResult LayOutViewHeader(const ViewHeaderLayoutInput& input,
                                        const ViewHeaderMetrics& metrics = ViewHeaderMetrics());

// max(font 0 + 2 margins, font 9, both toolbars) + 2 margins + the bottom border.
int ViewHeaderHeight(int font0Height, int font9Height, int frameToolbarHeight, int viewToolbarHeight,
                     const ViewHeaderMetrics& metrics = ViewHeaderMetrics());

}  // namespace tovemo
