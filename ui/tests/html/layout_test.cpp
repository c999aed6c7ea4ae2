// Normal flow: where blocks, inline boxes, images and text land. Page
// sizes are CSS pixels; the boxes are device pixels at the window's DPI.
#include <gtest/gtest.h>

#include "html/layout.h"
#include "html_test_support.h"

namespace {

// Device pixels of a CSS length.
int D(TestPage& page, int css) { return static_cast<int>(css * page->Scale() + 0.5f); }

// A bottom margin of 10 meets a top margin of 15 and the gap is 15, not 25. The element with
// display none sits between b and c without a box, so it adds no height there and does not keep c
// from following b directly.
TEST(Layout, BlocksStackWithCollapsedSiblingMarginsPaddingAndBorders) {
  TestPage page(nullptr, 400, 300);
  ASSERT_EQ(page.Load(L"<style>body { margin: 0 } div { height: 20px }"
                      L" #a { margin-bottom: 10px } #b { margin-top: 15px; padding: 5px; border: 2px solid black }"
                      L" #c { margin: 4px 30px } #d { width: 100px; margin: 0 auto } #e { width: 50%; }"
                      L" #none { display: none }</style>"
                      L"<div id=a></div><div id=b></div><div id=none></div><div id=c></div><div id=d></div>"
                      L"<div id=e></div>"),
            S_OK);
  RECT a = page.Box(L"a"), b = page.Box(L"b"), c = page.Box(L"c"), d = page.Box(L"d"), e = page.Box(L"e");
  EXPECT_EQ(a.top, 0);
  // The page's width is compared unscaled, while lengths from the style sheet go through D,
  // because boxes are in device pixels.
  EXPECT_EQ(a.right - a.left, 400);
  EXPECT_EQ(b.top, a.bottom + D(page, 15));  // the larger of the two margins
  // The box takes in padding and border: 20 of content, twice 5 of padding and twice 2 of border
  // make 34 CSS pixels.
  EXPECT_EQ(b.bottom - b.top, D(page, 20 + 10 + 4));
  EXPECT_EQ(b.right - b.left, 400);
  EXPECT_EQ(c.top, b.bottom + D(page, 4));
  EXPECT_EQ(c.left, D(page, 30));
  EXPECT_EQ(c.right, 400 - D(page, 30));
  EXPECT_EQ(d.right - d.left, D(page, 100));
  // Auto margins share what the width leaves over: at a scale of 1, (400 - 100) / 2 puts the left
  // edge at 150.
  EXPECT_EQ(d.left, (400 - D(page, 100)) / 2);
  EXPECT_EQ(e.right - e.left, 200);
  // Box reports a left edge of -1 for an element that has no box.
  EXPECT_EQ(page.Box(L"none").left, -1);
  EXPECT_FALSE(page.ById(L"none")->HasBox());
}

TEST(Layout, TextWrapsAtSpacesAndAligns) {
  TestPage page(nullptr, 400, 300);
  ASSERT_EQ(page.Load(L"<style>body { margin: 0; font: 16px sans-serif }"
                      L" #narrow { width: 60px } #center { text-align: center } #right { text-align: right }"
                      L" #pre { white-space: pre } #nowrap { width: 60px; white-space: nowrap }</style>"
                      L"<div id=one>word</div>"
                      L"<div id=narrow>many words that do not fit on one line</div>"
                      L"<div id=center><span id=cs>mid</span></div><div id=right><span id=rs>end</span></div>"
                      L"<div id=pre>a\nb\nc</div><div id=nowrap>many words that do not fit</div>"),
            S_OK);
  // The height of one line is measured, not assumed, since it depends on the font and the DPI; the
  // later heights are multiples of it.
  int line = page.Box(L"one").bottom - page.Box(L"one").top;
  EXPECT_GT(line, 0);
  RECT narrow = page.Box(L"narrow");
  // Where the words break depends on the font, so a lower bound stands here instead of an exact
  // count of lines.
  EXPECT_GE(narrow.bottom - narrow.top, 4 * line);
  RECT centre = page.Box(L"cs"), right = page.Box(L"rs");
  int width = centre.right - centre.left;
  // An odd remainder cannot be halved evenly: a width of 27 leaves 373, and both 186 and 187 are
  // fair answers.
  EXPECT_NEAR(centre.left, (400 - width) / 2, 1);
  EXPECT_EQ(right.right, 400);
  // The C++ escapes put real newlines into the markup, and white-space pre turns the two of them
  // into three lines.
  EXPECT_EQ(page.Box(L"pre").bottom - page.Box(L"pre").top, 3 * line);
  // The text is wider than its 60 pixels but must stay on one line, so the height does not grow.
  EXPECT_EQ(page.Box(L"nowrap").bottom - page.Box(L"nowrap").top, line);
}

TEST(Layout, InlineBlocksImagesAndListItems) {
  TestPage page(nullptr, 400, 300);
  ASSERT_EQ(page.Load(L"<style>body { margin: 0; font: 16px sans-serif }"
                      L" .tile { display: inline-block; width: 50px; height: 40px; margin-right: 10px }"
                      L" #shrink { display: inline-block; padding: 3px; border: 1px solid red }</style>"
                      L"<div id=row><span class=tile id=t1></span><span class=tile id=t2></span>"
                      L"<span class=tile id=t3></span></div>"
                      L"<div><img id=img src=missing.png width=30 height=20 alt=''></div>"
                      L"<div><span id=shrink>fit</span></div>"
                      L"<ul id=list><li id=item>x</li></ul>"),
            S_OK);
  RECT t1 = page.Box(L"t1"), t2 = page.Box(L"t2");
  EXPECT_EQ(t1.right - t1.left, D(page, 50));
  // The markup has no blank between the tiles, so the gap is the margin of 10 and nothing more.
  EXPECT_EQ(t2.left, t1.right + D(page, 10));
  EXPECT_EQ(t1.top, t2.top);
  // The size comes from the width and height attributes, so the box has it although there is no
  // picture to measure.
  RECT img = page.Box(L"img");
  EXPECT_EQ(img.right - img.left, D(page, 30));
  EXPECT_EQ(img.bottom - img.top, D(page, 20));
  RECT shrink = page.Box(L"shrink");
  EXPECT_LT(shrink.right - shrink.left, 100);  // shrunk to its text, not the line's width
  // Padding of 3 and a border of 1 on both sides make 8, so anything above that is the text's own
  // width.
  EXPECT_GT(shrink.right - shrink.left, D(page, 8));
  RECT item = page.Box(L"item");
  EXPECT_EQ(item.left, D(page, 40));
  bool bullet = false;
  for (const html::Fragment& f : page->Layout().fragments) {
    // The bullet has to end at or before the item's left edge, outside the item's box. The flag
    // stays false if the item has no bullet fragment.
    if (f.kind == html::Fragment::Kind::kBullet && f.element == page.ById(L"item")) bullet = f.rect.right <= item.left;
  }
  EXPECT_TRUE(bullet);
}

TEST(Layout, ThreeTilesWrapWhenTheLineIsNarrow) {
  // Three tiles need 150 CSS pixels even without the blanks between them, so the third cannot fit
  // in 130.
  TestPage page(nullptr, 130, 300);
  ASSERT_EQ(page.Load(L"<style>body { margin: 0 } .tile { display: inline-block; width: 50px; height: 40px }"
                      L"</style><div><span class=tile id=t1></span> <span class=tile id=t2></span>"
                      L" <span class=tile id=t3></span></div>"),
            S_OK);
  RECT t1 = page.Box(L"t1"), t3 = page.Box(L"t3");
  // The second tile shares the first line only at small scales. At 1 the sum is 110 and the check
  // runs; at 1.25 it is 135 and the check is skipped. The 10 leaves room for the blank between the
  // tiles.
  if (D(page, 100) + 10 < 130) {
    EXPECT_EQ(page.Box(L"t2").top, t1.top);
  }
  EXPECT_GT(t3.top, t1.top);
  // The blank before the wrapped tile takes no room at the start of the new line.
  EXPECT_EQ(t3.left, 0);
}

TEST(Layout, HitTestingFindsTheDeepestElement) {
  TestPage page(nullptr, 400, 300);
  ASSERT_EQ(page.Load(L"<style>body { margin: 0 } #outer { padding: 20px; background-color: #eee }</style>"
                      L"<div id=outer><a id=link href='#'>a link <b id=bold>bold</b></a></div>"),
            S_OK);
  RECT bold = page.Box(L"bold"), outer = page.Box(L"outer"), link = page.Box(L"link");
  EXPECT_EQ(page->ElementFromPoint((bold.left + bold.right) / 2, (bold.top + bold.bottom) / 2), page.ById(L"bold"));
  // Two pixels from the left edge lies in the link's own text, before the nested bold element
  // begins.
  EXPECT_EQ(page->ElementFromPoint(link.left + 2, (link.top + link.bottom) / 2), page.ById(L"link"));
  // This point lies in the 20 pixel padding, which belongs to the outer block and to no child.
  EXPECT_EQ(page->ElementFromPoint(outer.left + 2, outer.top + 2), page.ById(L"outer"));
  // Below everything: the body stands in.
  EXPECT_EQ(page->ElementFromPoint(10, 290), page->Root()->Body());
  // A point outside the page gives null, unlike an empty spot inside it.
  EXPECT_EQ(page->ElementFromPoint(-1, 5), nullptr);
}

}  // namespace
