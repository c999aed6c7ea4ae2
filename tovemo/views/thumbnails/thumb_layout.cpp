/*
 * Turns picture sizes and a client width into item rectangles, and a scroll position into a range
 * of rows and items. Columns and Spacing feed LayOutItems, which writes each item's cell and fills
 * the row heights. RowScrollTop and ComputeVisibleRange then work from those heights alone, so the
 * heights and the column count must come from the same layout.
 */
#include "thumb_layout.h"

#include <algorithm>

namespace tovemo {

// With 120 cells a width of 450 gives 440 / 142 = 3 columns.
int ThumbLayout::Columns(int width) const {
  int columns = (width - kColumnGap) / (m_cell + 2 * kImageMargin + kColumnGap);
  return columns < 1 ? 1 : columns;
}

// Shares the leftover width among the gaps, both edges included: 450 with 3 columns leaves 54 over
// 4 gaps, so 13. A client narrower than one cell gives a negative result.
int ThumbLayout::Spacing(int width, int columns) const {
  return (width - columns * (m_cell + 2 * kImageMargin)) / (columns + 1);
}

// The longer side decides the scale: 300 x 400 in a 120 cell becomes 90 x 120.
SIZE ThumbLayout::FittedSize(int width, int height) const {
  if (width < height) {
    if (height > m_cell) return {width * m_cell / height, m_cell};
    return {width, height};
  }
  if (width > m_cell) return {m_cell, height * m_cell / width};
  return {width, height};
}

namespace {

// The row's height: its tallest fitted image.
int RowHeight(const ThumbLayout& layout, const ThumbItems& items, size_t first, size_t end) {
  int rowHeight = 0;
  for (size_t i = first; i < end; ++i)
    rowHeight = std::max(rowHeight, static_cast<int>(layout.FittedSize(items[i]->m_width, items[i]->m_height).cy));
  return rowHeight;
}

// The fitted image centred in its cell: across the cell's width, down the row.
RECT ImageRect(const ThumbLayout& layout, int w, int h, int x, int y, int rowHeight) {
  const SIZE size = layout.FittedSize(w, h);
  RECT r;
  r.left = x + (layout.Cell() - size.cx) / 2;
  r.top = y + (rowHeight - size.cy) / 2;
  r.right = r.left + size.cx;
  r.bottom = r.top + size.cy;
  return r;
}

}  // namespace

int LayOutItems(const ThumbLayout& layout, ThumbItems& items, const RECT& client, int columns, int spacing,
                std::vector<int>& rowHeights) {
  rowHeights.clear();
  // The heights are already cleared here, so ComputeVisibleRange answers an empty range
  // afterwards.
  if (items.empty() || columns < 1) return 0;
  const int step = spacing + layout.Cell() + 2 * ThumbLayout::kImageMargin;
  int y = client.top + ThumbLayout::kTopMargin + ThumbLayout::kImageMargin;
  for (size_t first = 0; first < items.size(); first += columns) {
    const size_t end = std::min(items.size(), first + columns);
    const int rowHeight = RowHeight(layout, items, first, end);
    for (size_t i = first; i < end; ++i) {
      const int x = client.left + spacing + ThumbLayout::kImageMargin + static_cast<int>(i - first) * step;
      RECT cell = ImageRect(layout, items[i]->m_width, items[i]->m_height, x, y, rowHeight);
      InflateRect(&cell, ThumbLayout::kImageMargin, ThumbLayout::kImageMargin);
      items[i]->m_cell = cell;
    }
    rowHeights.push_back(rowHeight);
    y += rowHeight + ThumbLayout::kRowExtra;
  }
  // One row of 120 gives 172: top margin 20, cell 132 and the closing gap 20.
  return y - ThumbLayout::kImageMargin - client.top;
}

int RowScrollTop(const std::vector<int>& rowHeights, int row) {
  if (row <= 0) return 0;
  int top = ThumbLayout::kTopMargin;
  for (int r = 0; r < row && r < static_cast<int>(rowHeights.size()); ++r) top += rowHeights[r] + ThumbLayout::kRowExtra;
  return top;
}

VisibleRange ComputeVisibleRange(const std::vector<int>& rowHeights, int columns, size_t itemCount, int scroll,
                                 int clientHeight) {
  VisibleRange range;
  const int rows = static_cast<int>(rowHeights.size());
  if (rows == 0 || columns < 1) return range;
  int above = 0;  // sum over the earlier rows of (height + 32)
  // Stays past the last row when the scroll position lies below every image, which makes the range
  // empty.
  range.m_firstRow = rows;
  for (int r = 0; r < rows; ++r) {
    const int bottom = ThumbLayout::kTopMargin + above + ThumbLayout::kImageMargin + rowHeights[r];
    if (bottom > scroll) {
      range.m_firstRow = r;
      break;
    }
    above += rowHeights[r] + ThumbLayout::kRowExtra;
  }
  above = 0;
  range.m_endRow = 0;
  for (int r = 0; r < rows; ++r) {
    const int top = ThumbLayout::kTopMargin + ThumbLayout::kImageMargin + above;
    if (top <= scroll + clientHeight) range.m_endRow = r + 1;
    above += rowHeights[r] + ThumbLayout::kRowExtra;
  }
  range.m_first = std::min(itemCount, static_cast<size_t>(range.m_firstRow) * columns);
  // The last row may be part full: 7 items in 3 columns end at 7, not 9.
  range.m_end = std::min(itemCount, static_cast<size_t>(range.m_endRow) * columns);
  if (range.m_end < range.m_first) range.m_end = range.m_first;
  return range;
}

}  // namespace tovemo
