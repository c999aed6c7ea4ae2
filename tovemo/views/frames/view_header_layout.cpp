#include "view_header_layout.h"

#include <algorithm>

namespace tovemo {
namespace {

bool Present(const SIZE& size) {
  return size.cx > 0 || size.cy > 0;
}

RECT CentredAtRight(int right, const SIZE& size, const RECT& client) {
  int top = client.top + (client.bottom - client.top - size.cy) / 2;
  return {right - size.cx, top, right, top + size.cy};
}

}  // namespace

ViewHeaderLayoutResult LayOutViewHeader(const ViewHeaderLayoutInput& input, const ViewHeaderMetrics& metrics) {
  ViewHeaderLayoutResult result;
  const RECT& client = input.client;
  const int tabHeight = input.tabFontHeight + 2 * metrics.tabTextInset;

  int right = client.right - metrics.tabsRightInset - input.scrollBarWidth - 1;
  int left = right;
  result.tabs.resize(input.textWidths.size());
  for (size_t i = input.textWidths.size(); i-- > 0;) {
    int width = input.textWidths[i] > 0 ? input.textWidths[i] + 2 * metrics.tabTextMargin : metrics.emptyTabWidth;
    RECT& tab = result.tabs[i];
    tab = {right - width, client.bottom - tabHeight, right, client.bottom};
    left = tab.left;
    right = tab.left - metrics.tabGap;
  }
  if (input.current >= 0 && input.current < static_cast<int>(result.tabs.size())) {
    RECT& tab = result.tabs[input.current];
    tab.left -= metrics.currentWidening;
    tab.right += metrics.currentWidening;
    tab.top -= metrics.currentRaise;
  }

  int anchor = left - metrics.tabsRightInset;
  int leftmost = anchor;
  int toolbarRight = anchor - metrics.gap;
  if (Present(input.frameToolbar)) {
    result.frameToolbar = CentredAtRight(toolbarRight, input.frameToolbar, client);
    toolbarRight = result.frameToolbar.left;
    leftmost = toolbarRight;
  }
  if (Present(input.viewToolbar)) {
    result.viewToolbar = CentredAtRight(toolbarRight, input.viewToolbar, client);
    leftmost = result.viewToolbar.left;
  }
  if (leftmost == anchor && !result.tabs.empty()) leftmost = left;

  int captionLeft = client.left + metrics.captionLeft;
  if (input.icon) {
    result.icon = {captionLeft, client.top + (client.bottom - client.top - metrics.iconSize) / 2};
    captionLeft += metrics.iconSize + metrics.iconGap;
  }
  result.caption = {captionLeft, client.top, std::max(captionLeft, leftmost - metrics.gap), client.bottom};
  return result;
}

int ViewHeaderHeight(int font0Height, int font9Height, int frameToolbarHeight, int viewToolbarHeight,
                     const ViewHeaderMetrics& metrics) {
  int inner = std::max({font0Height + 2 * metrics.verticalMargin, font9Height, frameToolbarHeight, viewToolbarHeight});
  return inner + 2 * metrics.verticalMargin + 1;
}

}  // namespace tovemo
