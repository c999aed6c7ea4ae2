// The forgiving parser: markup, as a browser would roughly read it, into
// the serialised tree of the body.
#include <gtest/gtest.h>

#include "html/html_parser.h"
#include "html_test_support.h"

namespace {

// Runs markup through the parser and compares the resulting tree, written back as text, with the
// text expected. BodyOf creates a document and a root, parses into them and serialises the
// children of the body, not the body tag itself; without a body it returns an empty string. The
// tests that need the head, the depth or the text content build the same pair themselves. Each
// time the root is released first, then the document is closed and released.
std::wstring BodyOf(const std::wstring& markup) {
  html::Document* document = html::Document::Create(nullptr, nullptr);
  html::DocumentNode* root = html::DocumentNode::Create(document);
  html::ParseDocument(markup, document, root, nullptr);
  std::wstring out;
  if (html::Element* body = root->Body()) {
    for (html::Node* child : body->Children()) html::SerializeNode(child, out);
  }
  root->Release();
  document->Close();
  document->Release();
  return out;
}

struct ParseCase {
  const wchar_t* markup;
  const wchar_t* body;
};

TEST(Parser, ReadsMarkupAsABrowserRoughlyWould) {
  // The rules shown include these: a new p or a div closes an open p, and a stray end tag is
  // dropped. A tag cut off by the end of the text vanishes, and the first of two equal attributes
  // wins. Numeric references are decoded, so 65 and hexadecimal 42 give AB, while an unknown or
  // unfinished one stays as text with its ampersand escaped.
  const ParseCase cases[] = {
      {L"<div id=a class='x y'><b>bold</b> text</div>", L"<div id=\"a\" class=\"x y\"><b>bold</b> text</div>"},
      {L"<P ID=\"Up\">Case</P>", L"<p id=\"Up\">Case</p>"},
      {L"<input disabled value=\"a&amp;b\">", L"<input disabled=\"\" value=\"a&amp;b\">"},
      {L"a &lt;b&gt; &amp; &quot;c&quot; &#65;&#x42; &nbsp;&copy;", L"a &lt;b&gt; &amp; \"c\" AB &nbsp;\u00A9"},
      {L"&bogus; &amp &#xZZ; &", L"&amp;bogus; &amp;amp &amp;#xZZ; &amp;"},
      {L"<p>one<p>two<div>three</div>", L"<p>one</p><p>two</p><div>three</div>"},
      {L"<ul><li>a<li>b<ul><li>c</ul></ul>", L"<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul>"},
      {L"<div>x</span></b>y</div>", L"<div>xy</div>"},
      {L"<div><span>open", L"<div><span>open</span></div>"},
      {L"a<br>b<hr/>c<img src=x>", L"a<br>b<hr>c<img src=\"x\">"},
      {L"<!-- gone --><p>kept<!-- also gone --></p>", L"<p>kept</p>"},
      {L"1 < 2 and <3", L"1 &lt; 2 and &lt;3"},
      {L"<div title=\"cut", L""},
      {L"<div a=1 a=2>x</div>", L"<div a=\"1\">x</div>"},
      {L"<!DOCTYPE html><html><head><title>T</title></head><body class=b>in</body></html>", L"in"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(BodyOf(c.markup), c.body) << c.markup;
}

TEST(Parser, ScriptAndStyleAreRawText) {
  // The closing div tag inside the string must not end the script, and the operators must come
  // back unescaped.
  EXPECT_EQ(BodyOf(L"<div></div><script>if (a < b && c > d) x = '</div>';</script>"),
            L"<div></div><script>if (a < b && c > d) x = '</div>';</script>");
  EXPECT_EQ(BodyOf(L"<p><style>p > b { color: red }</style></p>"), L"<p><style>p > b { color: red }</style></p>");
  // A script left open runs to the end of the text.
  EXPECT_EQ(BodyOf(L"<p></p><script>var a = '<b>';"), L"<p></p><script>var a = '<b>';</script>");
}

TEST(Parser, HeadAndBodyAreMadeWhenMissing) {
  html::Document* document = html::Document::Create(nullptr, nullptr);
  html::DocumentNode* root = html::DocumentNode::Create(document);
  // There are no html, head or body tags here: the title and the link must land in the head, and
  // the first text must open the body. Unlike a script, the title has its entity decoded and then
  // escaped again on output.
  html::ParseDocument(L"<title>The &amp; title</title><link rel=stylesheet href=a.css>Text", document, root, nullptr);
  ASSERT_NE(root->DocumentElement(), nullptr);
  ASSERT_NE(root->Head(), nullptr);
  ASSERT_NE(root->Body(), nullptr);
  std::wstring head;
  for (html::Node* child : root->Head()->Children()) html::SerializeNode(child, head);
  EXPECT_EQ(head, L"<title>The &amp; title</title><link rel=\"stylesheet\" href=\"a.css\">");
  EXPECT_EQ(root->Body()->TextContent(), L"Text");
  root->Release();
  document->Close();
  document->Release();
}

TEST(Parser, DeepMarkupIsAttachedAtTheDeepestLevel) {
  std::wstring markup;
  for (int i = 0; i < 1000; ++i) markup += L"<div>";
  markup += L"deep";
  html::Document* document = html::Document::Create(nullptr, nullptr);
  html::DocumentNode* root = html::DocumentNode::Create(document);
  html::ParseDocument(markup, document, root, nullptr);
  int depth = 0;
  html::Node* node = root;
  // Follows the last child down to a leaf. The count is of steps below the root, so the root
  // itself is not counted.
  while (!node->Children().empty()) {
    html::Node* last = node->Children().back();
    node = last;
    ++depth;
  }
  EXPECT_LE(depth, html::kMaxDepth + 1);
  // Nesting past the limit may flatten the tree but must not lose the text.
  EXPECT_EQ(root->Body()->TextContent(), L"deep");
  root->Release();
  document->Close();
  document->Release();
}

TEST(Parser, EntitiesOutsideTheRangeBecomeTheReplacementCharacter) {
  // Zero, a value past 10FFFF and a lone surrogate each become FFFD. 1F600 is valid and becomes a
  // pair: less 10000 it is F600, whose upper ten bits 3D give D83D and whose lower ten bits 200
  // give DE00.
  EXPECT_EQ(html::DecodeEntities(L"&#0;&#x110000;&#xD800;&#x1F600;"),
            std::wstring(L"\uFFFD\uFFFD\uFFFD") + L"\xD83D\xDE00");
}

}  // namespace
