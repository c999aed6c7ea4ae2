// Markup of a node's subtree, as innerHTML reads it: text and attribute
// values escaped, no end tag for void elements.
#include "html/node.h"

namespace html {

bool IsVoidElement(const std::wstring& tag) {
  static const wchar_t* const kVoid[] = {L"br",   L"hr",   L"img",  L"input", L"meta",
                                         L"link", L"wbr",  L"area", L"base",  L"col"};
  for (const wchar_t* name : kVoid) {
    if (tag == name) return true;
  }
  return false;
}

namespace {

// Text escapes & < > and leaves quotes; attribute values escape & and the double quote that would
// end them, and leave < and >. So a<"b" becomes a&lt;"b" as text and a<&quot;b&quot; as a value. A
// no-break space is written by name in both.
void Escape(const std::wstring& text, bool attribute, std::wstring& out) {
  for (wchar_t c : text) {
    switch (c) {
      case '&':
        out += L"&amp;";
        break;
      case '<':
        out += attribute ? L"<" : L"&lt;";
        break;
      case '>':
        out += attribute ? L">" : L"&gt;";
        break;
      case '"':
        out += attribute ? L"&quot;" : L"\"";
        break;
      case 0xA0:
        out += L"&nbsp;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

void SerializeNode(const Node* node, std::wstring& out) {
  if (node->Type() == kTextNode) {
    const Node* parent = node->Parent();
    const Element* element = parent && parent->Type() == kElementNode ? static_cast<const Element*>(parent) : nullptr;
    // The content of script and style is written raw, since escaping would turn a<b in a script
    // into a&lt;b.
    if (element && (element->Is(L"script") || element->Is(L"style"))) {
      out += static_cast<const TextNode*>(node)->Data();
    } else {
      Escape(static_cast<const TextNode*>(node)->Data(), false, out);
    }
    return;
  }
  if (node->Type() != kElementNode) {
    // A document has no tag of its own, so only its children are written.
    for (const Node* child : node->Children()) SerializeNode(child, out);
    return;
  }
  const Element* element = static_cast<const Element*>(node);
  out += L'<';
  out += element->Tag();
  for (const auto& attribute : element->Attributes()) {
    out += L' ';
    out += attribute.first;
    out += L"=\"";
    Escape(attribute.second, true, out);
    out += L'"';
  }
  out += L'>';
  // Void elements stop here: any children are left out along with the end tag.
  if (IsVoidElement(element->Tag())) return;
  for (const Node* child : element->Children()) SerializeNode(child, out);
  out += L"</";
  out += element->Tag();
  out += L'>';
}

}  // namespace html
