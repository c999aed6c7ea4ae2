// The grid's geometry without a window: columns, fitted sizes, rows, the
// visible range and the scroll top of a row.
#include <gtest/gtest.h>

#include "thumb_layout.h"

namespace tovemo {
namespace {

struct ColumnCase {
  int width;
  int columns;
  int spacing;
};

TEST(ThumbLayoutTest, ColumnsAndSpacingFollowTheWidth) {
  const ColumnCase cases[] = {
      {293, 1, 80},   // (293 - 10) / 142 = 1
      {294, 2, 10},   // the second column just fits
      {600, 4, 14},   // the window of the issue: 4 columns
      {151, 1, 9},    // below 152 still 1 column
      {100, 1, -16},  // below 132 the spacing goes negative
      {0, 1, -66},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.width);
    const int columns = ThumbLayout().Columns(c.width);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(ThumbLayout().Spacing(c.width, columns), c.spacing);
  }
}

ThumbItems ItemsOfSizes(std::initializer_list<SIZE> sizes) {
  ThumbItems items;
  for (SIZE size : sizes) {
    items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(nullptr)));
    items.back()->m_width = size.cx;
    items.back()->m_height = size.cy;
  }
  return items;
}

RECT ImageOf(const ThumbItem& item) {
  RECT image = item.m_cell;
  InflateRect(&image, -ThumbLayout::kImageMargin, -ThumbLayout::kImageMargin);
  return image;
}

TEST(ThumbLayoutTest, PicturesFitTheirCellWithoutEnlarging) {
  struct Case {
    SIZE picture;
    int rowHeight;
    SIZE drawn;
  } cases[] = {
      {{300, 400}, 120, {90, 120}},  // portrait: the row takes the full height
      {{400, 300}, 90, {120, 90}},   // landscape alone: the row is as high as the picture is drawn
      {{50, 30}, 30, {50, 30}},      // small: never enlarged
      {{120, 120}, 120, {120, 120}},
      {{4000, 3000}, 90, {120, 90}},
  };
  const RECT client = {0, 0, 600, 400};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.cx << "x" << c.picture.cy);
    ThumbItems items = ItemsOfSizes({c.picture});
    std::vector<int> rows;
    const int content = LayOutItems(ThumbLayout(), items, client, 4, 24, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], c.rowHeight);
    EXPECT_EQ(content, 20 + c.rowHeight + 32);
    const RECT image = ImageOf(*items[0]);
    EXPECT_EQ(image.right - image.left, c.drawn.cx);
    EXPECT_EQ(image.bottom - image.top, c.drawn.cy);
    // Centred in the 120-pixel slot of column 0 (x = 24 + 6), on the row's top.
    EXPECT_EQ(image.left, 30 + (120 - c.drawn.cx) / 2);
    EXPECT_EQ(image.top, 26 + (c.rowHeight - c.drawn.cy) / 2);
    EXPECT_EQ(ThumbLayout().FittedSize(c.picture.cx, c.picture.cy).cx, c.drawn.cx);
    EXPECT_EQ(ThumbLayout().FittedSize(c.picture.cx, c.picture.cy).cy, c.drawn.cy);
  }
}

TEST(ThumbLayoutTest, AZeroSizedPictureIsLaidOutAs120Square) {
  ThumbItem item(nullptr);
  EXPECT_EQ(item.m_width, 120);
  EXPECT_EQ(item.m_height, 120);
}

TEST(ThumbLayoutTest, RowsStackWithTheirMarginsAndGap) {
  // Two columns: row 0 holds a landscape and a small picture, row 1 a portrait.
  ThumbItems items = ItemsOfSizes({{400, 300}, {50, 30}, {300, 400}});
  std::vector<int> rows;
  const RECT client = {0, 0, 294, 300};
  const int content = LayOutItems(ThumbLayout(), items, client, 2, 10, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], 90);
  EXPECT_EQ(rows[1], 120);
  EXPECT_EQ(content, 20 + (90 + 32) + (120 + 32));
  EXPECT_EQ(ImageOf(*items[1]).left, 10 + 6 + 142 + 35);    // column 1, centred
  EXPECT_EQ(ImageOf(*items[1]).top, 26 + 30);               // (90 - 30) / 2 below the row top
  EXPECT_EQ(ImageOf(*items[2]).top, 26 + 90 + 32);          // the second row
  EXPECT_EQ(RowScrollTop(rows, 0), 0);
  EXPECT_EQ(RowScrollTop(rows, 1), 20 + 90 + 32);
  ThumbItems empty;
  EXPECT_EQ(LayOutItems(ThumbLayout(), empty, client, 0, 10, rows), 0);
  EXPECT_TRUE(rows.empty());
}

TEST(ThumbLayoutTest, VisibleRangeCoversTheRowsInTheWindow) {
  // Ten rows of 120 in 3 columns, 29 items (the last row has two).
  std::vector<int> rows(10, 120);
  struct Case {
    int scroll;
    int height;
    int firstRow, endRow;
    size_t first, end;
  } cases[] = {
      {0, 300, 0, 2, 0, 6},      // image tops 26 and 178 fit, 330 does not
      {146, 300, 1, 3, 3, 9},    // row 0's image ends at 146: not visible
      {145, 300, 0, 3, 0, 9},
      {1300, 300, 8, 10, 24, 29},  // the end row is the last row: up to the last item
      {5000, 300, 10, 10, 29, 29},  // past the content: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    VisibleRange range = ComputeVisibleRange(rows, 3, 29, c.scroll, c.height);
    EXPECT_EQ(range.m_firstRow, c.firstRow);
    EXPECT_EQ(range.m_endRow, c.endRow);
    EXPECT_EQ(range.m_first, c.first);
    EXPECT_EQ(range.m_end, c.end);
  }
}

}  // namespace
}  // namespace tovemo
