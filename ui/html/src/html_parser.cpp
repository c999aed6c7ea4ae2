/*
 * Turns HTML markup into nodes of a document. Parse pulls tokens from a Tokenizer one at a time
 * and hands each to a TreeBuilder, which keeps a stack of open elements and appends new nodes to
 * the top one. Missing end tags are supplied by rules for paragraphs, list items, table parts and
 * options. For whole documents an observer hears of certain finished elements and can stop the
 * parse by returning false; fragments have no observer.
 */
#include "html/html_parser.h"

#include <utility>
#include <vector>

#include "html/node.h"
#include "html/text.h"

namespace html {

namespace {

// One token is reused for the whole parse and not fully reset between tokens, so read only the
// fields that belong to its kind.
struct Token {
  enum Kind { kText, kStart, kEnd } kind;
  std::wstring name;  // tag, lower case
  std::wstring text;  // text, raw text of script and style
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  bool selfClosing = false;
};

bool IsTagStart(wchar_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsRawText(const std::wstring& tag) { return tag == L"script" || tag == L"style"; }

// Keeps a reference to the markup, which must outlive it. A non-empty m_rawEnd means the last
// start tag was a script, style or title, and the next call reads raw text.
class Tokenizer {
 public:
  explicit Tokenizer(const std::wstring& text) : m_text(text) {}

  bool Next(Token* token) {
    if (!m_rawEnd.empty()) return RawText(token);
    while (m_at < m_text.size()) {
      if (m_text[m_at] != '<') return Text(token);
      if (m_at + 1 < m_text.size() && IsTagStart(m_text[m_at + 1])) {
        if (StartTag(token)) return true;
        // StartTag fails only with the position at the end of the text, so this ends the loop.
        continue;
      }
      if (m_text.compare(m_at, 2, L"</") == 0 && m_at + 2 < m_text.size() && IsTagStart(m_text[m_at + 2])) {
        EndTag(token);
        return true;
      }
      if (m_text.compare(m_at, 4, L"<!--") == 0) {
        size_t end = m_text.find(L"-->", m_at + 4);
        // An unclosed comment swallows the rest of the text.
        m_at = end == std::wstring::npos ? m_text.size() : end + 3;
        continue;
      }
      // Doctypes, processing instructions and a "</" without a letter after it are skipped up to
      // the next '>'.
      if (m_text.compare(m_at, 2, L"<!") == 0 || m_text.compare(m_at, 2, L"<?") == 0 ||
          m_text.compare(m_at, 2, L"</") == 0) {
        size_t end = m_text.find(L'>', m_at);
        m_at = end == std::wstring::npos ? m_text.size() : end + 1;
        continue;
      }
      // A lone '<' is text.
      return Text(token);
    }
    return false;
  }

 private:
  bool Text(Token* token) {
    size_t start = m_at;
    // Searching from the next character lets a token start with a lone '<' and still advance. "a <
    // b" gives the two tokens "a " and "< b".
    size_t end = m_text.find(L'<', m_at + 1);
    if (m_text[m_at] != '<') end = m_text.find(L'<', m_at);
    if (end == std::wstring::npos) end = m_text.size();
    m_at = end;
    token->kind = Token::kText;
    token->text = DecodeEntities(m_text.substr(start, end - start));
    return true;
  }

  std::wstring Name() {
    std::wstring name;
    while (m_at < m_text.size()) {
      wchar_t c = m_text[m_at];
      if (IsSpace(c) || c == '/' || c == '>') break;
      name += AsciiLower(c);
      ++m_at;
    }
    return name;
  }

  void SkipSpaces() {
    while (m_at < m_text.size() && IsSpace(m_text[m_at])) ++m_at;
  }

  // False when the tag is cut off by the end of the text (it is dropped).
  bool StartTag(Token* token) {
    size_t begin = m_at;
    ++m_at;
    token->kind = Token::kStart;
    token->name = Name();
    token->attributes.clear();
    token->selfClosing = false;
    token->text.clear();
    while (true) {
      SkipSpaces();
      if (m_at >= m_text.size()) {
        m_at = m_text.size();
        return false;
      }
      wchar_t c = m_text[m_at];
      if (c == '>') {
        ++m_at;
        break;
      }
      if (c == '/') {
        ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '>') {
          token->selfClosing = true;
          ++m_at;
          break;
        }
        // A slash that is not followed by '>' only separates attributes.
        continue;
      }
      std::wstring name;
      while (m_at < m_text.size()) {
        c = m_text[m_at];
        // An '=' ends the name only after at least one character. Each round therefore consumes
        // something and the outer loop cannot stall.
        if (IsSpace(c) || c == '/' || c == '>' || (c == '=' && !name.empty())) break;
        name += AsciiLower(c);
        ++m_at;
      }
      SkipSpaces();
      // An attribute without '=' keeps this empty value.
      std::wstring value;
      if (m_at < m_text.size() && m_text[m_at] == '=') {
        ++m_at;
        SkipSpaces();
        // A quoted value may contain '>'. An unquoted one runs to a space or '>', slashes
        // included, so <a href=/x/> gives "/x/" and is not self-closing.
        if (m_at < m_text.size() && (m_text[m_at] == '"' || m_text[m_at] == '\'')) {
          wchar_t quote = m_text[m_at++];
          size_t end = m_text.find(quote, m_at);
          // Without the closing quote the tag and all the text after it are dropped.
          if (end == std::wstring::npos) {
            m_at = m_text.size();
            return false;
          }
          value = m_text.substr(m_at, end - m_at);
          m_at = end + 1;
        } else {
          while (m_at < m_text.size() && !IsSpace(m_text[m_at]) && m_text[m_at] != '>') value += m_text[m_at++];
        }
      }
      bool seen = false;
      for (const auto& attribute : token->attributes) {
        if (attribute.first == name) seen = true;
      }
      // The first of several attributes with the same name wins.
      if (!name.empty() && !seen) token->attributes.emplace_back(name, DecodeEntities(value));
    }
    (void)begin;
    // From here to the matching end tag, markup characters are plain text. A self-closing tag has
    // no content and does not switch modes.
    if (IsRawText(token->name) && !token->selfClosing) m_rawEnd = token->name;
    if (token->name == L"title" && !token->selfClosing) m_rawEnd = token->name;
    return true;
  }

  void EndTag(Token* token) {
    m_at += 2;
    token->kind = Token::kEnd;
    token->name = Name();
    token->attributes.clear();
    // Anything between the name and '>' is ignored.
    size_t end = m_text.find(L'>', m_at);
    m_at = end == std::wstring::npos ? m_text.size() : end + 1;
  }

  // The text of a script, style or title, up to its end tag.
  bool RawText(Token* token) {
    std::wstring close = L"</" + m_rawEnd;
    size_t end = m_at;
    while (true) {
      end = m_text.find(L"</", end);
      if (end == std::wstring::npos) {
        end = m_text.size();
        break;
      }
      // The name must also end here: inside a script, "</scripts>" matches the prefix but is
      // followed by 's', so the search goes on.
      if (EqualsIgnoreCase(m_text.substr(end, close.size()), close.c_str())) {
        size_t after = end + close.size();
        if (after >= m_text.size() || IsSpace(m_text[after]) || m_text[after] == '>' || m_text[after] == '/') break;
      }
      end += 2;
    }
    token->kind = Token::kText;
    token->text = m_text.substr(m_at, end - m_at);
    // A title has its references decoded, while script and style text stays exactly as written.
    if (m_rawEnd == L"title") token->text = DecodeEntities(token->text);
    // The position stays on "</", so the next call reads the end tag in the normal way.
    m_at = end;
    m_rawEnd.clear();
    // An empty element yields no text token. m_rawEnd is already cleared, so this call takes the
    // normal path and does not come back here.
    if (token->text.empty()) return Next(token);
    return true;
  }

  const std::wstring& m_text;
  size_t m_at = 0;
  std::wstring m_rawEnd;
};

// Tags that end an open paragraph: <p>a<div> makes the two siblings.
bool ClosesParagraph(const std::wstring& tag) {
  static const wchar_t* const kTags[] = {L"address", L"article", L"aside", L"blockquote", L"div",  L"dl",
                                         L"fieldset", L"footer", L"form", L"h1",         L"h2",   L"h3",
                                         L"h4",      L"h5",     L"h6",   L"header",     L"hr",   L"menu",
                                         L"nav",     L"ol",     L"p",    L"pre",        L"section", L"table",
                                         L"ul"};
  for (const wchar_t* name : kTags) {
    if (tag == name) return true;
  }
  return false;
}

bool IsHeadTag(const std::wstring& tag) {
  return tag == L"title" || tag == L"meta" || tag == L"link" || tag == L"style" || tag == L"script" ||
         tag == L"base";
}

// The bottom of m_stack is the html element, or the parent given for a fragment, and stays there
// until destruction; searches stop at index 1. The top is where new nodes are attached.
class TreeBuilder {
 public:
  TreeBuilder(Document* document, Node* root, ParseObserver* observer, bool fragment)
      : m_document(document), m_observer(observer), m_fragment(fragment) {
    // A fragment counts as already inside the body, and m_body stays null. A document gets html
    // and head at once, whether or not the markup has them.
    if (fragment) {
      Push(root);
      m_inBody = true;
    } else {
      m_html = winkit::ComPtr<Element>::Adopt(Element::Create(document, L"html"));
      root->AppendChild(m_html.Get());
      m_head = winkit::ComPtr<Element>::Adopt(Element::Create(document, L"head"));
      m_html->AppendChild(m_head.Get());
      Push(m_html.Get());
      Push(m_head.Get());
    }
  }

  // Uses Pop, not PopChecked, so elements left open by a stopped parse are not reported.
  ~TreeBuilder() {
    while (!m_stack.empty()) Pop();
    m_html.Reset();
    m_head.Reset();
    m_body.Reset();
  }

  // False when the observer stopped the parse.
  bool Add(Token& token) {
    switch (token.kind) {
      case Token::kText:
        return AddText(token.text);
      case Token::kStart:
        return AddStart(token);
      case Token::kEnd:
        return AddEnd(token.name);
    }
    return true;
  }

  bool Finish() {
    bool going = true;
    // Even an empty document ends up with a body.
    if (!m_fragment && !m_body) StartBody();
    // What is left open closes at the end; a script cut off still counts.
    while (m_stack.size() > 1 && going) going = PopChecked();
    return going;
  }

 private:
  Node* Current() const { return m_stack.back().Get(); }

  void Push(Node* node) { m_stack.push_back(Hold(node)); }

  void Pop() { m_stack.pop_back(); }

  // Pops the top, telling the observer about elements it waits for.
  bool PopChecked() {
    // The local reference keeps the element alive while the observer runs, even if that takes it
    // out of the tree.
    winkit::ComPtr<Node> node = std::move(m_stack.back());
    m_stack.pop_back();
    bool going = true;
    Element* element = node->AsElement();
    if (element && m_observer && !m_fragment &&
        (element->Is(L"script") || element->Is(L"style") || element->Is(L"link") || element->Is(L"title"))) {
      going = m_observer->ElementComplete(element);
    }
    return going;
  }

  void StartBody() {
    // A second <body> tag comes here too; the first body stays and AddStart only merges the
    // attributes.
    if (m_body) return;
    while (m_stack.size() > 1) Pop();  // leaves head
    m_body = winkit::ComPtr<Element>::Adopt(Element::Create(m_document, L"body"));
    m_html->AppendChild(m_body.Get());
    Push(m_body.Get());
    m_inBody = true;
  }

  bool AddText(const std::wstring& text) {
    if (!m_inBody) {
      Element* current = Current()->AsElement();
      bool raw = current && (current->Is(L"script") || current->Is(L"style") || current->Is(L"title"));
      if (!raw) {
        // White space before the body is dropped, while any other text outside a script, style or
        // title starts the body.
        if (Trim(text).empty()) return true;
        StartBody();
      }
    }
    Node* parent = Current();
    const std::vector<Node*>& children = parent->Children();
    // Joins neighbouring text into one node, so "a " and "< b" become "a < b" again. In a fragment
    // this may extend a text node the parent already had.
    if (!children.empty() && children.back()->AsText()) {
      TextNode* last = children.back()->AsText();
      last->SetData(last->Data() + text);
      return true;
    }
    auto node = winkit::ComPtr<TextNode>::Adopt(TextNode::Create(m_document, text));
    parent->AppendChild(node.Get());
    return true;
  }

  // Searches from the innermost open element outwards and returns the stack index, or -1 once it
  // meets the body, html or one of the stops. The stops keep a search inside the nearest list or
  // table.
  int OpenIndex(const wchar_t* tag, const wchar_t* const* stops = nullptr) const {
    for (int i = static_cast<int>(m_stack.size()) - 1; i >= 1; --i) {
      Element* element = m_stack[static_cast<size_t>(i)]->AsElement();
      if (!element) return -1;
      if (element->Is(tag)) return i;
      if (element->Is(L"body") || element->Is(L"html")) return -1;
      for (const wchar_t* const* stop = stops; stop && *stop; ++stop) {
        if (element->Is(*stop)) return -1;
      }
    }
    return -1;
  }

  // Leaves exactly index entries, so the element at that index closes too: with html, body, p, b
  // and index 2, both b and p go.
  bool CloseTo(int index) {
    bool going = true;
    while (going && static_cast<int>(m_stack.size()) > index) going = PopChecked();
    return going;
  }

  void MergeAttributes(Element* element, const Token& token) {
    for (const auto& attribute : token.attributes) {
      // Attributes already present win over those of a repeated tag.
      if (!element->Attribute(attribute.first)) element->SetAttribute(attribute.first, attribute.second);
    }
  }

  bool AddStart(Token& token) {
    const std::wstring& tag = token.name;
    // These three never create an element here. A <head> tag has no effect, since the constructor
    // already made one.
    if (tag == L"html" || tag == L"head" || tag == L"body") {
      if (m_fragment) return true;
      if (tag == L"html") MergeAttributes(m_html.Get(), token);
      if (tag == L"body") {
        StartBody();
        MergeAttributes(m_body.Get(), token);
      }
      return true;
    }
    if (!m_inBody && !IsHeadTag(tag)) StartBody();
    static const wchar_t* const kListStops[] = {L"ul", L"ol", nullptr};
    static const wchar_t* const kCellStops[] = {L"tr", L"table", nullptr};
    bool going = true;
    if (ClosesParagraph(tag) || tag == L"li") {
      int p = OpenIndex(L"p");
      if (p >= 0) going = CloseTo(p);
    }
    if (going && tag == L"li") {
      // In <ul><li>a<ul><li>b the search meets the inner ul first, so the outer item stays open.
      int li = OpenIndex(L"li", kListStops);
      if (li >= 0) going = CloseTo(li);
    }
    if (going && (tag == L"td" || tag == L"th")) {
      // Stopping at the row or table keeps a cell of a nested table from closing the cell around
      // it.
      int cell = OpenIndex(L"td", kCellStops);
      if (cell < 0) cell = OpenIndex(L"th", kCellStops);
      if (cell >= 0) going = CloseTo(cell);
    }
    if (going && tag == L"tr") {
      static const wchar_t* const kRowStops[] = {L"table", nullptr};
      int row = OpenIndex(L"tr", kRowStops);
      // Closing the row also closes any cell still open in it.
      if (row >= 0) going = CloseTo(row);
    }
    if (going && tag == L"option") {
      int option = OpenIndex(L"option");
      if (option >= 0) going = CloseTo(option);
    }
    if (!going) return false;
    auto created = winkit::ComPtr<Element>::Adopt(Element::Create(m_document, tag));
    Element* element = created.Get();
    // Attributes are set before the element joins the tree.
    for (const auto& attribute : token.attributes) element->SetAttribute(attribute.first, attribute.second);
    Current()->AppendChild(element);
    // A self-closing tag opens nothing, whatever its name, so <div/> takes no children.
    bool opens = !IsVoidElement(tag) && !token.selfClosing;
    // Deeper markup is attached at the deepest level allowed.
    if (opens && static_cast<int>(m_stack.size()) < kMaxDepth) {
      // At the depth limit an ordinary element is still in the tree but does not go on the stack,
      // so what follows becomes its sibling.
      Push(element);
    } else if (opens && (IsRawText(tag) || tag == L"title")) {
      // These go on the stack even at the limit, or their text would land in the parent. Their
      // content holds no tags, so the limit is passed by one level at most.
      Push(element);
    } else if (!opens && m_observer && !m_fragment && (tag == L"link" || tag == L"script")) {
      // An element that never went on the stack does not reach PopChecked, so it is reported here.
      going = m_observer->ElementComplete(element);
    }
    return going;
  }

  bool AddEnd(const std::wstring& tag) {
    if (tag == L"html" || tag == L"body" || tag == L"head") {
      // Leaves html and head open, so head tags that come after </head> still land in the head.
      if (tag == L"head" && !m_inBody && !m_fragment) {
        while (m_stack.size() > 2) Pop();
      }
      // The end of body or html closes nothing, and content after it still goes into the body.
      return true;
    }
    for (int i = static_cast<int>(m_stack.size()) - 1; i >= 1; --i) {
      Element* element = m_stack[static_cast<size_t>(i)]->AsElement();
      if (!element || element == m_body.Get()) return true;
      // Closes everything inside as well: </b> after <b><i> closes both, and the i is not
      // reopened. An end tag with no open match is ignored.
      if (element->Tag() == tag) return CloseTo(i);
    }
    return true;
  }

  Document* m_document;
  ParseObserver* m_observer;
  bool m_fragment;
  bool m_inBody = false;
  winkit::ComPtr<Element> m_html;
  winkit::ComPtr<Element> m_head;
  winkit::ComPtr<Element> m_body;
  std::vector<winkit::ComPtr<Node>> m_stack;
};

void Parse(const std::wstring& markup, Document* document, Node* root, ParseObserver* observer, bool fragment) {
  Tokenizer tokenizer(markup);
  TreeBuilder builder(document, root, observer, fragment);
  Token token;
  while (tokenizer.Next(&token)) {
    // A stopped parse skips Finish, so what is still open is not reported.
    if (!builder.Add(token)) return;
  }
  builder.Finish();
}

}  // namespace

void ParseDocument(const std::wstring& markup, Document* document, Node* root, ParseObserver* observer) {
  Parse(markup, document, root, observer, false);
}

void ParseFragment(const std::wstring& markup, Document* document, Node* parent) {
  Parse(markup, document, parent, nullptr, true);
}

}  // namespace html
