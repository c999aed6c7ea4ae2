// Style sheets of the page subset (page_subset.h): selectors, declarations
// and their parser, and the computed style of an element.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace html {

// Longhand properties; shorthands are expanded by the parser.
enum class Property : uint8_t {
  kDisplay, kColor, kBackgroundColor, kFontSize, kFontWeight, kFontStyle, kFontFamily, kTextDecoration,
  kTextAlign, kWhiteSpace, kLineHeight, kVerticalAlign, kCursor, kVisibility, kListStyleType,
  kMarginTop, kMarginRight, kMarginBottom, kMarginLeft,
  kPaddingTop, kPaddingRight, kPaddingBottom, kPaddingLeft,
  kBorderTopWidth, kBorderRightWidth, kBorderBottomWidth, kBorderLeftWidth,
  kBorderTopStyle, kBorderRightStyle, kBorderBottomStyle, kBorderLeftStyle,
  kBorderTopColor, kBorderRightColor, kBorderBottomColor, kBorderLeftColor,
  kWidth, kHeight, kMinWidth, kMaxWidth, kMinHeight,
  kCount
};

struct Declaration {
  Property property;
  std::wstring value;  // trimmed, without !important
  bool important = false;
};

// The CSS name of a longhand ("background-color") and its script name
// ("backgroundColor").
const wchar_t* PropertyName(Property property);
const wchar_t* PropertyScriptName(Property property);
// A property by CSS name; false for names outside the subset.
bool FindProperty(const std::wstring& name, Property* out);
// The longhands a shorthand or longhand name sets, with their values
// (empty when the name or value is not understood).
std::vector<Declaration> ExpandDeclaration(const std::wstring& name, const std::wstring& value, bool important);

struct Compound {
  std::wstring tag;  // lower case; empty for any
  std::wstring id;
  std::vector<std::wstring> classes;
  bool hover = false;
  bool focus = false;
  bool firstChild = false;
  bool link = false;  // :link, an <a> with an href
};

// Parts from left to right; combinators[i] joins parts[i] and parts[i+1]
// (' ' descendant, '>' child).
struct Selector {
  std::vector<Compound> parts;
  std::vector<wchar_t> combinators;
  uint32_t specificity = 0;  // ids << 16 | classes and pseudo-classes << 8 | tags
};

struct Rule {
  std::vector<Selector> selectors;
  std::vector<Declaration> declarations;
};

struct StyleSheet {
  std::vector<Rule> rules;
};

// Forgiving parsers: what they cannot read is skipped.
std::unique_ptr<StyleSheet> ParseStyleSheet(const std::wstring& text);
std::vector<Declaration> ParseDeclarations(const std::wstring& text);
// A selector list; false when any selector of it is outside the subset.
bool ParseSelectorList(const std::wstring& text, std::vector<Selector>* out);

// Values.
bool ParseColor(const std::wstring& text, COLORREF* colour, bool* transparent);

enum class Display : uint8_t { kInline, kBlock, kInlineBlock, kListItem, kNone };
enum class TextAlign : uint8_t { kLeft, kCenter, kRight };
enum class WhiteSpace : uint8_t { kNormal, kNowrap, kPre };
enum class VerticalAlign : uint8_t { kBaseline, kMiddle, kTop, kBottom };
enum class Cursor : uint8_t { kAuto, kDefault, kPointer, kText };

// A used length: device pixels, a percentage of the containing block's
// width, or auto.
struct Length {
  enum Unit : uint8_t { kAuto, kPx, kPercent } unit = kAuto;
  float value = 0;
  static Length Px(float v) { return {kPx, v}; }
  bool IsAuto() const { return unit == kAuto; }
  // Pixels against `base` (auto gives `automatic`).
  int Resolve(int base, int automatic = 0) const;
};

enum Side { kTop, kRight, kBottom, kLeft };

struct ComputedStyle {
  Display display = Display::kInline;
  COLORREF color = RGB(0, 0, 0);
  bool hasBackground = false;
  COLORREF background = RGB(255, 255, 255);
  float fontSize = 16;  // device pixels
  int fontWeight = 400;
  bool italic = false;
  std::wstring fontFamily;  // the family list as written; resolved when drawn
  bool underline = false;
  bool lineThrough = false;
  TextAlign textAlign = TextAlign::kLeft;
  WhiteSpace whiteSpace = WhiteSpace::kNormal;
  float lineHeight = 0;  // device pixels; 0 for normal
  VerticalAlign verticalAlign = VerticalAlign::kBaseline;
  Cursor cursor = Cursor::kAuto;
  bool visible = true;
  bool listDisc = true;
  Length margin[4];
  Length padding[4];
  float borderWidth[4] = {0, 0, 0, 0};
  bool borderSolid[4] = {false, false, false, false};
  COLORREF borderColor[4] = {0, 0, 0, 0};
  bool borderColorSet[4] = {false, false, false, false};
  Length width, height, minWidth, maxWidth, minHeight;

  // Border width that is drawn (0 for style none).
  int Border(Side side) const;
};

}  // namespace html
