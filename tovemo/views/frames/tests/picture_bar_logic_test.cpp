// The picture bar's arithmetic: slots and buttons by width, the hit test,
// the keyboard table and the tile map with its eviction.
#include <windows.h>

#include <gtest/gtest.h>

#include "picture_bar_layout.h"
#include "tile_map.h"

using tovemo::PictureBarGeometry;
using tovemo::PictureBarLayout;

TEST(PictureBarLayout, SlotCountByClientWidth) {
  struct Case {
    int width;
    int slots;
  } cases[] = {{0, 0}, {40, 0}, {77, 0}, {78, 1}, {116, 1}, {117, 2}, {155, 2}, {156, 3}, {600, 14}};
  for (const Case& c : cases) {
    RECT client = {0, 0, c.width, 54};
    EXPECT_EQ(tovemo::LayOutPictureBar(client).slots, c.slots) << c.width;
  }
}

TEST(PictureBarLayout, StripFrameAndButtonsAreCentred) {
  PictureBarGeometry g;
  RECT client = {0, 0, 200, 54};
  PictureBarLayout layout = tovemo::LayOutPictureBar(client, g);
  ASSERT_EQ(layout.slots, 4);  // (200 - 39) / 39
  EXPECT_EQ(layout.stripLeft, (200 - 3 - 156) / 2);
  EXPECT_EQ(layout.stripTop, 1 + 5 + 3 + (54 - 16 - 36 - 2) / 2);
  EXPECT_EQ(layout.frame.left, layout.stripLeft - 1);
  EXPECT_EQ(layout.frame.right, layout.stripLeft + 3 + 156 + 1);
  EXPECT_EQ(layout.frame.top, layout.stripTop - 3 - 1);
  EXPECT_EQ(layout.frame.bottom, layout.stripTop + 39 + 1);
  EXPECT_EQ(layout.leftButton.right, layout.frame.left);
  EXPECT_EQ(layout.leftButton.right - layout.leftButton.left, 12);
  EXPECT_EQ(layout.rightButton.left, layout.frame.right);
  EXPECT_EQ(layout.leftButton.top, layout.frame.top + 3);
  EXPECT_EQ(layout.leftButton.bottom - layout.leftButton.top, layout.frame.bottom - layout.frame.top - 6);
  RECT second = layout.Slot(1, g);
  EXPECT_EQ(second.left, layout.stripLeft + 3 + 39);
  EXPECT_EQ(second.right - second.left, 36);
  EXPECT_EQ(second.top, layout.stripTop);
}

TEST(PictureBarLayout, HitTestSkipsGapsAndItemsBeyondTheCount) {
  PictureBarGeometry g;
  RECT client = {0, 0, 200, 54};
  PictureBarLayout layout = tovemo::LayOutPictureBar(client, g);
  int x0 = layout.stripLeft + 3, y = layout.stripTop + 10;
  EXPECT_EQ(layout.HitTest({x0, y}, 5, 20, g), 5);
  EXPECT_EQ(layout.HitTest({x0 + 35, y}, 5, 20, g), 5);
  EXPECT_EQ(layout.HitTest({x0 + 36, y}, 5, 20, g), -1);  // the gap
  EXPECT_EQ(layout.HitTest({x0 + 39, y}, 5, 20, g), 6);
  EXPECT_EQ(layout.HitTest({x0 + 3 * 39, y}, 5, 20, g), 8);
  EXPECT_EQ(layout.HitTest({x0 + 3 * 39, y}, 5, 8, g), -1);  // beyond the count
  EXPECT_EQ(layout.HitTest({x0 - 1, y}, 5, 20, g), -1);
  EXPECT_EQ(layout.HitTest({x0 + 4 * 39, y}, 5, 20, g), -1);  // past the last slot
  EXPECT_EQ(layout.HitTest({x0, layout.stripTop - 1}, 5, 20, g), -1);
  EXPECT_EQ(layout.HitTest({x0, layout.stripTop + 36}, 5, 20, g), -1);
}

TEST(PictureBarKeys, MovesAndScrollsByTheTable) {
  // count 20, 5 slots, current 7, first visible 5 (last visible 9).
  struct Case {
    UINT key;
    bool control;
    int current;
    int expected;
  } cases[] = {
      {VK_PRIOR, false, 7, 5},   {VK_PRIOR, false, 5, 1},  {VK_PRIOR, true, 7, 1},
      {VK_NEXT, false, 7, 9},    {VK_NEXT, false, 9, 13},  {VK_NEXT, true, 7, 9},
      {VK_END, false, 7, 19},    {VK_END, true, 7, 15},    {VK_HOME, false, 7, 0},
      {VK_HOME, true, 7, 0},     {VK_RIGHT, false, 7, 8},  {VK_DOWN, false, 7, 8},
      {VK_RIGHT, true, 7, 6},    {VK_LEFT, false, 7, 6},   {VK_UP, true, 7, 4},
      {VK_LEFT, false, 0, 0},    {VK_RIGHT, false, 19, 19},
  };
  for (const Case& c : cases) {
    tovemo::PictureBarMove move = tovemo::PictureBarKeyMove(c.key, c.control, c.current, 5, 5, 20);
    EXPECT_TRUE(move.handled) << c.key;
    EXPECT_EQ(move.scroll, c.control) << c.key;
    EXPECT_EQ(move.index, c.expected) << c.key << " ctrl " << c.control << " current " << c.current;
  }
  EXPECT_FALSE(tovemo::PictureBarKeyMove('A', false, 7, 5, 5, 20).handled);
  // Clamped at both ends: Page Up near the start, Ctrl+End with fewer items than slots.
  EXPECT_EQ(tovemo::PictureBarKeyMove(VK_PRIOR, true, 1, 1, 5, 20).index, 0);
  EXPECT_EQ(tovemo::PictureBarKeyMove(VK_END, true, 1, 0, 5, 3).index, 0);
  EXPECT_EQ(tovemo::PictureBarKeyMove(VK_NEXT, false, 2, 0, 5, 3).index, 2);
}

TEST(TileMap, TilesAreHandedOutInOrderNeverTileZeroAndForgottenOnesReturn) {
  tovemo::TileMap tiles;
  tiles.Reset(3, 2);
  EXPECT_EQ(tiles.FreeCount(), 5u);
  EXPECT_EQ(tiles.Acquire(100), 1);
  EXPECT_EQ(tiles.Acquire(50), 2);
  EXPECT_EQ(tiles.Acquire(100), 1);  // already mapped
  EXPECT_EQ(tiles.Find(50), 2);
  EXPECT_EQ(tiles.Find(7), -1);
  tiles.Forget(100);
  tiles.Forget(7);  // not mapped: nothing
  EXPECT_EQ(tiles.Find(100), -1);
  EXPECT_EQ(tiles.FreeCount(), 4u);
  EXPECT_EQ(tiles.Acquire(1), 3);
  EXPECT_EQ(tiles.Acquire(2), 4);
  EXPECT_EQ(tiles.Acquire(3), 5);
  EXPECT_EQ(tiles.Acquire(4), 1);  // the forgotten tile, appended last

  tovemo::TileMap none;
  none.Reset(1, 1);  // only tile 0: nothing can ever be stored
  EXPECT_EQ(none.Acquire(9), -1);
}

TEST(TileMap, AFullSheetEvictsARandomBatchFromTheCursorAndWraps) {
  int value = 0;
  tovemo::TileMap tiles([&] { return value; });
  tiles.Reset(8, 8);  // 63 free tiles; a = 64 / 4 - 10 = 6
  EXPECT_EQ(tiles.BatchLimit(), 6);
  for (int64_t id = 1; id <= 63; ++id) ASSERT_GE(tiles.Acquire(id * 10), 1);
  EXPECT_EQ(tiles.FreeCount(), 0u);

  value = 3;  // batch 3 % 6 + 10 = 13: ids 10 .. 130 go, the cursor stops at 140
  int tile = tiles.Acquire(1000);
  EXPECT_GE(tile, 1);
  EXPECT_EQ(tiles.Find(10), -1);
  EXPECT_EQ(tiles.Find(130), -1);
  EXPECT_GE(tiles.Find(140), 1);
  EXPECT_EQ(tiles.EvictionCursor(), 140);
  EXPECT_EQ(tiles.FreeCount(), 12u);

  // From the cursor to the end (ids 140 .. 630 and 1000: 50 entries) with a
  // batch of 10 + 5: 140 .. 280, then the cursor is 290.
  value = 5;
  EXPECT_EQ(tiles.Evict(), 15);
  EXPECT_EQ(tiles.Find(280), -1);
  EXPECT_EQ(tiles.EvictionCursor(), 290);

  // A walk that reaches the end goes on from the first entry.
  tovemo::TileMap small([&] { return 0; });
  small.Reset(4, 4);  // 15 tiles; 16 / 4 = 4 is not above 9: a = 20
  EXPECT_EQ(small.BatchLimit(), 20);
  for (int64_t id = 1; id <= 15; ++id) small.Acquire(id);
  value = 0;
  EXPECT_EQ(small.Evict(), 10);  // batch 10 from the first entry: 1 .. 10, cursor 11
  EXPECT_EQ(small.EvictionCursor(), 11);
  for (int64_t id = 101; id <= 110; ++id) small.Acquire(id);  // full again
  EXPECT_EQ(small.Evict(), 10);  // 11 .. 15 and 101 .. 105 from the cursor, then the end
  EXPECT_EQ(small.Find(15), -1);
  EXPECT_EQ(small.Find(105), -1);
  EXPECT_GE(small.Find(106), 1);
  EXPECT_EQ(small.EvictionCursor(), 106);
  small.Forget(106);
  small.Acquire(200);
  EXPECT_EQ(small.MappedCount(), 5u);
  // Cursor no longer mapped: the walk starts at the first entry.
  EXPECT_EQ(small.Evict(), 5);
  EXPECT_EQ(small.EvictionCursor(), -1);
  EXPECT_EQ(small.MappedCount(), 0u);
}
