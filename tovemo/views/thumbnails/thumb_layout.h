// The geometry of a thumbnail grid: columns by width, square cells (120 x
// 120, the repository's thumbnail box, unless a layout is given another
// side) laid out row by row, the rows that show at a scroll position. Plain
// functions over items, so tests drive them without a window.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "thumb_item.h"

namespace tovemo {

class ThumbLayout {
 public:
  static constexpr int kTopMargin = 20;
  static constexpr int kColumnGap = 10;
  static constexpr int kRowGap = 20;
  static constexpr int kImageMargin = 6;
  // Height a row takes beyond its image height: two margins and the gap.
  static constexpr int kRowExtra = 2 * kImageMargin + kRowGap;
  static constexpr int kDefaultCell = 120;

  explicit ThumbLayout(int cell = kDefaultCell) : m_cell(cell) {}
  int Cell() const { return m_cell; }

  // (width - 10) / (cell + 22: the cell, its two image margins and a gap), at least 1.
  int Columns(int width) const;
  int Spacing(int width, int columns) const;
  // The size a picture of w x h is drawn at: fitted into the cell, never enlarged.
  SIZE FittedSize(int width, int height) const;

 private:
  int m_cell;
};

typedef std::deque<std::unique_ptr<ThumbItem>> ThumbItems;

// Lays every item out; fills the row heights and answers the content height
// (0 without items). `client` gives the origin.
int LayOutItems(const ThumbLayout& layout, ThumbItems& items, const RECT& client, int columns, int spacing,
                std::vector<int>& rowHeights);

// Top of a row's cell area (the scroll position that shows it at the top):
// 0 for row 0, else 20 + the rows above with their margins and gap.
int RowScrollTop(const std::vector<int>& rowHeights, int row);

struct VisibleRange {
  int m_firstRow = 0;
  int m_endRow = 0;   // rows whose image top is at most scroll + client height
  size_t m_first = 0;  // first visible item
  size_t m_end = 0;    // one past the last
};
VisibleRange ComputeVisibleRange(const std::vector<int>& rowHeights, int columns, size_t itemCount, int scroll,
                                 int clientHeight);

}  // namespace tovemo
