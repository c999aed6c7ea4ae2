// Fuzz runs of the page document's parsers: HTML (bytes as a page is read
// from its resource) and CSS. tools/fuzz.sh runs them longer.
#include <gtest/gtest.h>

#include <string>

#include "fuzz_run.h"
#include "html/css.h"
#include "html/document.h"
#include "html/html_parser.h"
#include "html/node.h"
#include "html/text.h"

namespace {

// Feeds mutated input to the HTML and CSS parsers and checks rules that must hold for whatever
// text comes in. The callback given to fuzz::Run turns the bytes into text, parses it and returns
// a description of the first problem, or an empty string when there is none. The HTML run checks
// the depth of the tree and parses its own output again; the CSS run checks declarations and
// selectors. Depth counts nodes, so a leaf has depth 1.
size_t Depth(const html::Node* node) {
  size_t deepest = 0;
  for (const html::Node* child : node->Children()) {
    const size_t depth = Depth(child);
    if (depth > deepest) deepest = depth;
  }
  return deepest + 1;
}

TEST(Fuzz, Html) {
  // One document serves every input, while each input gets a root of its own that is released
  // before the callback returns.
  html::Document* document = html::Document::Create(nullptr, nullptr);
  ASSERT_NE(document, nullptr);
  fuzz::Options options;
  options.name = "html";
  // The seeds cover a whole page, text with a byte order mark and UTF-8 sequences of several
  // lengths, and markup with stray, repeated and unclosed parts.
  options.corpus = {
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>T &amp; t</title>"
      "<link rel=stylesheet href=\"a.css\"><style>p > b { color: red }</style></head>"
      "<body class=b><div id=a class='x y'><b>bold</b> text<br><img src=x alt=\"\"></div>"
      "<ul><li>a<li>b<ul><li>c</ul></ul><p>one<p>two &lt;&#65;&#x42;&nbsp;&copy;</p>"
      "<table><tr><td>1<td>2</table><a href=\"#top\" onclick=\"go(1)\">link</a>"
      "<input type=checkbox checked><select><option>x</select><!-- note -->"
      "<script>if (a < b && c > d) x = '</div>';</script></body></html>",
      "\xEF\xBB\xBF<p title=\"caf\xC3\xA9 \xE2\x82\xAC\">\xE6\x97\xA5\xF0\x9F\x98\x80</p><div><span>open",
      "<div a=1 a=2>x</span></b>y</div><!-- unclosed"};
  // Many entries are halves of a construct, so that mutation leaves tags, comments and references
  // open. The last two are a lone lead byte and a byte that UTF-8 does not use.
  options.dictionary = {"<",      ">",      "</",     "/>",       "<!--",     "-->",   "<!DOCTYPE", "<div",
                        "</div>", "<p",     "<li",    "<ul",      "<table",   "<tr",   "<td",       "<script>",
                        "</script>", "<style>", "</style>", "<title>", "<html>", "<body>", "<head>", "=\"",
                        "'",      "&",      "&#",     "&#x",      "&amp;",    "&nbsp", ";",         "\xC3",
                        "\xFF"};
  options.inputs = 2000;
  options.maxSize = 8192;
  const fuzz::Result result = fuzz::Run(options, [&](const std::string& input) -> std::string {
    const std::wstring markup = html::Utf8ToText(input.data(), input.size());
    html::DocumentNode* root = html::DocumentNode::Create(document);
    html::ParseDocument(markup, document, root, nullptr);
    std::string problem;
    // The document, html, head and body above the deepest level.
    if (Depth(root) > static_cast<size_t>(html::kMaxDepth) + 4) problem = "the tree is deeper than the limit";
    std::wstring out;
    html::SerializeNode(root, out);
    // The serialised tree goes back in as a fragment of its own body. Nothing is compared
    // afterwards, so this step is there for crashes and hangs; the depth was measured before it.
    if (html::Element* body = root->Body()) html::ParseFragment(out, document, body);
    root->Release();
    return problem;
  });
  document->Close();
  document->Release();
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

// Returns the first problem found, or an empty string if the list is in order; an empty list
// passes.
std::string CheckDeclarations(const std::vector<html::Declaration>& declarations) {
  for (const html::Declaration& d : declarations) {
    if (d.property >= html::Property::kCount) return "a property outside the list";
    // An empty value is allowed, and it has to be ruled out first because front and back are
    // undefined on an empty string.
    if (!d.value.empty() && (html::IsSpace(d.value.front()) || html::IsSpace(d.value.back()))) {
      return "a value with blanks around it";
    }
  }
  return std::string();
}

std::string CheckSelector(const html::Selector& selector) {
  // A combinator stands between two neighbouring parts, so "ul li a" has three parts and two
  // combinators. A selector without parts is a problem as well.
  if (selector.parts.empty() || selector.combinators.size() + 1 != selector.parts.size()) {
    return "a selector whose combinators do not join its parts";
  }
  return std::string();
}

TEST(Fuzz, Css) {
  fuzz::Options options;
  options.name = "css";
  options.corpus = {
      "body { margin: 0; font: bold 12px/1.5 \"Segoe UI\", Arial; color: #333 }\n"
      "div#a.x.y > p:first-child, a:link:hover { background-color: rgb(10, 20, 30) !important }\n"
      "/* note */ .b { border: 1px solid red; padding: 1px 2px 3px; width: 50%; display: inline-block }",
      "ul li { list-style-type: none; white-space: nowrap } @media print { p { color: red } } "
      "td { vertical-align: middle; text-align: center; cursor: pointer; border-top: 2px dashed #fff }",
      "color: transparent; margin: auto -1px; font-size: 1.5em; line-height: normal; max-width: 100px"};
  options.dictionary = {"{", "}", ";", ":", ",", ">", "#", ".", "*", "/*", "*/", "\"", "'", "\\", "!important",
                        "@media", ":hover", ":first-child", "rgb(", ")", "%", "px", "em", "-", "margin",
                        "border", "font", "color", "background", "#fff", "#123456", "transparent"};
  // The CSS run takes ten times as many inputs as the HTML run, each at most half as long.
  options.inputs = 20000;
  options.maxSize = 4096;
  // The same text goes to four entry points in turn: a style sheet, a bare declaration list, a
  // selector list and a colour. Most inputs suit one of them at best, and the others must still
  // cope.
  const fuzz::Result result = fuzz::Run(options, [](const std::string& input) -> std::string {
    const std::wstring text = html::Utf8ToText(input.data(), input.size());
    std::unique_ptr<html::StyleSheet> sheet = html::ParseStyleSheet(text);
    if (!sheet) return "no style sheet";
    for (const html::Rule& rule : sheet->rules) {
      std::string problem = CheckDeclarations(rule.declarations);
      for (const html::Selector& selector : rule.selectors) {
        // A selector is checked only while no problem is known, so the first message found is the
        // one returned.
        if (problem.empty()) problem = CheckSelector(selector);
      }
      if (!problem.empty()) return problem;
    }
    std::string problem = CheckDeclarations(html::ParseDeclarations(text));
    if (!problem.empty()) return problem;
    std::vector<html::Selector> selectors;
    // The selectors are looked at only when the parser accepts the list.
    if (html::ParseSelectorList(text, &selectors)) {
      for (const html::Selector& selector : selectors) {
        problem = CheckSelector(selector);
        if (!problem.empty()) return problem;
      }
    }
    COLORREF colour = 0;
    bool transparent = false;
    // Neither the result nor the two outputs are checked, since arbitrary text need not be a
    // colour; the call just has to return.
    html::ParseColor(text, &colour, &transparent);
    return std::string();
  });
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

// Found by the CSS run: a slash inside a quoted size split it into parts
// that kept the blanks inside the quotes.
TEST(CssFound, FontPartsAreTrimmed) {
  for (const html::Declaration& d : html::ExpandDeclaration(L"font", L"bold \"12px / 1.5\" Arial", false)) {
    // Trimming leaves a value unchanged exactly when it has no blanks at its ends. The property's
    // number tells which part of the font failed.
    EXPECT_EQ(d.value, html::Trim(d.value)) << static_cast<int>(d.property);
  }
}

}  // namespace
