/*
 * Turns content heights and scroll codes into a pixel position between 0 and the last useful one.
 * SetRange has to follow each change of the content or client height, because Step and CanScroll
 * work from the values it stored. Step reports only whether it knew the code, not whether the
 * position moved.
 */
#include "thumb_scroll.h"

#include <algorithm>

namespace tovemo {

void ThumbScroll::SetRange(int contentHeight, int clientHeight, bool toEnd) {
  m_rangeEnd = contentHeight;
  m_page = clientHeight;
  // Content lower than the client clears both values, which also pins later steps to 0. Otherwise
  // content 1000 and client 300 give 700 as the end.
  if (contentHeight < clientHeight) m_rangeEnd = m_page = 0;
  const int end = std::max(0, m_rangeEnd - m_page);
  if (toEnd) m_position = end;
  m_position = std::max(0, std::min(m_position, end));
}

// Steps stop where the content ends; while the client has no height yet
// (no page) nothing scrolls.
int ThumbScroll::End() const { return std::max(0, (m_page > 0 ? m_rangeEnd : 0) - m_page); }

bool ThumbScroll::Step(int code, int value, const VisibleRange& visible, const std::vector<int>& rowHeights) {
  int position = m_position;
  switch (code) {
    case SB_LINEUP:
      position -= 10;
      break;
    case SB_LINEDOWN:
      position += 10;
      break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
      int page = 0;
      // With m_firstRow 3 and m_endRow 8 this adds up rows 3 to 6, so row 7 stays in view after a
      // page down.
      for (int row = visible.m_firstRow; row <= visible.m_endRow - 2 && row < static_cast<int>(rowHeights.size());
           ++row)
        page += rowHeights[row] + ThumbLayout::kRowExtra;
      position += code == SB_PAGEUP ? -page : page;
      break;
    }
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      position = value;
      break;
    case SB_TOP:
      position = 0;
      break;
    case SB_BOTTOM:
      position = (m_page > 0 ? m_rangeEnd : 0) - m_page;
      break;
    case kScrollByPixels:
      position += value;
      break;
    default:
      return false;
  }
  m_position = std::max(0, std::min(position, End()));
  return true;
}

bool ThumbScroll::CanScroll(int direction) const {
  const int rangeEnd = m_page > 0 ? m_rangeEnd : 0;
  if (rangeEnd == 0) return false;
  if (direction < 0) return m_position > 0;
  if (direction > 0) return m_position < rangeEnd - m_page;
  return false;
}

}  // namespace tovemo
