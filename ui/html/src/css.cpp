/*
 * Turns CSS text into rules, selectors and longhand declarations, and colour text into COLORREF
 * values. ParseStyleSheet strips comments, cuts the text into prelude and block, and hands these
 * to ParseSelectorList and ParseDeclarations; the latter sends each name and value through
 * ExpandDeclaration, which splits shorthands into longhands. SplitTopLevel does the cutting at
 * nearly every level, so quotes and parentheses are respected in the same way throughout. Input
 * that is not understood is dropped by the declaration or the rule, and parsing goes on behind it.
 * Values stay text here, apart from colours that ParseColor is asked to read.
 */
#include "html/css.h"

#include "html/text.h"

namespace html {

namespace {

struct PropertyNames {
  Property property;
  const wchar_t* css;
  const wchar_t* script;
};

// PropertyName and PropertyScriptName index this table by the enum value, so the rows must stand
// in the order of Property. The sides of a box property must also stay together as top, right,
// bottom, left, because AddSides and AddBorder reach them by adding 0 to 3 to the first.
const PropertyNames kProperties[] = {
    {Property::kDisplay, L"display", L"display"},
    {Property::kColor, L"color", L"color"},
    {Property::kBackgroundColor, L"background-color", L"backgroundColor"},
    {Property::kFontSize, L"font-size", L"fontSize"},
    {Property::kFontWeight, L"font-weight", L"fontWeight"},
    {Property::kFontStyle, L"font-style", L"fontStyle"},
    {Property::kFontFamily, L"font-family", L"fontFamily"},
    {Property::kTextDecoration, L"text-decoration", L"textDecoration"},
    {Property::kTextAlign, L"text-align", L"textAlign"},
    {Property::kWhiteSpace, L"white-space", L"whiteSpace"},
    {Property::kLineHeight, L"line-height", L"lineHeight"},
    {Property::kVerticalAlign, L"vertical-align", L"verticalAlign"},
    {Property::kCursor, L"cursor", L"cursor"},
    {Property::kVisibility, L"visibility", L"visibility"},
    {Property::kListStyleType, L"list-style-type", L"listStyleType"},
    {Property::kMarginTop, L"margin-top", L"marginTop"},
    {Property::kMarginRight, L"margin-right", L"marginRight"},
    {Property::kMarginBottom, L"margin-bottom", L"marginBottom"},
    {Property::kMarginLeft, L"margin-left", L"marginLeft"},
    {Property::kPaddingTop, L"padding-top", L"paddingTop"},
    {Property::kPaddingRight, L"padding-right", L"paddingRight"},
    {Property::kPaddingBottom, L"padding-bottom", L"paddingBottom"},
    {Property::kPaddingLeft, L"padding-left", L"paddingLeft"},
    {Property::kBorderTopWidth, L"border-top-width", L"borderTopWidth"},
    {Property::kBorderRightWidth, L"border-right-width", L"borderRightWidth"},
    {Property::kBorderBottomWidth, L"border-bottom-width", L"borderBottomWidth"},
    {Property::kBorderLeftWidth, L"border-left-width", L"borderLeftWidth"},
    {Property::kBorderTopStyle, L"border-top-style", L"borderTopStyle"},
    {Property::kBorderRightStyle, L"border-right-style", L"borderRightStyle"},
    {Property::kBorderBottomStyle, L"border-bottom-style", L"borderBottomStyle"},
    {Property::kBorderLeftStyle, L"border-left-style", L"borderLeftStyle"},
    {Property::kBorderTopColor, L"border-top-color", L"borderTopColor"},
    {Property::kBorderRightColor, L"border-right-color", L"borderRightColor"},
    {Property::kBorderBottomColor, L"border-bottom-color", L"borderBottomColor"},
    {Property::kBorderLeftColor, L"border-left-color", L"borderLeftColor"},
    {Property::kWidth, L"width", L"width"},
    {Property::kHeight, L"height", L"height"},
    {Property::kMinWidth, L"min-width", L"minWidth"},
    {Property::kMaxWidth, L"max-width", L"maxWidth"},
    {Property::kMinHeight, L"min-height", L"minHeight"},
};
// Checks the number of rows, not their order: two swapped rows still compile and give wrong names.
static_assert(sizeof(kProperties) / sizeof(kProperties[0]) == static_cast<size_t>(Property::kCount),
              "one name per property");

struct NamedColour {
  const wchar_t* name;
  COLORREF colour;
};

// Names are in lower case because ParseColor folds its input and then compares with ==.
const NamedColour kColours[] = {
    {L"black", RGB(0, 0, 0)},          {L"silver", RGB(192, 192, 192)},   {L"gray", RGB(128, 128, 128)},
    {L"grey", RGB(128, 128, 128)},     {L"white", RGB(255, 255, 255)},    {L"maroon", RGB(128, 0, 0)},
    {L"red", RGB(255, 0, 0)},          {L"purple", RGB(128, 0, 128)},     {L"fuchsia", RGB(255, 0, 255)},
    {L"green", RGB(0, 128, 0)},        {L"lime", RGB(0, 255, 0)},         {L"olive", RGB(128, 128, 0)},
    {L"yellow", RGB(255, 255, 0)},     {L"navy", RGB(0, 0, 128)},         {L"blue", RGB(0, 0, 255)},
    {L"teal", RGB(0, 128, 128)},       {L"aqua", RGB(0, 255, 255)},       {L"orange", RGB(255, 165, 0)},
    {L"darkgray", RGB(169, 169, 169)}, {L"lightgray", RGB(211, 211, 211)}, {L"whitesmoke", RGB(245, 245, 245)},
};

int HexDigit(wchar_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits at top-level separators (outside parentheses and quotes).
std::vector<std::wstring> SplitTopLevel(const std::wstring& text, wchar_t separator) {
  // A quote is closed only by the same character, so an apostrophe inside double quotes is plain
  // text. Quotes and parentheses stay in the parts. With ' ' as separator, white space of any kind
  // splits and empty parts are dropped; with other separators they are kept, so "a,,b" gives three
  // parts and an empty text gives one empty part.
  std::vector<std::wstring> parts;
  std::wstring current;
  int depth = 0;
  wchar_t quote = 0;
  for (wchar_t c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // An unmatched ")" must not take the depth below zero, or later separators would no longer
      // count as top level.
      if (depth) --depth;
    } else if (depth == 0 && (separator == ' ' ? IsSpace(c) : c == separator)) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  parts.push_back(current);
  if (separator == ' ') {
    std::vector<std::wstring> words;
    for (const std::wstring& part : parts) {
      if (!part.empty()) words.push_back(part);
    }
    return words;
  }
  return parts;
}

bool IsBorderStyle(const std::wstring& word) {
  static const wchar_t* const kStyles[] = {L"none",   L"hidden", L"solid", L"dotted", L"dashed",
                                           L"double", L"groove", L"ridge", L"inset",  L"outset"};
  for (const wchar_t* style : kStyles) {
    if (EqualsIgnoreCase(word, style)) return true;
  }
  return false;
}

// A number at the front is enough, whatever unit follows: "2px" and "0" both pass.
bool IsBorderWidth(const std::wstring& word) {
  if (EqualsIgnoreCase(word, L"thin") || EqualsIgnoreCase(word, L"medium") || EqualsIgnoreCase(word, L"thick")) {
    return true;
  }
  size_t used = 0;
  ParseNumber(word, &used);
  return used > 0;
}

bool IsColour(const std::wstring& word) {
  COLORREF colour;
  bool transparent;
  return ParseColor(word, &colour, &transparent);
}

// Missing sides are copied from those given: right from top, bottom from top, left from right.
// "1px 2px" gives 1px, 2px, 1px, 2px, and "1px 2px 3px" gives 1px, 2px, 3px, 2px. More than four
// values drop the whole declaration.
void AddSides(std::vector<Declaration>& out, Property first, const std::wstring& value, bool important) {
  std::vector<std::wstring> v = SplitTopLevel(value, ' ');
  if (v.empty() || v.size() > 4) return;
  std::wstring top = v[0], right = v.size() > 1 ? v[1] : top, bottom = v.size() > 2 ? v[2] : top,
               left = v.size() > 3 ? v[3] : right;
  int base = static_cast<int>(first);
  out.push_back({static_cast<Property>(base), top, important});
  out.push_back({static_cast<Property>(base + 1), right, important});
  out.push_back({static_cast<Property>(base + 2), bottom, important});
  out.push_back({static_cast<Property>(base + 3), left, important});
}

// "border" and "border-<side>": width, style and colour in any order.
void AddBorder(std::vector<Declaration>& out, int side, const std::wstring& value, bool important) {
  // Parts left out still get a declaration with these values, so "border: solid" also resets width
  // and colour set by an earlier rule.
  std::wstring width = L"medium", style = L"none", colour = L"currentcolor";
  for (const std::wstring& word : SplitTopLevel(value, ' ')) {
    if (IsBorderStyle(word)) {
      style = word;
    } else if (IsBorderWidth(word)) {
      width = word;
    } else if (IsColour(word)) {
      colour = word;
    } else {
      // Nothing has been added to `out` yet, so one unknown word drops the shorthand as a whole
      // and not half of it.
      return;
    }
  }
  // A `side` of -1 means all four; 0 to 3 pick top, right, bottom or left.
  for (int s = 0; s < 4; ++s) {
    if (side >= 0 && s != side) continue;
    out.push_back({static_cast<Property>(static_cast<int>(Property::kBorderTopWidth) + s), width, important});
    out.push_back({static_cast<Property>(static_cast<int>(Property::kBorderTopStyle) + s), style, important});
    out.push_back({static_cast<Property>(static_cast<int>(Property::kBorderTopColor) + s), colour, important});
  }
}

// Reads optional style and weight words, then the size with an optional "/line-height", then the
// family. "bold 12px/1.5 Arial, serif" gives weight bold, size 12px, line height 1.5 and family
// "Arial, serif"; the style, not given, becomes normal.
void AddFont(std::vector<Declaration>& out, const std::wstring& value, bool important) {
  std::vector<std::wstring> words = SplitTopLevel(value, ' ');
  size_t i = 0;
  std::wstring style = L"normal", weight = L"normal";
  for (; i < words.size(); ++i) {
    const std::wstring& w = words[i];
    if (EqualsIgnoreCase(w, L"italic") || EqualsIgnoreCase(w, L"oblique")) {
      style = w;
    } else if (EqualsIgnoreCase(w, L"bold") || EqualsIgnoreCase(w, L"bolder") || EqualsIgnoreCase(w, L"lighter") ||
               (w.size() == 3 && w[0] >= '1' && w[0] <= '9' && w[1] == '0' && w[2] == '0')) {
      weight = w;
    } else if (EqualsIgnoreCase(w, L"normal")) {
    } else {
      // The first word that is neither style nor weight is taken as the size.
      break;
    }
  }
  // Size and family are both required; without either one nothing is added and earlier font
  // settings stay in force.
  if (i >= words.size()) return;
  std::wstring size = words[i++], lineHeight;
  size_t slash = size.find(L'/');
  if (slash != std::wstring::npos) {
    lineHeight = Trim(size.substr(slash + 1));
    size = Trim(size.substr(0, slash));
  }
  std::wstring family;
  for (; i < words.size(); ++i) family += (family.empty() ? L"" : L" ") + words[i];
  if (family.empty()) return;
  out.push_back({Property::kFontStyle, style, important});
  out.push_back({Property::kFontWeight, weight, important});
  out.push_back({Property::kFontSize, size, important});
  out.push_back({Property::kLineHeight, lineHeight.empty() ? L"normal" : lineHeight, important});
  out.push_back({Property::kFontFamily, family, important});
}

std::wstring StripComments(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find(L"*/", i + 2);
      if (end == std::wstring::npos) break;
      // Stands on the closing slash; the loop's ++i then steps past it.
      i = end + 1;
      out += L' ';
      continue;
    }
    out += text[i];
  }
  return out;
}

bool IsNameChar(wchar_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c > 0x7F;
}

// Reads one part of a selector without combinators, such as "div.note#top". Specificity is packed
// into one number: a tag adds 1, a class or pseudo-class 256, an id 65536, so the example adds 1 +
// 256 + 65536 = 65793. "*" adds nothing. On failure `out` may be half filled and must be thrown
// away.
bool ParseCompound(const std::wstring& text, Compound* out, uint32_t* specificity) {
  size_t i = 0;
  if (i < text.size() && text[i] == '*') {
    ++i;
  } else if (i < text.size() && IsNameChar(text[i])) {
    while (i < text.size() && IsNameChar(text[i])) out->tag += AsciiLower(text[i++]);
    *specificity += 1;
  }
  while (i < text.size()) {
    wchar_t kind = text[i++];
    std::wstring name;
    while (i < text.size() && IsNameChar(text[i])) name += text[i++];
    // A marker needs a name behind it. This also refuses "p::before", as the first colon is
    // followed by another colon and not by a name.
    if (name.empty()) return false;
    if (kind == '#') {
      out->id = name;
      *specificity += 1 << 16;
    } else if (kind == '.') {
      out->classes.push_back(name);
      *specificity += 1 << 8;
    } else if (kind == ':') {
      std::wstring lower = ToLower(name);
      if (lower == L"hover") {
        out->hover = true;
      } else if (lower == L"focus") {
        out->focus = true;
      } else if (lower == L"first-child") {
        out->firstChild = true;
      } else if (lower == L"link") {
        out->link = true;
      } else {
        // An unknown pseudo-class must fail: ignoring it would make "a:visited" match as plain
        // "a".
        return false;
      }
      *specificity += 1 << 8;
    } else {
      return false;
    }
  }
  return true;
}

// Splits a selector into compounds and the combinators between them: combinators[i] stands between
// parts[i] and parts[i + 1]. "ul>li a" gives the parts ul, li, a and the combinators '>' and ' '.
// The specificity of the compounds is added up in `out`.
bool ParseSelector(const std::wstring& text, Selector* out) {
  std::wstring spaced;
  for (wchar_t c : text) {
    if (c == '>') {
      // The added spaces make ">" a word of its own even when it is written without any, as in
      // "ul>li".
      spaced += L" > ";
    } else {
      spaced += c;
    }
  }
  std::vector<std::wstring> words = SplitTopLevel(spaced, ' ');
  if (words.empty()) return false;
  wchar_t pending = 0;
  for (const std::wstring& word : words) {
    if (word == L">") {
      // A ">" needs a compound before it, and two in a row have none between them.
      if (out->parts.empty() || pending) return false;
      pending = '>';
      continue;
    }
    Compound compound;
    if (!ParseCompound(word, &compound, &out->specificity)) return false;
    if (!out->parts.empty()) out->combinators.push_back(pending ? pending : L' ');
    out->parts.push_back(compound);
    pending = 0;
  }
  // A ">" still pending here has nothing on its right side.
  return !pending && !out->parts.empty();
}

}  // namespace

int Length::Resolve(int base, int automatic) const {
  switch (unit) {
    case kAuto:
      return automatic;
    case kPx:
      return static_cast<int>(value + (value >= 0 ? 0.5f : -0.5f));
    case kPercent:
      return static_cast<int>(base * value / 100.0f);
  }
  return automatic;
}

// The width counts only while borderSolid is set for that side, so layout code calling this
// reserves no room for a border that has a width alone.
int ComputedStyle::Border(Side side) const {
  return borderSolid[side] ? static_cast<int>(borderWidth[side] + 0.5f) : 0;
}

// Indexes without a check, so kCount must not be passed.
const wchar_t* PropertyName(Property property) { return kProperties[static_cast<int>(property)].css; }

const wchar_t* PropertyScriptName(Property property) { return kProperties[static_cast<int>(property)].script; }

// Finds CSS names only, not the script spelling such as backgroundColor. `out` is left unset when
// nothing matches.
bool FindProperty(const std::wstring& name, Property* out) {
  for (const PropertyNames& entry : kProperties) {
    if (EqualsIgnoreCase(name, entry.css)) {
      *out = entry.property;
      return true;
    }
  }
  return false;
}

// Gives the longhand declarations for one name and value: one for a known longhand, several for
// most shorthands, none for an empty value or an unknown name. A longhand value is passed on
// unchecked, as text.
std::vector<Declaration> ExpandDeclaration(const std::wstring& rawName, const std::wstring& rawValue,
                                           bool important) {
  std::vector<Declaration> out;
  std::wstring name = ToLower(Trim(rawName)), value = Trim(rawValue);
  if (value.empty()) return out;
  if (name == L"margin") {
    AddSides(out, Property::kMarginTop, value, important);
  } else if (name == L"padding") {
    AddSides(out, Property::kPaddingTop, value, important);
  } else if (name == L"border-width") {
    AddSides(out, Property::kBorderTopWidth, value, important);
  } else if (name == L"border-style") {
    AddSides(out, Property::kBorderTopStyle, value, important);
  } else if (name == L"border-color") {
    AddSides(out, Property::kBorderTopColor, value, important);
  } else if (name == L"border") {
    AddBorder(out, -1, value, important);
  } else if (name == L"border-top" || name == L"border-right" || name == L"border-bottom" || name == L"border-left") {
    int side = name == L"border-top" ? 0 : name == L"border-right" ? 1 : name == L"border-bottom" ? 2 : 3;
    AddBorder(out, side, value, important);
  } else if (name == L"background") {
    // Only the colour of the shorthand is kept; words such as a url() are skipped and the last
    // colour wins. Without a colour the declaration still sets transparent, which resets an
    // earlier background.
    std::wstring colour = L"transparent";
    for (const std::wstring& word : SplitTopLevel(value, ' ')) {
      if (IsColour(word)) colour = word;
    }
    out.push_back({Property::kBackgroundColor, colour, important});
  } else if (name == L"font") {
    AddFont(out, value, important);
  } else if (name == L"list-style") {
    for (const std::wstring& word : SplitTopLevel(value, ' ')) {
      if (EqualsIgnoreCase(word, L"none") || EqualsIgnoreCase(word, L"disc")) {
        out.push_back({Property::kListStyleType, word, important});
      }
    }
  } else {
    Property property;
    if (FindProperty(name, &property)) out.push_back({property, value, important});
  }
  return out;
}

// Splitting outside quotes and parentheses keeps a value such as url(a;b) in one piece. Items
// without a colon are skipped, which covers the empty item behind a final ";".
std::vector<Declaration> ParseDeclarations(const std::wstring& text) {
  std::vector<Declaration> out;
  for (const std::wstring& item : SplitTopLevel(StripComments(text), ';')) {
    // The first colon ends the name; later ones, as in a url() value, belong to the value.
    size_t colon = item.find(L':');
    if (colon == std::wstring::npos) continue;
    std::wstring name = item.substr(0, colon), value = Trim(item.substr(colon + 1));
    bool important = false;
    // Searched from the end and trimmed, so "red ! important" is accepted too. With other text
    // behind the "!" the value stays as it is.
    size_t bang = value.rfind(L'!');
    if (bang != std::wstring::npos && EqualsIgnoreCase(Trim(value.substr(bang + 1)), L"important")) {
      important = true;
      value = Trim(value.substr(0, bang));
    }
    for (const Declaration& d : ExpandDeclaration(name, value, important)) out.push_back(d);
  }
  return out;
}

// One bad item fails the list and empties `out`, so "h1, p::before" gives no selectors at all. An
// empty item, as behind a trailing comma, is bad too.
bool ParseSelectorList(const std::wstring& text, std::vector<Selector>* out) {
  out->clear();
  for (const std::wstring& item : SplitTopLevel(text, ',')) {
    Selector selector;
    if (!ParseSelector(Trim(item), &selector)) {
      out->clear();
      return false;
    }
    out->push_back(selector);
  }
  return !out->empty();
}

// Never returns null: text without usable rules gives an empty sheet. Rules keep the order of the
// source.
std::unique_ptr<StyleSheet> ParseStyleSheet(const std::wstring& source) {
  std::unique_ptr<StyleSheet> sheet(new StyleSheet());
  std::wstring text = StripComments(source);
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(L'{', i);
    if (open == std::wstring::npos) break;
    std::wstring prelude = Trim(text.substr(i, open - i));
    // The block ends at its matching brace (nested blocks of at-rules are skipped whole).
    size_t close = open + 1;
    int depth = 1;
    for (; close < text.size() && depth; ++close) {
      if (text[close] == '{') ++depth;
      if (text[close] == '}') --depth;
    }
    // `close` is one past the closing brace, so for "a{b}" open is 1, close is 4 and the body has
    // 4 - 1 - 2 = 1 character. If the text ends right after "{", the unsigned subtraction wraps to
    // a huge number, and the comparison turns that into 0.
    std::wstring body = text.substr(open + 1, close - open - 2 < text.size() ? close - open - 2 : 0);
    i = close;
    // A stray ";" (after an at-rule without a block) separates statements.
    size_t semicolon = prelude.rfind(L';');
    if (semicolon != std::wstring::npos) prelude = Trim(prelude.substr(semicolon + 1));
    // The block of an at-rule goes with its prelude, so rules nested in an "@media" block are not
    // applied.
    if (prelude.empty() || prelude[0] == '@') continue;
    Rule rule;
    if (!ParseSelectorList(prelude, &rule.selectors)) continue;
    rule.declarations = ParseDeclarations(body);
    if (!rule.declarations.empty()) sheet->rules.push_back(std::move(rule));
  }
  return sheet;
}

// Accepts "transparent", #rgb, #rrggbb, rgb() and the names in kColours, in any letter case. On
// false `colour` has not been written.
bool ParseColor(const std::wstring& raw, COLORREF* colour, bool* transparent) {
  std::wstring text = ToLower(Trim(raw));
  *transparent = false;
  if (text == L"transparent") {
    *transparent = true;
    *colour = 0;
    return true;
  }
  if (!text.empty() && text[0] == '#') {
    int d[6];
    size_t n = text.size() - 1;
    // Tested before the loop, which would otherwise write past the six entries of `d`.
    if (n != 3 && n != 6) return false;
    for (size_t i = 0; i < n; ++i) {
      d[i] = HexDigit(text[i + 1]);
      if (d[i] < 0) return false;
    }
    if (n == 3) {
      *colour = RGB(d[0] * 17, d[1] * 17, d[2] * 17);
    } else {
      *colour = RGB(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
    }
    return true;
  }
  // An empty text fails the compare, so back() is not reached. The closing parenthesis makes the
  // text at least five characters long, which keeps size() - 5 from wrapping.
  if (text.compare(0, 4, L"rgb(") == 0 && text.back() == ')') {
    std::vector<std::wstring> parts = SplitTopLevel(text.substr(4, text.size() - 5), ',');
    if (parts.size() != 3) return false;
    int c[3];
    for (int i = 0; i < 3; ++i) {
      std::wstring p = Trim(parts[static_cast<size_t>(i)]);
      size_t used = 0;
      double v = ParseNumber(p, &used);
      if (!used) return false;
      // A percentage is scaled to 0..255 before clamping and rounding: 50% gives 127.5 and then
      // 128, while 120% ends at 255.
      if (used < p.size() && p[used] == '%') v = v * 255.0 / 100.0;
      c[i] = v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5);
    }
    *colour = RGB(c[0], c[1], c[2]);
    return true;
  }
  for (const NamedColour& named : kColours) {
    if (text == named.name) {
      *colour = named.colour;
      return true;
    }
  }
  return false;
}

}  // namespace html
