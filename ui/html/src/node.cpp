#include "html/node.h"

#include <algorithm>

#include "html/collections.h"
#include "html/document.h"
#include "html/image.h"
#include "html/style.h"
#include "html/style_object.h"
#include "html/text.h"
#include "html/window_object.h"

namespace html {

// {F016F2EF-A1EF-4069-B94B-E066D100C6AF}
const IID IID_IPageNode = {0xf016f2ef, 0xa1ef, 0x4069, {0xb9, 0x4b, 0xe0, 0x66, 0xd1, 0x00, 0xc6, 0xaf}};

namespace {

enum NodeDispid : DISPID {
  kNodeType = 1, kNodeName, kNodeValue, kParentNode, kParentElement, kChildNodes, kChildren, kFirstChild,
  kLastChild, kNextSibling, kPreviousSibling, kOwnerDocument, kTextContent, kAppendChild, kRemoveChild,
  kInsertBefore, kReplaceChild, kHasChildNodes, kCloneNode, kContains, kAddEventListener, kRemoveEventListener,
};

const MemberInfo kNodeMembers[] = {
    {L"nodeType", kNodeType, false},
    {L"nodeName", kNodeName, false},
    {L"nodeValue", kNodeValue, false},
    {L"parentNode", kParentNode, false},
    {L"parentElement", kParentElement, false},
    {L"childNodes", kChildNodes, false},
    {L"children", kChildren, false},
    {L"firstChild", kFirstChild, false},
    {L"lastChild", kLastChild, false},
    {L"nextSibling", kNextSibling, false},
    {L"previousSibling", kPreviousSibling, false},
    {L"ownerDocument", kOwnerDocument, false},
    {L"textContent", kTextContent, false},
    {L"appendChild", kAppendChild, true},
    {L"removeChild", kRemoveChild, true},
    {L"insertBefore", kInsertBefore, true},
    {L"replaceChild", kReplaceChild, true},
    {L"hasChildNodes", kHasChildNodes, true},
    {L"cloneNode", kCloneNode, true},
    {L"contains", kContains, true},
    {nullptr, 0, false},
};

const MemberInfo* EventMembers() {
  static std::wstring names[kEventTypeCount];
  static MemberInfo table[kEventTypeCount + 3];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < kEventTypeCount; ++i) {
      names[i] = std::wstring(L"on") + EventName(static_cast<EventType>(i));
      table[i] = {names[i].c_str(), HandlerDispid(static_cast<EventType>(i)), false};
    }
    table[kEventTypeCount] = {L"addEventListener", kAddEventListener, true};
    table[kEventTypeCount + 1] = {L"removeEventListener", kRemoveEventListener, true};
    table[kEventTypeCount + 2] = {nullptr, 0, false};
    made = true;
  }
  return table;
}

enum ElementDispid : DISPID {
  kTagName = 100, kId, kClassName, kTitle, kInnerHtml, kInnerText, kStyle, kGetAttribute, kSetAttribute,
  kRemoveAttribute, kHasAttribute, kGetElementsByTagName, kGetElementsByClassName, kQuerySelector,
  kQuerySelectorAll, kFocus, kBlur, kClick, kScrollIntoView, kOffsetLeft, kOffsetTop, kOffsetWidth,
  kOffsetHeight, kTabIndex,
  kSrc = 130, kAlt, kWidth, kHeight, kComplete, kNaturalWidth, kNaturalHeight, kHref, kValue, kType, kSelect,
  kData = 150, kLengthOfText,
};

const MemberInfo kElementMembers[] = {
    {L"tagName", kTagName, false},
    {L"id", kId, false},
    {L"className", kClassName, false},
    {L"title", kTitle, false},
    {L"innerHTML", kInnerHtml, false},
    {L"innerText", kInnerText, false},
    {L"style", kStyle, false},
    {L"getAttribute", kGetAttribute, true},
    {L"setAttribute", kSetAttribute, true},
    {L"removeAttribute", kRemoveAttribute, true},
    {L"hasAttribute", kHasAttribute, true},
    {L"getElementsByTagName", kGetElementsByTagName, true},
    {L"getElementsByClassName", kGetElementsByClassName, true},
    {L"querySelector", kQuerySelector, true},
    {L"querySelectorAll", kQuerySelectorAll, true},
    {L"focus", kFocus, true},
    {L"blur", kBlur, true},
    {L"click", kClick, true},
    {L"scrollIntoView", kScrollIntoView, true},
    {L"offsetLeft", kOffsetLeft, false},
    {L"offsetTop", kOffsetTop, false},
    {L"offsetWidth", kOffsetWidth, false},
    {L"offsetHeight", kOffsetHeight, false},
    {L"tabIndex", kTabIndex, false},
    {nullptr, 0, false},
};

const MemberInfo kImageMembers[] = {
    {L"src", kSrc, false},         {L"alt", kAlt, false},
    {L"width", kWidth, false},     {L"height", kHeight, false},
    {L"complete", kComplete, false}, {L"naturalWidth", kNaturalWidth, false},
    {L"naturalHeight", kNaturalHeight, false}, {nullptr, 0, false},
};
const MemberInfo kAnchorMembers[] = {{L"href", kHref, false}, {nullptr, 0, false}};
const MemberInfo kInputMembers[] = {
    {L"value", kValue, false}, {L"type", kType, false}, {L"select", kSelect, true}, {nullptr, 0, false}};
const MemberInfo kTextMembers[] = {{L"data", kData, false}, {L"length", kLengthOfText, false}, {nullptr, 0, false}};

enum DocumentDispid : DISPID {
  kDocumentElement = 300, kBody, kHead, kDocumentTitle, kReadyState, kActiveElement, kDefaultView,
  kGetElementById, kCreateElement, kCreateTextNode, kElementFromPoint,
};

const MemberInfo kDocumentMembers[] = {
    {L"documentElement", kDocumentElement, false},
    {L"body", kBody, false},
    {L"head", kHead, false},
    {L"title", kDocumentTitle, false},
    {L"readyState", kReadyState, false},
    {L"activeElement", kActiveElement, false},
    {L"defaultView", kDefaultView, false},
    {L"getElementById", kGetElementById, true},
    {L"createElement", kCreateElement, true},
    {L"createTextNode", kCreateTextNode, true},
    {L"elementFromPoint", kElementFromPoint, true},
    {L"getElementsByTagName", kGetElementsByTagName, true},
    {L"getElementsByClassName", kGetElementsByClassName, true},
    {L"querySelector", kQuerySelector, true},
    {L"querySelectorAll", kQuerySelectorAll, true},
    {nullptr, 0, false},
};

std::wstring Upper(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<wchar_t>(c - 32);
  }
  return out;
}

bool IsTagName(const std::wstring& name) {
  if (name.empty() || name.size() > 64) return false;
  for (wchar_t c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// querySelector and querySelectorAll under `root`.
std::vector<Node*> Select(Node* root, const std::wstring& text, bool first) {
  std::vector<Selector> selectors;
  if (!ParseSelectorList(text, &selectors)) throw ScriptError("The selector is not valid");
  Document* document = root->Owner();
  MatchState state;
  if (document) state.focus = document->FocusedElement();
  std::vector<Element*> all;
  root->CollectElements(all);
  std::vector<Node*> out;
  for (Element* element : all) {
    if (MatchesAny(selectors, element, state)) {
      out.push_back(element);
      if (first) break;
    }
  }
  return out;
}

bool CallSearch(Node* root, DISPID id, CallArgs& args, VARIANT* result) {
  switch (id) {
    case kGetElementsByTagName: {
      NodeList* list = NodeList::Create(root, NodeList::kByTag, args.String(0));
      SetObject(result, list);
      list->Release();
      return true;
    }
    case kGetElementsByClassName: {
      NodeList* list = NodeList::Create(root, NodeList::kByClass, args.String(0));
      SetObject(result, list);
      list->Release();
      return true;
    }
    case kQuerySelector: {
      std::vector<Node*> found = Select(root, args.String(0), true);
      SetObject(result, found.empty() ? nullptr : found[0]);
      return true;
    }
    case kQuerySelectorAll: {
      NodeList* list = NodeList::CreateSnapshot(Select(root, args.String(0), false));
      SetObject(result, list);
      list->Release();
      return true;
    }
    default:
      return false;
  }
}

// CSS pixels of a device length.
long Css(Document* document, long device) {
  float scale = document ? document->Scale() : 1.0f;
  return static_cast<long>(device / scale + 0.5f);
}

}  // namespace

// ---- Node ----

Node::Node(Document* document, int type) : m_document(document), m_type(type) {
  if (m_document) m_document->RegisterNode(this);
}

Node::~Node() {
  for (Node* child : m_children) {
    child->m_parent = nullptr;
    child->Release();
  }
  if (m_document) m_document->UnregisterNode(this);
}

Element* Node::AsElement() { return m_type == kElementNode ? static_cast<Element*>(this) : nullptr; }

TextNode* Node::AsText() { return m_type == kTextNode ? static_cast<TextNode*>(this) : nullptr; }

Element* Node::ParentElement() const {
  return m_parent && m_parent->m_type == kElementNode ? static_cast<Element*>(m_parent) : nullptr;
}

void Node::InsertBefore(Node* child, Node* reference) {
  if (!child) throw ScriptError("The node to insert is missing");
  if (child->m_type == kDocumentNode) throw ScriptError("A document cannot be inserted");
  if (child->m_document != m_document) throw ScriptError("The node belongs to another page");
  if (child->Contains(this)) throw ScriptError("A node cannot be inserted into itself");
  if (reference && reference->m_parent != this) throw ScriptError("The reference node is not a child");
  if (reference == child) reference = child->NextSibling();
  child->AddRef();
  if (child->m_parent) child->m_parent->RemoveChild(child);
  auto at = reference ? std::find(m_children.begin(), m_children.end(), reference) : m_children.end();
  m_children.insert(at, child);
  child->m_parent = this;
  Changed(true);
}

void Node::RemoveChild(Node* child) {
  if (!child || child->m_parent != this) throw ScriptError("The node is not a child of this node");
  m_children.erase(std::find(m_children.begin(), m_children.end(), child));
  child->m_parent = nullptr;
  if (m_document) m_document->NodeRemoved(child);
  Changed(true);
  child->Release();
}

void Node::RemoveAllChildren() {
  while (!m_children.empty()) RemoveChild(m_children.back());
}

Node* Node::NextSibling() const {
  if (!m_parent) return nullptr;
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

bool Node::Contains(const Node* other) const {
  for (; other; other = other->m_parent) {
    if (other == this) return true;
  }
  return false;
}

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

void* Node::QueryPrivate(REFIID iid) {
  return IsEqualIID(iid, IID_IPageNode) ? static_cast<IDispatchEx*>(this) : nullptr;
}

Node* Node::Clone(bool deep) const {
  Node* copy = CloneSelf();
  if (!copy) throw ScriptError("The node cannot be copied");
  if (deep) {
    for (const Node* child : m_children) {
      Node* childCopy = child->Clone(true);
      copy->AppendChild(childCopy);
      childCopy->Release();
    }
  }
  return copy;
}

const MemberInfo* Node::Members() const { return kNodeMembers; }

HRESULT Node::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  HRESULT hr = DISP_E_MEMBERNOTFOUND;
  if (CallNodeMember(id, kind, args, result, &hr)) return hr;
  return hr;
}

bool Node::CallNodeMember(DISPID id, CallKind kind, CallArgs& args, VARIANT* result, HRESULT* hr) {
  *hr = S_OK;
  bool put = kind == CallKind::kPut;
  switch (id) {
    case kNodeType:
      if (!put) SetInt(result, m_type);
      return true;
    case kNodeName:
      if (!put) {
        SetString(result, m_type == kElementNode  ? Upper(static_cast<Element*>(this)->Tag())
                          : m_type == kTextNode   ? L"#text"
                                                  : L"#document");
      }
      return true;
    case kNodeValue:
      if (m_type == kTextNode) {
        if (put) {
          static_cast<TextNode*>(this)->SetData(args.PutString());
        } else {
          SetString(result, static_cast<TextNode*>(this)->Data());
        }
      } else if (!put) {
        SetNull(result);
      }
      return true;
    case kParentNode:
      if (!put) SetObject(result, m_parent);
      return true;
    case kParentElement:
      if (!put) SetObject(result, ParentElement());
      return true;
    case kChildNodes:
    case kChildren:
      if (!put) {
        NodeList* list = NodeList::Create(this, id == kChildNodes ? NodeList::kChildNodes : NodeList::kChildren);
        SetObject(result, list);
        list->Release();
      }
      return true;
    case kFirstChild:
      if (!put) SetObject(result, m_children.empty() ? nullptr : m_children.front());
      return true;
    case kLastChild:
      if (!put) SetObject(result, m_children.empty() ? nullptr : m_children.back());
      return true;
    case kNextSibling:
      if (!put) SetObject(result, NextSibling());
      return true;
    case kPreviousSibling:
      if (!put) SetObject(result, PreviousSibling());
      return true;
    case kOwnerDocument:
      if (!put) SetObject(result, m_type == kDocumentNode || !m_document ? nullptr : m_document->Root());
      return true;
    case kTextContent:
      if (put) {
        if (m_type == kTextNode) {
          static_cast<TextNode*>(this)->SetData(args.PutString());
        } else if (m_type == kElementNode) {
          static_cast<Element*>(this)->SetInnerText(args.PutString());
        }
      } else {
        if (m_type == kDocumentNode) {
          SetNull(result);
        } else {
          SetString(result, TextContent());
        }
      }
      return true;
    case kAppendChild:
    case kRemoveChild: {
      Node* child = NodeFromVariant(args.At(0));
      if (!child) throw ScriptError("The argument is not a node");
      child->AddRef();
      try {
        if (id == kAppendChild) {
          AppendChild(child);
        } else {
          RemoveChild(child);
        }
      } catch (...) {
        child->Release();
        throw;
      }
      SetObject(result, child);
      child->Release();
      return true;
    }
    case kInsertBefore: {
      Node* child = NodeFromVariant(args.At(0));
      if (!child) throw ScriptError("The argument is not a node");
      InsertBefore(child, NodeFromVariant(args.At(1)));
      SetObject(result, child);
      return true;
    }
    case kReplaceChild: {
      Node* replacement = NodeFromVariant(args.At(0));
      Node* old = NodeFromVariant(args.At(1));
      if (!replacement || !old) throw ScriptError("The argument is not a node");
      old->AddRef();
      try {
        if (replacement != old) {
          InsertBefore(replacement, old);
          RemoveChild(old);
        }
      } catch (...) {
        old->Release();
        throw;
      }
      SetObject(result, old);
      old->Release();
      return true;
    }
    case kHasChildNodes:
      SetBool(result, !m_children.empty());
      return true;
    case kCloneNode: {
      Node* copy = Clone(args.Bool(0));
      SetObject(result, copy);
      copy->Release();
      return true;
    }
    case kContains:
      SetBool(result, Contains(NodeFromVariant(args.At(0))));
      return true;
    default:
      return CallEventMember(id, kind, args, result, hr);
  }
}

bool Node::CallEventMember(DISPID id, CallKind kind, CallArgs& args, VARIANT* result, HRESULT* hr) {
  *hr = S_OK;
  if (id >= kHandlerDispidBase && id < kHandlerDispidBase + kEventTypeCount) {
    EventType type = static_cast<EventType>(id - kHandlerDispidBase);
    if (kind == CallKind::kPut) {
      const VARIANT* value = args.PutValue();
      m_handlers.SetHandler(type, value && value->vt == VT_DISPATCH ? value->pdispVal : nullptr);
    } else {
      SetObject(result, m_document ? m_document->HandlerOf(m_handlers, type) : m_handlers.Handler(type));
    }
    return true;
  }
  if (id == kAddEventListener || id == kRemoveEventListener) {
    EventType type;
    if (FindEventType(args.String(0), &type)) {
      if (id == kAddEventListener) {
        m_handlers.AddListener(type, args.Object(1));
      } else {
        m_handlers.RemoveListener(type, args.Object(1));
      }
    }
    return true;
  }
  *hr = DISP_E_MEMBERNOTFOUND;
  return false;
}

Node* NodeFromDispatch(IDispatch* object) {
  if (!object) return nullptr;
  IDispatchEx* node = nullptr;
  if (FAILED(object->QueryInterface(IID_IPageNode, reinterpret_cast<void**>(&node))) || !node) return nullptr;
  node->Release();  // the caller's argument keeps it alive
  return static_cast<Node*>(static_cast<ScriptObject*>(node));
}

Node* NodeFromVariant(const VARIANT* value) {
  return value && value->vt == VT_DISPATCH ? NodeFromDispatch(value->pdispVal) : nullptr;
}

// ---- TextNode ----

TextNode* TextNode::Create(Document* document, const std::wstring& text) {
  TextNode* node = new TextNode(document, text);
  node->AddRef();
  return node;
}

TextNode::TextNode(Document* document, const std::wstring& text) : Node(document, kTextNode), m_data(text) {}

void TextNode::SetData(const std::wstring& text) {
  m_data = text;
  Changed(true);
}

const MemberInfo* TextNode::Members() const {
  static const std::vector<MemberInfo> table = CombineMembers({kNodeMembers, kTextMembers});
  return table.data();
}

HRESULT TextNode::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  if (id == kData) {
    if (kind == CallKind::kPut) {
      SetData(args.PutString());
    } else {
      SetString(result, m_data);
    }
    return S_OK;
  }
  if (id == kLengthOfText) {
    if (kind != CallKind::kPut) SetInt(result, static_cast<long>(m_data.size()));
    return S_OK;
  }
  HRESULT hr;
  if (id < kHandlerDispidBase && CallNodeMember(id, kind, args, result, &hr)) return hr;
  return DISP_E_MEMBERNOTFOUND;
}

Node* TextNode::CloneSelf() const { return Create(Owner(), m_data); }

// ---- Element ----

Element* Element::Create(Document* document, const std::wstring& tag) {
  Element* element = new Element(document, ToLower(tag));
  element->AddRef();
  return element;
}

Element::Element(Document* document, const std::wstring& tag) : Node(document, kElementNode), m_tag(tag) {}

Element::~Element() {
  if (m_control && Owner()) Owner()->DestroyControl(this);
}

const std::wstring* Element::Attribute(const std::wstring& name) const {
  for (const auto& attribute : m_attributes) {
    if (attribute.first == name) return &attribute.second;
  }
  return nullptr;
}

std::wstring Element::AttributeOr(const std::wstring& name, const std::wstring& fallback) const {
  const std::wstring* value = Attribute(name);
  return value ? *value : fallback;
}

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

void Element::AttributeChanged(const std::wstring& name, const std::wstring* value) {
  if (name == L"style") {
    m_inline = value ? ParseDeclarations(*value) : std::vector<Declaration>();
  } else if (name.size() > 2 && name[0] == 'o' && name[1] == 'n') {
    EventType type;
    if (FindEventType(name.substr(2), &type)) Handlers().SetSource(type, value ? *value : std::wstring());
  } else if (name == L"value" && !m_valueSet && m_control) {
    SetWindowTextW(m_control, value ? value->c_str() : L"");
  }
  if (Owner()) Owner()->AttributeChanged(this, name);
}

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

void Element::SetBox(const RECT& box) {
  m_box = box;
  m_hasBox = true;
}

bool Element::IsTextInput() const {
  if (m_tag != L"input") return false;
  std::wstring type = ToLower(AttributeOr(L"type", L"text"));
  return type == L"text" || type == L"search" || type.empty();
}

bool Element::IsFocusable() const {
  if (const std::wstring* index = Attribute(L"tabindex")) {
    size_t used = 0;
    double value = ParseNumber(*index, &used);
    if (used) return value >= 0;
  }
  return IsLink() || IsTextInput() || m_tag == L"button";
}

std::wstring Element::Value() const {
  if (m_control) {
    int length = GetWindowTextLengthW(m_control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(m_control, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
  }
  return m_valueSet ? m_value : AttributeOr(L"value");
}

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

void Element::SetInnerText(const std::wstring& text) {
  RemoveAllChildren();
  if (text.empty()) return;
  TextNode* node = TextNode::Create(Owner(), text);
  AppendChild(node);
  node->Release();
}

const MemberInfo* Element::Members() const {
  static const std::vector<MemberInfo> plain = CombineMembers({kNodeMembers, EventMembers(), kElementMembers});
  static const std::vector<MemberInfo> image =
      CombineMembers({kNodeMembers, EventMembers(), kElementMembers, kImageMembers});
  static const std::vector<MemberInfo> anchor =
      CombineMembers({kNodeMembers, EventMembers(), kElementMembers, kAnchorMembers});
  static const std::vector<MemberInfo> input =
      CombineMembers({kNodeMembers, EventMembers(), kElementMembers, kInputMembers});
  if (m_tag == L"img") return image.data();
  if (m_tag == L"a") return anchor.data();
  if (m_tag == L"input") return input.data();
  return plain.data();
}

Node* Element::CloneSelf() const {
  Element* copy = Create(Owner(), m_tag);
  for (const auto& attribute : m_attributes) copy->SetAttribute(attribute.first, attribute.second);
  return copy;
}

HRESULT Element::CallImage(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  bool put = kind == CallKind::kPut;
  switch (id) {
    case kSrc:
      if (put) {
        SetAttribute(L"src", args.PutString());
      } else {
        const std::wstring* src = Attribute(L"src");
        SetString(result, src && Owner() ? Owner()->ResolveUrl(*src) : AttributeOr(L"src"));
      }
      return S_OK;
    case kAlt:
      if (put) {
        SetAttribute(L"alt", args.PutString());
      } else {
        SetString(result, AttributeOr(L"alt"));
      }
      return S_OK;
    case kWidth:
    case kHeight: {
      const wchar_t* name = id == kWidth ? L"width" : L"height";
      if (put) {
        SetAttribute(name, std::to_wstring(args.PutInt()));
        return S_OK;
      }
      if (Owner()) Owner()->UpdateLayout();
      long value = 0;
      if (HasBox()) {
        const ComputedStyle& s = Style();
        long outer = id == kWidth ? Box().right - Box().left : Box().bottom - Box().top;
        long extra = id == kWidth ? s.Border(kLeft) + s.Border(kRight) : s.Border(kTop) + s.Border(kBottom);
        value = Css(Owner(), outer - extra);
      } else {
        size_t used = 0;
        value = static_cast<long>(ParseNumber(AttributeOr(name), &used));
      }
      SetInt(result, value);
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT Element::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  bool put = kind == CallKind::kPut;
  Document* document = Owner();
  switch (id) {
    case kTagName:
      if (!put) SetString(result, Upper(m_tag));
      return S_OK;
    case kId:
    case kClassName:
    case kTitle: {
      const wchar_t* name = id == kId ? L"id" : id == kClassName ? L"class" : L"title";
      if (put) {
        SetAttribute(name, args.PutString());
      } else {
        SetString(result, AttributeOr(name));
      }
      return S_OK;
    }
    case kInnerHtml:
      if (put) {
        SetInnerHtml(args.PutString());
      } else {
        SetString(result, InnerHtml());
      }
      return S_OK;
    case kInnerText:
      if (put) {
        const VARIANT* value = args.PutValue();
        SetInnerText(value && value->vt == VT_NULL ? std::wstring() : args.PutString());
      } else {
        SetString(result, TextContent());
      }
      return S_OK;
    case kStyle:
      if (!put) {
        StyleObject* style = StyleObject::Create(this);
        SetObject(result, style);
        style->Release();
      } else {
        SetInlineText(args.PutString());
      }
      return S_OK;
    case kGetAttribute: {
      const std::wstring* value = Attribute(ToLower(args.String(0)));
      if (value) {
        SetString(result, *value);
      } else {
        SetNull(result);
      }
      return S_OK;
    }
    case kSetAttribute:
      SetAttribute(args.String(0), args.String(1));
      return S_OK;
    case kRemoveAttribute:
      RemoveAttribute(args.String(0));
      return S_OK;
    case kHasAttribute:
      SetBool(result, Attribute(ToLower(args.String(0))) != nullptr);
      return S_OK;
    case kGetElementsByTagName:
    case kGetElementsByClassName:
    case kQuerySelector:
    case kQuerySelectorAll:
      CallSearch(this, id, args, result);
      return S_OK;
    case kFocus:
      if (document) document->Focus(this);
      return S_OK;
    case kBlur:
      if (document) document->Blur(this);
      return S_OK;
    case kClick:
      if (document) document->Click(this);
      return S_OK;
    case kScrollIntoView:
      if (document) document->ScrollIntoView(this);
      return S_OK;
    case kOffsetLeft:
    case kOffsetTop:
    case kOffsetWidth:
    case kOffsetHeight: {
      if (put) return S_OK;
      if (document) document->UpdateLayout();
      long value = 0;
      if (HasBox()) {
        value = id == kOffsetLeft    ? m_box.left
                : id == kOffsetTop   ? m_box.top
                : id == kOffsetWidth ? m_box.right - m_box.left
                                     : m_box.bottom - m_box.top;
      }
      SetInt(result, Css(document, value));
      return S_OK;
    }
    case kTabIndex:
      if (put) {
        SetAttribute(L"tabindex", std::to_wstring(args.PutInt()));
      } else {
        size_t used = 0;
        const std::wstring* index = Attribute(L"tabindex");
        double value = index ? ParseNumber(*index, &used) : 0;
        SetInt(result, used ? static_cast<long>(value) : (IsFocusable() ? 0 : -1));
      }
      return S_OK;
    default:
      break;
  }
  if (m_tag == L"img" && id >= kSrc && id <= kNaturalHeight) {
    if (id == kComplete || id == kNaturalWidth || id == kNaturalHeight) {
      if (put) return S_OK;
      const ImageResource* image = m_image.get();
      bool loaded = image && image->state == ImageResource::State::kLoaded;
      if (id == kComplete) {
        SetBool(result, !image || image->state != ImageResource::State::kLoading);
      } else {
        SetInt(result, !loaded ? 0 : id == kNaturalWidth ? image->width : image->height);
      }
      return S_OK;
    }
    return CallImage(id, kind, args, result);
  }
  if (m_tag == L"a" && id == kHref) {
    if (put) {
      SetAttribute(L"href", args.PutString());
    } else {
      const std::wstring* href = Attribute(L"href");
      SetString(result, !href                                         ? std::wstring()
                        : StartsWithIgnoreCase(*href, L"javascript:") ? *href
                        : document                                   ? document->ResolveUrl(*href)
                                                                     : *href);
    }
    return S_OK;
  }
  if (m_tag == L"input" && (id == kValue || id == kType || id == kSelect)) {
    if (id == kValue) {
      if (put) {
        SetValue(args.PutString());
      } else {
        SetString(result, Value());
      }
    } else if (id == kType) {
      if (put) {
        SetAttribute(L"type", args.PutString());
      } else {
        SetString(result, ToLower(AttributeOr(L"type", L"text")));
      }
    } else if (m_control) {
      SendMessageW(m_control, EM_SETSEL, 0, -1);
    }
    return S_OK;
  }
  HRESULT hr;
  if (CallNodeMember(id, kind, args, result, &hr)) return hr;
  return DISP_E_MEMBERNOTFOUND;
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

static Element* ChildByTag(Element* parent, const wchar_t* tag) {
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
  if (id.empty()) return nullptr;
  std::vector<Element*> all;
  CollectElements(all);
  for (Element* element : all) {
    const std::wstring* value = element->Attribute(L"id");
    if (value && *value == id) return element;
  }
  return nullptr;
}

const MemberInfo* DocumentNode::Members() const {
  static const std::vector<MemberInfo> table = CombineMembers({kNodeMembers, EventMembers(), kDocumentMembers});
  return table.data();
}

HRESULT DocumentNode::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  bool put = kind == CallKind::kPut;
  Document* document = Owner();
  switch (id) {
    case kDocumentElement:
      if (!put) SetObject(result, DocumentElement());
      return S_OK;
    case kBody:
      if (!put) SetObject(result, Body());
      return S_OK;
    case kHead:
      if (!put) SetObject(result, Head());
      return S_OK;
    case kDocumentTitle:
      if (put) {
        Element* head = Head();
        Element* title = ChildByTag(head, L"title");
        if (!title && head) {
          title = Element::Create(document, L"title");
          head->AppendChild(title);
          title->Release();
        }
        if (title) title->SetInnerText(args.PutString());
      } else {
        SetString(result, document ? document->Title() : std::wstring());
      }
      return S_OK;
    case kReadyState:
      if (!put) SetString(result, document ? document->ReadyState() : L"uninitialized");
      return S_OK;
    case kActiveElement:
      if (!put) SetObject(result, document && document->FocusedElement() ? document->FocusedElement() : Body());
      return S_OK;
    case kDefaultView:
      if (!put) {
        SetObject(result, document ? document->Window() : nullptr);
      }
      return S_OK;
    case kGetElementById:
      SetObject(result, ElementById(args.String(0)));
      return S_OK;
    case kCreateElement: {
      std::wstring tag = args.String(0);
      if (!IsTagName(tag)) throw ScriptError("The tag name is not valid");
      Element* element = Element::Create(document, tag);
      SetObject(result, element);
      element->Release();
      return S_OK;
    }
    case kCreateTextNode: {
      TextNode* text = TextNode::Create(document, args.String(0));
      SetObject(result, text);
      text->Release();
      return S_OK;
    }
    case kElementFromPoint: {
      float scale = document ? document->Scale() : 1.0f;
      Element* element =
          document ? document->ElementFromPoint(static_cast<int>(args.Number(0) * scale),
                                                static_cast<int>(args.Number(1) * scale))
                   : nullptr;
      SetObject(result, element);
      return S_OK;
    }
    case kGetElementsByTagName:
    case kGetElementsByClassName:
    case kQuerySelector:
    case kQuerySelectorAll:
      CallSearch(this, id, args, result);
      return S_OK;
    default:
      break;
  }
  HRESULT hr;
  if (CallNodeMember(id, kind, args, result, &hr)) return hr;
  return DISP_E_MEMBERNOTFOUND;
}

// ---- Serialisation ----

bool IsVoidElement(const std::wstring& tag) {
  static const wchar_t* const kVoid[] = {L"br",   L"hr",   L"img",  L"input", L"meta",
                                         L"link", L"wbr",  L"area", L"base",  L"col"};
  for (const wchar_t* name : kVoid) {
    if (tag == name) return true;
  }
  return false;
}

namespace {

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
    if (element && (element->Is(L"script") || element->Is(L"style"))) {
      out += static_cast<const TextNode*>(node)->Data();
    } else {
      Escape(static_cast<const TextNode*>(node)->Data(), false, out);
    }
    return;
  }
  if (node->Type() != kElementNode) {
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
  if (IsVoidElement(element->Tag())) return;
  for (const Node* child : element->Children()) SerializeNode(child, out);
  out += L"</";
  out += element->Tag();
  out += L'>';
}

}  // namespace html
