// The grid's scrolling without a window: the range from the content and
// client heights, and the position each scroll request leaves.
#include <gtest/gtest.h>

#include "thumb_scroll.h"

namespace tovemo {
namespace {

// With 1000 of content in a client of 300 the last position is 1000 - 300 = 700, and a line is 10.
// A line down from 695 would give 705 and stops at 700; a line up from 5 would give -5 and stops
// at 0.
TEST(ThumbScrollTest, RequestsMoveThePositionWithinTheContent) {
  // Rows of 120, 90, 120 and 60 drawn, 0 to 2 visible: a page is rows 0 and
  // 1 with their margins and gaps, (120 + 32) + (90 + 32).
  const std::vector<int> rows = {120, 90, 120, 60};
  // m_endRow is exclusive, so 3 means rows 0 to 2 are visible. The page leaves out row 2: 152 +
  // 122 = 274, and a page up from 300 lands on 26.
  VisibleRange visible;
  visible.m_firstRow = 0;
  visible.m_endRow = 3;
  const struct Case {
    const char* name;
    // The thumb codes take `value` as the position itself, kScrollByPixels as a signed distance:
    // 350 - 120 = 230.
    int content, client, start, code, value;
    // What Step returns: whether the code asks for a step, not whether the position changed.
    // Content that fits still gives true at position 0.
    bool moves;
    int expected;
  } cases[] = {
      {"a line down", 1000, 300, 0, SB_LINEDOWN, 0, true, 10},
      {"a line up", 1000, 300, 40, SB_LINEUP, 0, true, 30},
      {"no line above the top", 1000, 300, 5, SB_LINEUP, 0, true, 0},
      {"no line below the end", 1000, 300, 695, SB_LINEDOWN, 0, true, 700},
      {"a page down", 1000, 300, 0, SB_PAGEDOWN, 0, true, 274},
      {"a page up", 1000, 300, 300, SB_PAGEUP, 0, true, 26},
      {"the top", 1000, 300, 500, SB_TOP, 0, true, 0},
      {"the bottom", 1000, 300, 0, SB_BOTTOM, 0, true, 700},
      {"the thumb", 1000, 300, 0, SB_THUMBTRACK, 350, true, 350},
      {"the thumb let go past the end", 1000, 300, 0, SB_THUMBPOSITION, 900, true, 700},
      {"the wheel up", 1000, 300, 350, kScrollByPixels, -120, true, 230},
      {"the wheel down past the end", 1000, 300, 650, kScrollByPixels, 120, true, 700},
      {"content that fits stays at the top", 200, 300, 0, SB_BOTTOM, 0, true, 0},
      {"a code of no step leaves the position", 1000, 300, 350, SB_ENDSCROLL, 0, false, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbScroll scroll;
    // MoveTo comes before there is a range and takes the start as given; SetRange then limits it
    // to the content.
    scroll.MoveTo(c.start);
    scroll.SetRange(c.content, c.client, false);
    EXPECT_EQ(scroll.Step(c.code, c.value, visible, rows), c.moves);
    EXPECT_EQ(scroll.Position(), c.expected);
  }
}

TEST(ThumbScrollTest, TheRangeFollowsTheContentAndKeepsThePositionInIt) {
  const struct Case {
    const char* name;
    // Content that fits gives 0 for both range end and page. Shrunk content limits the position:
    // 700 becomes 600 - 300 = 300.
    int start, content, client;
    bool toEnd;
    int rangeEnd, page, position;
  } cases[] = {
      {"content taller than the client", 100, 1000, 300, false, 1000, 300, 100},
      {"to the end", 100, 1000, 300, true, 1000, 300, 700},
      {"shrunk content pulls the position back", 700, 600, 300, false, 600, 300, 300},
      {"content that fits has no range", 100, 200, 300, false, 0, 0, 0},
      {"no content", 0, 0, 300, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbScroll scroll;
    scroll.MoveTo(c.start);
    scroll.SetRange(c.content, c.client, c.toEnd);
    EXPECT_EQ(scroll.RangeEnd(), c.rangeEnd);
    EXPECT_EQ(scroll.Page(), c.page);
    EXPECT_EQ(scroll.Position(), c.position);
  }
}

// The sign of the direction picks the way, negative for up; 0 can't scroll even from the middle.
TEST(ThumbScrollTest, CanScrollOnlyWhereThereIsContentThatWay) {
  const struct Case {
    const char* name;
    int content, start, direction;
    bool can;
  } cases[] = {
      {"up at the top", 1000, 0, -1, false},
      {"down at the top", 1000, 0, 1, true},
      {"up at the end", 1000, 700, -1, true},
      {"down at the end", 1000, 700, 1, false},
      {"no direction", 1000, 300, 0, false},
      {"content that fits", 200, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbScroll scroll;
    scroll.MoveTo(c.start);
    scroll.SetRange(c.content, 300, false);
    EXPECT_EQ(scroll.CanScroll(c.direction), c.can);
  }
}

}  // namespace
}  // namespace tovemo
