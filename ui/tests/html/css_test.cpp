// Style sheets: values, shorthands, selectors and the cascade, checked on
// the computed style of elements of small pages.
#include <gtest/gtest.h>

#include "html/css.h"
#include "html/style.h"
#include "html_test_support.h"

namespace {

TEST(Css, ColoursOfTheSubset) {
  struct Case {
    const wchar_t* text;
    bool ok;
    COLORREF colour;
    bool transparent;
  };
  // A short hex colour doubles each digit, and hex digits and names ignore case. Numbers above the
  // range are clamped, so 300 becomes 255, and percentages are rounded: 50% of 255 is 127.5, which
  // gives 128. Chartreuse is a real CSS name but lies outside the subset.
  const Case cases[] = {
      {L"#fff", true, RGB(255, 255, 255), false},    {L"#1A2b3C", true, RGB(0x1A, 0x2B, 0x3C), false},
      {L"rgb(10, 20, 300)", true, RGB(10, 20, 255), false}, {L"rgb(50%,0%,100%)", true, RGB(128, 0, 255), false},
      {L"Orange", true, RGB(255, 165, 0), false},   {L"transparent", true, 0, true},
      {L"#12", false, 0, false},                      {L"#ggg", false, 0, false},
      {L"rgb(1,2)", false, 0, false},                 {L"chartreuse", false, 0, false},
  };
  for (const Case& c : cases) {
    COLORREF colour = 0;
    bool transparent = false;
    EXPECT_EQ(html::ParseColor(c.text, &colour, &transparent), c.ok) << c.text;
    // What a failed parse leaves in the two outputs is not pinned.
    if (!c.ok) continue;
    EXPECT_EQ(colour, c.colour) << c.text;
    EXPECT_EQ(transparent, c.transparent) << c.text;
  }
}

TEST(Css, ShorthandsExpandToTheirSides) {
  std::vector<html::Declaration> d =
      html::ParseDeclarations(L"margin: 1px 2px 3px; border: 2px solid #f00 ; padding:4px!important; bogus: 1");
  // Margin and padding give four declarations each, border gives width, style and colour for each
  // of four sides, and the unknown property gives none. Margin therefore fills 0 to 3, border 4 to
  // 15 and padding 16 to 19.
  ASSERT_EQ(d.size(), 4u + 12u + 4u);
  EXPECT_EQ(d[0].property, html::Property::kMarginTop);
  EXPECT_EQ(d[0].value, L"1px");
  EXPECT_EQ(d[1].value, L"2px");
  EXPECT_EQ(d[2].value, L"3px");
  // Sides run top, right, bottom, left. With three values the left side takes the one given for
  // the right, here 2px.
  EXPECT_EQ(d[3].property, html::Property::kMarginLeft);
  EXPECT_EQ(d[3].value, L"2px");
  EXPECT_EQ(d[4].property, html::Property::kBorderTopWidth);
  EXPECT_EQ(d[5].property, html::Property::kBorderTopStyle);
  EXPECT_EQ(d[6].value, L"#f00");
  // Importance belongs to one declaration: 16 is the first padding entry and 15 the last border
  // entry.
  EXPECT_TRUE(d[16].important);
  EXPECT_FALSE(d[15].important);
  // One bad part discards the whole shorthand, whether an unknown border style or a fifth margin
  // value, so no side is set from the valid parts.
  EXPECT_TRUE(html::ParseDeclarations(L"border: 2px wobbly red; margin: 1 2 3 4 5").empty());
}

TEST(Css, SelectorsOutsideTheSubsetDropTheirRule) {
  std::vector<html::Selector> selectors;
  EXPECT_TRUE(html::ParseSelectorList(L"div > p.note#x:hover, ul li a:link", &selectors));
  ASSERT_EQ(selectors.size(), 2u);
  // IDs count from bit 16, classes and pseudo-classes from bit 8, element names from bit 0. Here
  // that is #x, then .note and :hover, then div and p. Combinators add nothing.
  EXPECT_EQ(selectors[0].specificity, (1u << 16) + (2u << 8) + 2u);
  EXPECT_EQ(selectors[1].specificity, (1u << 8) + 3u);
  for (const wchar_t* bad : {L"a[href]", L"p + q", L"p::before", L"li:nth-child(2)", L"> p", L""}) {
    EXPECT_FALSE(html::ParseSelectorList(bad, &selectors)) << bad;
  }
  auto sheet = html::ParseStyleSheet(
      L"/* c */ @media print { p { color: red } } p { color: blue } a[href] { color: green } q { }");
  // The print block goes with the rule inside it, a[href] goes for its selector and q for having
  // no declarations. Blue shows that the survivor is the plain p rule and not the one for print.
  ASSERT_EQ(sheet->rules.size(), 1u);
  EXPECT_EQ(sheet->rules[0].declarations[0].value, L"blue");
}

TEST(Css, CascadeBySpecificityOrderImportanceAndInlineStyle) {
  TestPage page;
  ASSERT_EQ(page.Load(L"<style>"
                      L" p { color: red } .a { color: green } p { color: blue }"
                      L" #i { background-color: #010101 } .a { background-color: #020202 !important }"
                      L" div > span { font-weight: bold } div span.deep { font-style: italic }"
                      L" li:first-child { color: #030303 }"
                      L"</style>"
                      L"<p id=order>order</p><p id=cls class=a>class</p>"
                      L"<p id=i class=a style='background-color: #040404'>important</p>"
                      L"<p id=inline style='color: #050505'>inline</p>"
                      L"<div><span id=child>child</span><b><span id=grand class=deep>grand</span></b></div>"
                      L"<ul><li id=first>1</li><li id=second>2</li></ul>"),
            S_OK);
  page->UpdateLayout();
  // Both p rules have equal specificity, so the later one wins.
  EXPECT_EQ(page.ById(L"order")->Style().color, RGB(0, 0, 255));
  // A class outweighs an element name, even though the blue p rule comes later.
  EXPECT_EQ(page.ById(L"cls")->Style().color, RGB(0, 128, 0));
  // The important class rule beats both the ID rule and the inline style, which would otherwise
  // win.
  EXPECT_EQ(page.ById(L"i")->Style().background, RGB(2, 2, 2));
  EXPECT_EQ(page.ById(L"inline")->Style().color, RGB(5, 5, 5));
  EXPECT_EQ(page.ById(L"child")->Style().fontWeight, 700);
  // The italic rule needs the class deep, which this span lacks.
  EXPECT_FALSE(page.ById(L"child")->Style().italic);
  EXPECT_EQ(page.ById(L"grand")->Style().fontWeight, 700);  // inherited from <b>, not the child rule
  // A descendant selector reaches through the <b> in between, where the child selector does not.
  EXPECT_TRUE(page.ById(L"grand")->Style().italic);
  EXPECT_EQ(page.ById(L"first")->Style().color, RGB(3, 3, 3));
  EXPECT_EQ(page.ById(L"second")->Style().color, RGB(0, 0, 0));
}

TEST(Css, LengthsInheritanceAndInvalidValues) {
  TestPage page;
  ASSERT_EQ(page.Load(L"<style> body { font-size: 10px; color: #111111 }"
                      L" #em { font-size: 2em; margin-left: 1.5em; padding-top: 12pt }"
                      L" #pct { width: 50%; font-size: 150% }"
                      L" #bad { margin-top: 7px; margin-top: seven; color: nonsense; width: -px }"
                      L" #none { display: none } #hidden { visibility: hidden }</style>"
                      L"<div id=em>em<span id=inherit>x</span></div><div id=pct></div><div id=bad></div>"
                      L"<div id=none></div><div id=hidden></div>"),
            S_OK);
  page->UpdateLayout();
  // Computed lengths include the page scale, so every expected pixel value is multiplied by it.
  float scale = page->Scale();
  const html::ComputedStyle& em = page.ById(L"em")->Style();
  EXPECT_FLOAT_EQ(em.fontSize, 20 * scale);
  // An em margin uses the element's own font size: 1.5 times 20 is 30. Adding 0.5 before the cast
  // rounds to nearest, so at a scale of 1.25 the 37.5 becomes 38.
  EXPECT_EQ(em.margin[html::kLeft].Resolve(0), static_cast<int>(30 * scale + 0.5f));
  // A point is 1/72 inch and a CSS pixel 1/96, so 12pt is 16px.
  EXPECT_EQ(em.padding[html::kTop].Resolve(0), static_cast<int>(16 * scale + 0.5f));
  // The child inherits the computed size. Inheriting the 2em itself would double it again to 40.
  EXPECT_FLOAT_EQ(page.ById(L"inherit")->Style().fontSize, 20 * scale);
  EXPECT_EQ(page.ById(L"inherit")->Style().color, RGB(0x11, 0x11, 0x11));
  const html::ComputedStyle& pct = page.ById(L"pct")->Style();
  // A percentage width stays open until a base is given, whereas a percentage font size is settled
  // against the parent: 150% of 10 is 15.
  EXPECT_EQ(pct.width.Resolve(300), 150);
  EXPECT_FLOAT_EQ(pct.fontSize, 15 * scale);
  const html::ComputedStyle& bad = page.ById(L"bad")->Style();
  // An invalid value is dropped as if never written, so the earlier 7px stands, the colour is
  // still inherited and the width remains auto.
  EXPECT_EQ(bad.margin[html::kTop].Resolve(0), static_cast<int>(7 * scale + 0.5f));
  EXPECT_EQ(bad.color, RGB(0x11, 0x11, 0x11));
  EXPECT_TRUE(bad.width.IsAuto());
  EXPECT_EQ(page.ById(L"none")->Style().display, html::Display::kNone);
  EXPECT_FALSE(page.ById(L"hidden")->Style().visible);
}

}  // namespace
