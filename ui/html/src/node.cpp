// The tree of a page's nodes: their links, attributes, inline style and
// the state the document keeps on them (boxes, images, edit fields).
#include "html/node.h"

#include <algorithm>

#include "html/document.h"
#include "html/image.h"
#include "html/style.h"
#include "html/text.h"

namespace html {

// {F016F2EF-A1EF-4069-B94B-E066D100C6AF}
const IID IID_IPageNode = {0xf016f2ef, 0xa1ef, 0x4069, {0xb9, 0x4b, 0xe0, 0x66, 0xd1, 0x00, 0xc6, 0xaf}};

// ---- Node ----

Node::Node(Document* document, int type) : m_document(document), m_type(type) {
  // A node may exist without a document, so each use of the pointer is guarded.
  if (m_document) m_document->RegisterNode(this);
}

Node::~Node() {
  // Children can outlive their parent when someone else holds a reference, so the link back is cut
  // before the list's reference is released.
  for (Node* child : m_children) {
    child->m_parent = nullptr;
    child->Release();
  }
  if (m_document) m_document->UnregisterNode(this);
}

// The type number stands in for a runtime type check, so it must match the class that was
// constructed.
Element* Node::AsElement() { return m_type == kElementNode ? static_cast<Element*>(this) : nullptr; }

TextNode* Node::AsText() { return m_type == kTextNode ? static_cast<TextNode*>(this) : nullptr; }

// Null at the top of the page as well, where the parent is the document node.
Element* Node::ParentElement() const {
  return m_parent && m_parent->m_type == kElementNode ? static_cast<Element*>(m_parent) : nullptr;
}

// All checks come before the first change, so a refused insertion leaves both trees as they were.
// A child that already has a parent is moved, not copied.
void Node::InsertBefore(Node* child, Node* reference) {
  if (!child) throw ScriptError("The node to insert is missing");
  if (child->m_type == kDocumentNode) throw ScriptError("A document cannot be inserted");
  if (child->m_document != m_document) throw ScriptError("The node belongs to another page");
  // Contains counts the node itself, so this also refuses inserting a node into itself directly.
  if (child->Contains(this)) throw ScriptError("A node cannot be inserted into itself");
  if (reference && reference->m_parent != this) throw ScriptError("The reference node is not a child");
  // Inserting a node before itself keeps its place; the reference has to change because the child
  // is about to leave the list.
  if (reference == child) reference = child->NextSibling();
  // Taken before the removal, which drops the old parent's reference and could otherwise destroy
  // the child. This reference then belongs to the new list.
  child->AddRef();
  if (child->m_parent) child->m_parent->RemoveChild(child);
  // Looked up after the removal, which may have shifted this same list. Moving a before c in a, b,
  // c first leaves b, c and then gives b, a, c.
  auto at = reference ? std::find(m_children.begin(), m_children.end(), reference) : m_children.end();
  m_children.insert(at, child);
  child->m_parent = this;
  Changed(true);
}

// The child may be destroyed when this returns, so a caller that still needs it must hold a
// reference of its own.
void Node::RemoveChild(Node* child) {
  if (!child || child->m_parent != this) throw ScriptError("The node is not a child of this node");
  m_children.erase(std::find(m_children.begin(), m_children.end(), child));
  // The reference the list held, dropped once the document knows.
  auto removed = winkit::ComPtr<Node>::Adopt(child);
  // The document is told once the child is out of the tree but still alive.
  child->m_parent = nullptr;
  if (m_document) m_document->NodeRemoved(child);
  Changed(true);
}

// Taking the last child each time avoids shifting the rest, and the document hears of each
// removal.
void Node::RemoveAllChildren() {
  while (!m_children.empty()) RemoveChild(m_children.back());
}

Node* Node::NextSibling() const {
  if (!m_parent) return nullptr;
  // Relies on the rule that a node with a parent is in that parent's list. The search is linear,
  // so walking a long list by siblings gets slow.
  int i = m_parent->IndexOf(this);
  return i + 1 < static_cast<int>(m_parent->m_children.size()) ? m_parent->m_children[static_cast<size_t>(i + 1)]
                                                                : nullptr;
}

Node* Node::PreviousSibling() const {
  if (!m_parent) return nullptr;
  int i = m_parent->IndexOf(this);
  return i > 0 ? m_parent->m_children[static_cast<size_t>(i - 1)] : nullptr;
}

int Node::IndexOf(const Node* child) const {
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i] == child) return static_cast<int>(i);
  }
  return -1;
}

// Climbs the parent links from the other node, so the cost depends on its depth. A node contains
// itself, and null is contained by nothing.
bool Node::Contains(const Node* other) const {
  for (; other; other = other->m_parent) {
    if (other == this) return true;
  }
  return false;
}

// Joins the text of all descendants in document order with nothing between, so <p>a<b>b</b></p>
// gives "ab".
std::wstring Node::TextContent() const {
  if (m_type == kTextNode) return static_cast<const TextNode*>(this)->Data();
  std::wstring out;
  for (const Node* child : m_children) {
    if (child->m_type == kTextNode) {
      out += static_cast<const TextNode*>(child)->Data();
    } else {
      out += child->TextContent();
    }
  }
  return out;
}

// Lists descendants in document order, each parent before its children. The node itself is left
// out, and the vector is added to, not cleared.
void Node::CollectElements(std::vector<Element*>& out) const {
  for (Node* child : m_children) {
    if (Element* element = child->AsElement()) {
      out.push_back(element);
      element->CollectElements(out);
    }
  }
}

void Node::ReleaseScriptReferences() {
  ScriptObject::ReleaseScriptReferences();
  m_handlers.Clear();
}

void Node::Changed(bool layout) {
  if (m_document) m_document->Invalidate();
}

// The pointer is handed out as IDispatchEx, and NodeFromDispatch casts back through that same
// type. Changing one side alone would give a wrong address.
void* Node::QueryPrivate(REFIID iid) {
  return IsEqualIID(iid, IID_IPageNode) ? static_cast<IDispatchEx*>(this) : nullptr;
}

// The copy has no parent, and its reference passes to the caller. Holding it in a ComPtr meanwhile
// frees a half-built copy if a child throws.
Node* Node::Clone(bool deep) const {
  auto copy = winkit::ComPtr<Node>::Adopt(CloneSelf());
  if (!copy) throw ScriptError("The node cannot be copied");
  if (deep) {
    for (const Node* child : m_children) {
      auto childCopy = winkit::ComPtr<Node>::Adopt(child->Clone(true));
      copy->AppendChild(childCopy.Get());
    }
  }
  return copy.Detach();
}

// Objects that are not page nodes fail the query and give null, so script may pass in any object.
Node* NodeFromDispatch(IDispatch* object) {
  if (!object) return nullptr;
  winkit::ComPtr<IDispatchEx> node;
  if (FAILED(object->QueryInterface(IID_IPageNode, reinterpret_cast<void**>(node.Receive()))) || !node) return nullptr;
  // The caller's argument keeps it alive.
  return static_cast<Node*>(static_cast<ScriptObject*>(node.Get()));
}

Node* NodeFromVariant(const VARIANT* value) {
  // Variants of other types, including those passed by reference, give null.
  return value && value->vt == VT_DISPATCH ? NodeFromDispatch(value->pdispVal) : nullptr;
}

// ---- TextNode ----

TextNode* TextNode::Create(Document* document, const std::wstring& text) {
  TextNode* node = new TextNode(document, text);
  // This reference belongs to the caller, which is why callers adopt the result instead of adding
  // another.
  node->AddRef();
  return node;
}

TextNode::TextNode(Document* document, const std::wstring& text) : Node(document, kTextNode), m_data(text) {}

void TextNode::SetData(const std::wstring& text) {
  m_data = text;
  Changed(true);
}

// Like Create, this hands its reference to the caller, and Clone adopts it.
Node* TextNode::CloneSelf() const { return Create(Owner(), m_data); }

// ---- Element ----

Element* Element::Create(Document* document, const std::wstring& tag) {
  // Tags are stored in lower case because later comparisons are exact.
  Element* element = new Element(document, ToLower(tag));
  element->AddRef();
  return element;
}

Element::Element(Document* document, const std::wstring& tag) : Node(document, kElementNode), m_tag(tag) {}

Element::~Element() {
  // Runs before the Node destructor takes this node off the document's register.
  if (m_control && Owner()) Owner()->DestroyControl(this);
}

// The comparison is exact and stored names are in lower case, so callers must pass lower case. The
// pointer lasts only until the attributes change.
const std::wstring* Element::Attribute(const std::wstring& name) const {
  for (const auto& attribute : m_attributes) {
    if (attribute.first == name) return &attribute.second;
  }
  return nullptr;
}

// The fallback applies to a missing attribute; one that is present but empty gives an empty
// string.
std::wstring Element::AttributeOr(const std::wstring& name, const std::wstring& fallback) const {
  const std::wstring* value = Attribute(name);
  return value ? *value : fallback;
}

// An existing attribute keeps its position in the list. The value is stored before the side
// effects run, so they see the new state.
void Element::SetAttribute(const std::wstring& rawName, const std::wstring& value) {
  std::wstring name = ToLower(rawName);
  if (name.empty()) throw ScriptError("The attribute name is empty");
  bool found = false;
  for (auto& attribute : m_attributes) {
    if (attribute.first == name) {
      attribute.second = value;
      found = true;
    }
  }
  if (!found) m_attributes.emplace_back(name, value);
  AttributeChanged(name, &value);
}

// Removing an attribute that is not there does nothing and notifies no one.
void Element::RemoveAttribute(const std::wstring& rawName) {
  std::wstring name = ToLower(rawName);
  for (size_t i = 0; i < m_attributes.size(); ++i) {
    if (m_attributes[i].first == name) {
      m_attributes.erase(m_attributes.begin() + static_cast<std::ptrdiff_t>(i));
      AttributeChanged(name, nullptr);
      return;
    }
  }
}

// Keeps the state derived from attributes in step; a null value means the attribute was removed.
// The document is told last, when that state is already current.
void Element::AttributeChanged(const std::wstring& name, const std::wstring* value) {
  if (name == L"style") {
    m_inline = value ? ParseDeclarations(*value) : std::vector<Declaration>();
  } else if (name.size() > 2 && name[0] == 'o' && name[1] == 'n') {
    // "onclick" looks up "click"; names without a known event type stay plain attributes. A
    // removed handler attribute sets an empty source.
    EventType type;
    // The attribute is only the default text of a field, so it stops reaching the edit control
    // once SetValue has been used.
    if (FindEventType(name.substr(2), &type)) Handlers().SetSource(type, value ? *value : std::wstring());
  } else if (name == L"value" && !m_valueSet && m_control) {
    SetWindowTextW(m_control, value ? value->c_str() : L"");
  }
  if (Owner()) Owner()->AttributeChanged(this, name);
}

// Replaces one property: the old declaration is dropped and the new one goes to the end. A blank
// value just removes it.
void Element::SetInlineProperty(Property property, const std::wstring& value) {
  std::vector<Declaration> kept;
  for (const Declaration& d : m_inline) {
    if (d.property != property) kept.push_back(d);
  }
  if (!Trim(value).empty()) {
    for (const Declaration& d : ExpandDeclaration(PropertyName(property), value, false)) kept.push_back(d);
  }
  m_inline = kept;
  std::wstring text = InlineText();
  // The attribute follows the declarations without parsing them again.
  bool found = false;
  for (auto& attribute : m_attributes) {
    if (attribute.first == L"style") {
      attribute.second = text;
      found = true;
    }
  }
  if (!found) m_attributes.emplace_back(L"style", text);
  Changed(true);
}

// "color: red; width: 5px; color: blue" keeps width and then the blue color.
void Element::SetInlineText(const std::wstring& cssText) {
  std::vector<Declaration> parsed = ParseDeclarations(cssText);
  // One declaration per property, the last one given.
  std::vector<Declaration> kept;
  for (size_t i = 0; i < parsed.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < parsed.size(); ++j) {
      if (parsed[j].property == parsed[i].property) later = true;
    }
    if (!later) kept.push_back(parsed[i]);
  }
  // Must be set before the next line, since InlineText reads it. SetAttribute then parses that
  // text again, so the written form has to parse back to the same declarations.
  m_inline = kept;
  SetAttribute(L"style", InlineText());
}

std::wstring Element::InlineText() const {
  std::wstring out;
  for (const Declaration& d : m_inline) {
    if (!out.empty()) out += L"; ";
    out += PropertyName(d.property);
    out += L": ";
    out += d.value;
    if (d.important) out += L" !important";
  }
  return out;
}

// The flag tells a box of zero size from no box at all.
void Element::SetBox(const RECT& box) {
  m_box = box;
  m_hasBox = true;
}

bool Element::IsTextInput() const {
  if (m_tag != L"input") return false;
  std::wstring type = ToLower(AttributeOr(L"type", L"text"));
  // A missing type counts as text through the fallback, and an empty one through the last test.
  return type == L"text" || type == L"search" || type.empty();
}

bool Element::IsFocusable() const {
  if (const std::wstring* index = Attribute(L"tabindex")) {
    size_t used = 0;
    double value = ParseNumber(*index, &used);
    // A readable tabindex decides alone, so -1 takes even a link out. An unreadable one falls
    // through to the element's kind.
    if (used) return value >= 0;
  }
  return IsLink() || IsTextInput() || m_tag == L"button";
}

// An existing edit control holds what the user typed and comes first, then a value set by
// SetValue, then the attribute.
std::wstring Element::Value() const {
  if (m_control) {
    int length = GetWindowTextLengthW(m_control);
    // The reported length leaves out the closing null that GetWindowTextW writes, so one character
    // is added and cut off again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(m_control, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
  }
  return m_valueSet ? m_value : AttributeOr(L"value");
}

// Leaves the attribute as it is, but from here on the set value takes precedence over it.
void Element::SetValue(const std::wstring& value) {
  m_value = value;
  m_valueSet = true;
  if (m_control) SetWindowTextW(m_control, value.c_str());
}

std::wstring Element::InnerHtml() const {
  std::wstring out;
  for (const Node* child : Children()) SerializeNode(child, out);
  return out;
}

void Element::SetInnerHtml(const std::wstring& markup) {
  RemoveAllChildren();
  if (Owner()) Owner()->ParseFragment(markup, this);
}

// The text becomes a single text node and is not parsed as markup. Empty text leaves the element
// without children.
void Element::SetInnerText(const std::wstring& text) {
  RemoveAllChildren();
  if (text.empty()) return;
  auto node = winkit::ComPtr<TextNode>::Adopt(TextNode::Create(Owner(), text));
  AppendChild(node.Get());
}

// Going through SetAttribute rebuilds the inline style and handlers on the copy. A value from
// SetValue and the edit control stay behind.
Node* Element::CloneSelf() const {
  Element* copy = Create(Owner(), m_tag);
  for (const auto& attribute : m_attributes) copy->SetAttribute(attribute.first, attribute.second);
  return copy;
}

// ---- DocumentNode ----

DocumentNode* DocumentNode::Create(Document* document) {
  DocumentNode* node = new DocumentNode(document);
  node->AddRef();
  return node;
}

DocumentNode::DocumentNode(Document* document) : Node(document, kDocumentNode) {}

Element* DocumentNode::DocumentElement() const {
  for (Node* child : Children()) {
    if (child->Type() == kElementNode) return static_cast<Element*>(child);
  }
  return nullptr;
}

// Looks at direct children only and returns the first match. Null is accepted, so Body and Head
// work on a page without a root element.
Element* ChildByTag(Element* parent, const wchar_t* tag) {
  if (!parent) return nullptr;
  for (Node* child : parent->Children()) {
    Element* element = child->AsElement();
    if (element && element->Is(tag)) return element;
  }
  return nullptr;
}

Element* DocumentNode::Body() const { return ChildByTag(DocumentElement(), L"body"); }

Element* DocumentNode::Head() const { return ChildByTag(DocumentElement(), L"head"); }

Element* DocumentNode::ElementById(const std::wstring& id) const {
  // An empty id matches nothing, even an element whose id attribute is empty.
  if (id.empty()) return nullptr;
  std::vector<Element*> all;
  CollectElements(all);
  // Duplicate ids resolve to the first in document order. Each call gathers the whole tree, so the
  // cost grows with the page.
  for (Element* element : all) {
    const std::wstring* value = element->Attribute(L"id");
    if (value && *value == id) return element;
  }
  return nullptr;
}

}  // namespace html
