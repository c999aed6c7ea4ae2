/*
 * Works out the final style of each element in a document tree from style sheets and inline
 * declarations. ResolveStyles starts at the root with an initial style and walks down. For each
 * element it gathers the declarations whose selectors match, sorts them from weakest to strongest
 * and applies them in turn over the values inherited from the parent, so the last write wins. A
 * parent has to be finished before its children, because they inherit from it and measure relative
 * font sizes against it. Absolute lengths are multiplied by the scale as they are parsed, while
 * percentages mostly stay percentages. The selector matching can also be called separately.
 */
#include "html/style.h"

#include <algorithm>
#include <memory>

#include "html/node.h"
#include "html/text.h"

namespace html {

namespace {

// The em margins here count against the element's own new font size. An h1 inside 16px text
// becomes 32px high, so its 0.67em margin is 21.44px. Each continued literal begins with a space
// or follows a complete token, since the pieces are joined into one string.
const wchar_t kDefaultSheet[] =
    L"html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt, dd, pre, blockquote, form, hr, address,"
    L" article, aside, footer, header, nav, section, main, figure, figcaption, fieldset, legend, menu, center,"
    L" table, caption, thead, tbody, tfoot, tr, td, th { display: block }"
    L" li { display: list-item }"
    L" head, script, style, title, meta, link, base, template, noscript { display: none }"
    L" body { margin: 8px }"
    L" p, ul, ol, dl, pre, fieldset, figure { margin-top: 1em; margin-bottom: 1em }"
    L" blockquote { margin: 1em 40px }"
    L" ul ul, ol ol, ul ol, ol ul { margin-top: 0; margin-bottom: 0 }"
    L" h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold }"
    L" h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold }"
    L" h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold }"
    L" h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold }"
    L" h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold }"
    L" h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold }"
    L" ul, ol { padding-left: 40px }"
    L" dd { margin-left: 40px }"
    L" b, strong, th { font-weight: bold }"
    L" i, em, cite, var, address { font-style: italic }"
    L" pre, code, kbd, samp, tt { font-family: monospace }"
    L" pre { white-space: pre }"
    L" a:link { color: #0000ee; text-decoration: underline; cursor: pointer }"
    L" u, ins { text-decoration: underline }"
    L" s, strike, del { text-decoration: line-through }"
    L" small { font-size: smaller }"
    L" big { font-size: larger }"
    L" center, th { text-align: center }"
    L" hr { border: 1px solid gray; margin-top: 0.5em; margin-bottom: 0.5em }"
    L" td, th { padding: 1px }"
    L" input { display: inline-block; font-size: 13.33px; font-family: sans-serif }"
    L" button { display: inline-block; padding: 1px 6px; border: 1px solid #767676;"
    L" background-color: #efefef; font-size: 13.33px; font-family: sans-serif; text-align: center;"
    L" cursor: default }";

// Each condition set in the compound must hold, so the first failure ends the test and a compound
// with no conditions matches any element. Tag and id are compared exactly, with no case folding
// here.
bool MatchesCompound(const Compound& c, const Element* element, const MatchState& state) {
  if (!c.tag.empty() && element->Tag() != c.tag) return false;
  if (!c.id.empty()) {
    const std::wstring* id = element->Attribute(L"id");
    if (!id || *id != c.id) return false;
  }
  if (!c.classes.empty()) {
    std::wstring list = element->AttributeOr(L"class");
    // The class attribute is a list of words, and each required name must be among them; their
    // order does not matter.
    for (const std::wstring& name : c.classes) {
      if (!ContainsWord(list, name)) return false;
    }
  }
  // Hover is tested by containment, so the ancestors of the hovered node match too. Focus matches
  // just the focused element itself.
  if (c.hover && (!state.hover || !element->Contains(state.hover))) return false;
  if (c.focus && element != state.focus) return false;
  if (c.link && !const_cast<Element*>(element)->IsLink()) return false;
  if (c.firstChild) {
    const Node* parent = element->Parent();
    if (!parent) return false;
    // Text and other non-element nodes are skipped, so the first element among the siblings
    // decides. In "some text <b>" the b still counts as the first child.
    for (const Node* child : parent->Children()) {
      if (child->Type() == kElementNode) {
        if (child != element) return false;
        break;
      }
    }
  }
  return true;
}

// Matches from right to left: parts[index] must fit this element, then the parts before it must
// fit its ancestors. combinators[index - 1] joins parts[index - 1] to parts[index], so index must
// be a valid position in parts.
bool MatchFrom(const Selector& selector, int index, const Element* element, const MatchState& state) {
  if (!MatchesCompound(selector.parts[static_cast<size_t>(index)], element, state)) return false;
  if (index == 0) return true;
  wchar_t combinator = selector.combinators[static_cast<size_t>(index - 1)];
  const Element* up = element->ParentElement();
  if (combinator == '>') return up && MatchFrom(selector, index - 1, up, state);
  // A descendant combinator has to try each ancestor, because the nearest fitting one may fail
  // further left. For "div > p span" with span in p in b in p in div, the inner p fails on its
  // parent b and the outer p succeeds.
  for (; up; up = up->ParentElement()) {
    if (MatchFrom(selector, index - 1, up, state)) return true;
  }
  return false;
}

// ---- values ----

bool ParseLength(const std::wstring& raw, float fontSize, float scale, Length* out, bool allowAuto = true) {
  // The output is written only on success, and callers pass style fields directly, relying on a
  // bad value leaving them alone. Percentages are stored unresolved. An em is not multiplied by
  // scale because fontSize already includes it; px, pt and rem are. At scale 1.5, 12pt gives 12 *
  // 4 / 3 * 1.5 = 24.
  std::wstring text = ToLower(Trim(raw));
  if (text == L"auto") {
    if (!allowAuto) return false;
    *out = Length();
    return true;
  }
  size_t used = 0;
  double number = ParseNumber(text, &used);
  if (!used) return false;
  // Whatever follows the number must be exactly a known unit, so "2 em" fails because of the
  // space.
  std::wstring unit = text.substr(used);
  if (unit == L"px") {
    *out = Length::Px(static_cast<float>(number) * scale);
  } else if (unit == L"pt") {
    *out = Length::Px(static_cast<float>(number) * 4.0f / 3.0f * scale);
  } else if (unit == L"em") {
    *out = Length::Px(static_cast<float>(number) * fontSize);
  } else if (unit == L"rem") {
    *out = Length::Px(static_cast<float>(number) * 16.0f * scale);
  } else if (unit == L"%") {
    *out = {Length::kPercent, static_cast<float>(number)};
  } else if (unit.empty() && number == 0) {
    *out = Length::Px(0);
  } else {
    // A bare number is accepted only when it is zero: "0" passes, "10" does not.
    return false;
  }
  return true;
}

// Relative sizes count against the parent's size, which is already scaled: with a parent of 20,
// both 150% and 1.5em give 30. On failure the output keeps its old value.
bool ParseFontSize(const std::wstring& raw, float parentSize, float scale, float* out) {
  std::wstring text = ToLower(Trim(raw));
  struct Keyword {
    const wchar_t* name;
    float size;
  };
  // These sizes are before scaling. The value for medium equals the unscaled initial size that
  // ResolveStyles sets.
  static const Keyword kKeywords[] = {{L"xx-small", 9},  {L"x-small", 10}, {L"small", 13},    {L"medium", 16},
                                      {L"large", 18},    {L"x-large", 24}, {L"xx-large", 32}};
  for (const Keyword& keyword : kKeywords) {
    if (text == keyword.name) {
      *out = keyword.size * scale;
      return true;
    }
  }
  // One step down or up is a factor of 1.2, so from 16 smaller gives about 13.3 and larger gives
  // 19.2.
  if (text == L"smaller") {
    *out = parentSize / 1.2f;
    return true;
  }
  if (text == L"larger") {
    *out = parentSize * 1.2f;
    return true;
  }
  Length length;
  if (!ParseLength(text, parentSize, scale, &length, false)) return false;
  float size = length.unit == Length::kPercent ? parentSize * length.value / 100.0f : length.value;
  // Zero is a valid size; only negative ones are refused.
  if (size < 0) return false;
  *out = size;
  return true;
}

// Failure is reported through ok, because a returned 0 is also a valid width.
float BorderWidth(const std::wstring& raw, float fontSize, float scale, bool* ok) {
  std::wstring text = ToLower(Trim(raw));
  *ok = true;
  if (text == L"thin") return 1 * scale;
  if (text == L"medium") return 3 * scale;
  if (text == L"thick") return 5 * scale;
  Length length;
  // Auto, percentages and negative widths are invalid for a border. A valid 0 stays 0, while 1px
  // at scale 0.5 comes to 0.5 and is raised to 1.
  if (!ParseLength(text, fontSize, scale, &length, false) || length.unit != Length::kPx || length.value < 0) {
    *ok = false;
    return 0;
  }
  // A thin line stays visible at any scale.
  return length.value > 0 && length.value < 1 ? 1 : length.value;
}

// Applies one declaration; invalid values leave the style as it was.
void Apply(ComputedStyle& s, const ComputedStyle& parent, const Declaration& d, float scale) {
  // Keywords are compared in lower case. The original d.value is still needed for the font family.
  std::wstring value = ToLower(d.value);
  bool inherit = value == L"inherit";
  int side = 0;
  switch (d.property) {
    case Property::kDisplay:
      // Flex, grid and the table values are all treated as plain blocks. An unknown keyword keeps
      // the display set so far.
      if (value == L"block") s.display = Display::kBlock;
      else if (value == L"inline") s.display = Display::kInline;
      else if (value == L"inline-block") s.display = Display::kInlineBlock;
      else if (value == L"list-item") s.display = Display::kListItem;
      else if (value == L"none") s.display = Display::kNone;
      else if (value == L"flex" || value == L"table" || value == L"table-row" || value == L"table-cell" ||
               value == L"grid")
        s.display = Display::kBlock;
      return;
    case Property::kColor: {
      if (inherit) {
        s.color = parent.color;
        return;
      }
      COLORREF colour;
      bool transparent;
      // The text colour has no transparent state to store, so a transparent value is ignored and
      // the earlier colour remains.
      if (ParseColor(value, &colour, &transparent) && !transparent) s.color = colour;
      return;
    }
    case Property::kBackgroundColor: {
      COLORREF colour;
      bool transparent;
      if (inherit) {
        s.hasBackground = parent.hasBackground;
        s.background = parent.background;
      } else if (ParseColor(value, &colour, &transparent)) {
        // The flag is written in both directions, so a stronger transparent declaration removes a
        // background that a weaker one set.
        s.hasBackground = !transparent;
        s.background = colour;
      }
      return;
    }
    case Property::kFontSize:
      if (inherit) {
        s.fontSize = parent.fontSize;
      } else {
        // Measured against the parent's size and not s.fontSize, so competing declarations replace
        // each other instead of compounding: 2em applied twice under a 16px parent gives 32, not
        // 64.
        ParseFontSize(value, parent.fontSize, scale, &s.fontSize);
      }
      return;
    case Property::kFontWeight:
      // Numeric weights must be whole hundreds from 100 to 900; "600" becomes 6 * 100. The words
      // bolder and lighter map to fixed weights, whatever the parent has.
      if (inherit) s.fontWeight = parent.fontWeight;
      else if (value == L"normal") s.fontWeight = 400;
      else if (value == L"bold" || value == L"bolder") s.fontWeight = 700;
      else if (value == L"lighter") s.fontWeight = 300;
      else if (value.size() == 3 && value[0] >= '1' && value[0] <= '9' && value[1] == '0' && value[2] == '0')
        s.fontWeight = (value[0] - '0') * 100;
      return;
    case Property::kFontStyle:
      if (inherit) s.italic = parent.italic;
      else if (value == L"italic" || value == L"oblique") s.italic = true;
      else if (value == L"normal") s.italic = false;
      return;
    case Property::kFontFamily:
      // Takes the value as written, since the lowered copy would lose the case of the font name.
      s.fontFamily = inherit ? parent.fontFamily : d.value;
      return;
    case Property::kTextDecoration:
      if (inherit) {
        s.underline = parent.underline;
        s.lineThrough = parent.lineThrough;
      } else if (value == L"none") {
        s.underline = s.lineThrough = false;
      } else {
        // The words are collected first and stored only if all are known, so one unknown word
        // leaves both flags unchanged. A valid value replaces both: "underline" also switches
        // line-through off.
        bool underline = false, strike = false, known = true;
        for (const std::wstring& word : SplitSpaces(value)) {
          if (word == L"underline") underline = true;
          else if (word == L"line-through") strike = true;
          else known = false;
        }
        if (known) {
          s.underline = underline;
          s.lineThrough = strike;
        }
      }
      return;
    case Property::kTextAlign:
      // Justified text is set to the left, and start and end are taken as left and right.
      if (inherit) s.textAlign = parent.textAlign;
      else if (value == L"left" || value == L"start" || value == L"justify") s.textAlign = TextAlign::kLeft;
      else if (value == L"center") s.textAlign = TextAlign::kCenter;
      else if (value == L"right" || value == L"end") s.textAlign = TextAlign::kRight;
      return;
    case Property::kWhiteSpace:
      if (inherit) s.whiteSpace = parent.whiteSpace;
      else if (value == L"normal") s.whiteSpace = WhiteSpace::kNormal;
      else if (value == L"nowrap") s.whiteSpace = WhiteSpace::kNowrap;
      else if (value == L"pre" || value == L"pre-wrap") s.whiteSpace = WhiteSpace::kPre;
      return;
    case Property::kLineHeight: {
      if (inherit) {
        s.lineHeight = parent.lineHeight;
        return;
      }
      if (value == L"normal") {
        // Zero stands for normal, which is not resolved to a number here.
        s.lineHeight = 0;
        return;
      }
      size_t used = 0;
      double number = ParseNumber(value, &used);
      // If the number uses up the whole text, it is a factor of the font size: 1.5 at 16px gives
      // 24. "1.5em" leaves a unit over and goes on to ParseLength. A negative factor is ignored.
      if (used && used == value.size()) {
        if (number >= 0) s.lineHeight = static_cast<float>(number) * s.fontSize;
        return;
      }
      Length length;
      if (ParseLength(value, s.fontSize, scale, &length, false)) {
        // A percentage is resolved at once against the font size, since lineHeight is a plain
        // number with no unit.
        s.lineHeight = length.unit == Length::kPercent ? s.fontSize * length.value / 100.0f : length.value;
      }
      return;
    }
    case Property::kVerticalAlign:
      if (value == L"baseline") s.verticalAlign = VerticalAlign::kBaseline;
      else if (value == L"middle") s.verticalAlign = VerticalAlign::kMiddle;
      else if (value == L"top" || value == L"text-top") s.verticalAlign = VerticalAlign::kTop;
      else if (value == L"bottom" || value == L"text-bottom") s.verticalAlign = VerticalAlign::kBottom;
      return;
    case Property::kCursor:
      if (inherit) s.cursor = parent.cursor;
      else if (value == L"pointer" || value == L"hand") s.cursor = Cursor::kPointer;
      else if (value == L"default") s.cursor = Cursor::kDefault;
      else if (value == L"text") s.cursor = Cursor::kText;
      else if (value == L"auto") s.cursor = Cursor::kAuto;
      return;
    case Property::kVisibility:
      if (inherit) s.visible = parent.visible;
      else if (value == L"visible") s.visible = true;
      else if (value == L"hidden" || value == L"collapse") s.visible = false;
      return;
    case Property::kListStyleType:
      // Any value other than none and inherit turns the disc on, because only this one marker flag
      // is kept.
      if (inherit) s.listDisc = parent.listDisc;
      else if (value == L"none") s.listDisc = false;
      else s.listDisc = true;
      return;
    case Property::kMarginTop:
    case Property::kMarginRight:
    case Property::kMarginBottom:
    case Property::kMarginLeft:
      // Relies on the four enumerators being consecutive in the order top, right, bottom, left,
      // which gives sides 0 to 3. The padding and border cases below depend on the same order.
      side = static_cast<int>(d.property) - static_cast<int>(Property::kMarginTop);
      // Margins may be negative or auto, unlike padding.
      ParseLength(value, s.fontSize, scale, &s.margin[side]);
      return;
    case Property::kPaddingTop:
    case Property::kPaddingRight:
    case Property::kPaddingBottom:
    case Property::kPaddingLeft: {
      side = static_cast<int>(d.property) - static_cast<int>(Property::kPaddingTop);
      Length length;
      // Parsed into a local first so that a negative length can be refused before it reaches the
      // style.
      if (ParseLength(value, s.fontSize, scale, &length, false) && length.value >= 0) s.padding[side] = length;
      return;
    }
    case Property::kBorderTopWidth:
    case Property::kBorderRightWidth:
    case Property::kBorderBottomWidth:
    case Property::kBorderLeftWidth: {
      side = static_cast<int>(d.property) - static_cast<int>(Property::kBorderTopWidth);
      bool ok;
      float width = BorderWidth(value, s.fontSize, scale, &ok);
      if (ok) s.borderWidth[side] = width;
      return;
    }
    case Property::kBorderTopStyle:
    case Property::kBorderRightStyle:
    case Property::kBorderBottomStyle:
    case Property::kBorderLeftStyle:
      side = static_cast<int>(d.property) - static_cast<int>(Property::kBorderTopStyle);
      // Just one flag is kept per side, so each visible line style counts as solid.
      if (value == L"none" || value == L"hidden") s.borderSolid[side] = false;
      else if (value == L"solid" || value == L"dotted" || value == L"dashed" || value == L"double" ||
               value == L"groove" || value == L"ridge" || value == L"inset" || value == L"outset")
        s.borderSolid[side] = true;
      return;
    case Property::kBorderTopColor:
    case Property::kBorderRightColor:
    case Property::kBorderBottomColor:
    case Property::kBorderLeftColor: {
      side = static_cast<int>(d.property) - static_cast<int>(Property::kBorderTopColor);
      if (value == L"currentcolor") {
        // Only the flag is cleared. Copying s.color here would fix a colour that a later
        // declaration could still change.
        s.borderColorSet[side] = false;
        return;
      }
      COLORREF colour;
      bool transparent;
      if (ParseColor(value, &colour, &transparent)) {
        s.borderColorSet[side] = true;
        s.borderColor[side] = transparent ? RGB(255, 255, 255) : colour;
        // A transparent side is switched off through its style flag; the white stored above is
        // only a filler.
        if (transparent) s.borderSolid[side] = false;
      }
      return;
    }
    case Property::kWidth:
      ParseLength(value, s.fontSize, scale, &s.width);
      return;
    case Property::kHeight:
      ParseLength(value, s.fontSize, scale, &s.height);
      return;
    case Property::kMinWidth:
      // For a minimum, auto means no lower limit and is stored as 0. For a maximum, none is stored
      // as a default Length, the same value ParseLength gives for auto.
      if (value == L"auto") s.minWidth = Length::Px(0);
      else ParseLength(value, s.fontSize, scale, &s.minWidth, false);
      return;
    case Property::kMaxWidth:
      if (value == L"none") s.maxWidth = Length();
      else ParseLength(value, s.fontSize, scale, &s.maxWidth, false);
      return;
    case Property::kMinHeight:
      if (value == L"auto") s.minHeight = Length::Px(0);
      else ParseLength(value, s.fontSize, scale, &s.minHeight, false);
      return;
    case Property::kCount:
      return;
  }
}

// Inherited properties from the parent, the others at their initial values.
ComputedStyle Inherit(const ComputedStyle& parent) {
  // Fields not assigned below, such as display, background, width and vertical alignment, keep the
  // defaults of ComputedStyle.
  ComputedStyle s;
  s.color = parent.color;
  s.fontSize = parent.fontSize;
  s.fontWeight = parent.fontWeight;
  s.italic = parent.italic;
  s.fontFamily = parent.fontFamily;
  s.underline = parent.underline;
  s.lineThrough = parent.lineThrough;
  s.textAlign = parent.textAlign;
  s.whiteSpace = parent.whiteSpace;
  s.lineHeight = parent.lineHeight;
  s.cursor = parent.cursor;
  s.visible = parent.visible;
  s.listDisc = parent.listDisc;
  for (int i = 0; i < 4; ++i) {
    s.margin[i] = Length::Px(0);
    s.padding[i] = Length::Px(0);
    // The medium width before scaling. There is no scale in this function, so ResolveElement
    // overwrites it with the scaled one.
    s.borderWidth[i] = 3 * 1.0f;
  }
  s.minWidth = Length::Px(0);
  s.minHeight = Length::Px(0);
  return s;
}

// One declaration that applies to the element, with its sort keys in falling importance: rank,
// specificity, order. The declaration is only pointed to, so it must stay in place until the style
// has been applied.
struct Matched {
  const Declaration* declaration;
  int rank;  // 0 normal rule, 1 inline, 2 important rule, 3 important inline
  uint32_t specificity;
  size_t order;
};

// Resolves one element and then everything below it. The parent style must already be final, and
// the order of the sheets matters: a later sheet beats an earlier one when rank and specificity
// are equal.
void ResolveElement(Element* element, const ComputedStyle& parent, const std::vector<const StyleSheet*>& sheets,
                    const MatchState& state, float scale) {
  std::vector<Matched> matched;
  size_t order = 0;
  for (const StyleSheet* sheet : sheets) {
    for (const Rule& rule : sheet->rules) {
      // Counts rules across all sheets, and the declarations of one rule share the same number.
      ++order;
      // A rule adds its declarations once, with the highest specificity among the selectors that
      // match, not among all those listed.
      uint32_t best = 0;
      bool any = false;
      for (const Selector& selector : rule.selectors) {
        if (MatchFrom(selector, static_cast<int>(selector.parts.size()) - 1, element, state)) {
          best = std::max(best, selector.specificity);
          any = true;
        }
      }
      if (!any) continue;
      for (const Declaration& d : rule.declarations) matched.push_back({&d, d.important ? 2 : 0, best, order});
    }
  }
  // Inline declarations need no specificity, because their ranks are never shared with sheet
  // rules. Rank 1 beats any normal rule, however specific, but loses to an important one at rank
  // 2.
  for (const Declaration& d : element->InlineStyle()) matched.push_back({&d, d.important ? 3 : 1, 0, ++order});
  // Ascending, so the strongest declaration is applied last. Declarations of one rule compare
  // equal, and the stable sort keeps them as written: in "color: red; color: blue" blue wins.
  std::stable_sort(matched.begin(), matched.end(), [](const Matched& a, const Matched& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.specificity != b.specificity) return a.specificity < b.specificity;
    return a.order < b.order;
  });
  ComputedStyle s = Inherit(parent);
  // Has to come before the declarations are applied, or it would overwrite the widths they set.
  for (int i = 0; i < 4; ++i) s.borderWidth[i] = 3 * scale;
  // Font size first: em lengths of the other properties depend on it.
  for (const Matched& m : matched) {
    if (m.declaration->property == Property::kFontSize) Apply(s, parent, *m.declaration, scale);
  }
  // Both passes keep the sorted order. With "line-height: 2; font-size: 20px" the line height is
  // 40, although it is written first.
  for (const Matched& m : matched) {
    if (m.declaration->property != Property::kFontSize) Apply(s, parent, *m.declaration, scale);
  }
  // Stored before the recursion, which passes this very style to the children as their parent.
  element->Style() = s;
  for (Node* child : element->Children()) {
    if (Element* e = child->AsElement()) ResolveElement(e, element->Style(), sheets, state, scale);
  }
}

}  // namespace

// The check for an empty selector is needed because MatchFrom starts at the last part and would
// otherwise get index -1.
bool MatchesSelector(const Selector& selector, const Element* element, const MatchState& state) {
  return !selector.parts.empty() && MatchFrom(selector, static_cast<int>(selector.parts.size()) - 1, element, state);
}

// True as soon as one selector matches; an empty list matches nothing.
bool MatchesAny(const std::vector<Selector>& selectors, const Element* element, const MatchState& state) {
  for (const Selector& selector : selectors) {
    if (MatchesSelector(selector, element, state)) return true;
  }
  return false;
}

// Parsed on the first call and kept for the rest of the program, so the reference stays valid.
// ResolveStyles does not add this sheet itself. The caller has to put it in the list, ahead of the
// page's sheets if they are to win ties.
const StyleSheet& DefaultStyleSheet() {
  static const std::unique_ptr<StyleSheet> sheet = ParseStyleSheet(kDefaultSheet);
  return *sheet;
}

// Resolves the whole tree anew from the given sheets and state. The initial style acts as the
// parent of the top elements, so its font size is the base for their em and percentage sizes: at
// scale 1.25 it is 20.
void ResolveStyles(DocumentNode* root, const std::vector<const StyleSheet*>& sheets, const MatchState& state,
                   float scale) {
  ComputedStyle initial;
  initial.fontSize = 16 * scale;
  initial.fontFamily = L"serif";
  initial.display = Display::kBlock;
  for (Node* child : root->Children()) {
    if (Element* element = child->AsElement()) ResolveElement(element, initial, sheets, state, scale);
  }
}

}  // namespace html
