// The nodes of a page: elements, text and the document node, each the
// script object that page script sees for it. A parent holds a reference
// on each child; the parent link is not counted. Every node belongs to one
// Document (the page engine), which it tells about changes; once the
// document has closed, nodes still held by someone are inert. The tree is
// node.cpp, what script sees of it node_binding.cpp, its markup
// node_serializer.cpp.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "html/css.h"
#include "html/events.h"
#include "html/script_object.h"

namespace html {

class Document;
class Element;
class TextNode;
struct ImageResource;

// Answered by every node: the object is one of ours (QueryInterface gives
// the Node itself, AddRef'd).
extern const IID IID_IPageNode;

enum NodeType { kElementNode = 1, kTextNode = 3, kDocumentNode = 9 };

class Node : public ScriptObject {
 public:
  int Type() const { return m_type; }
  Node* Parent() const { return m_parent; }
  const std::vector<Node*>& Children() const { return m_children; }
  Document* Owner() const { return m_document; }
  Element* AsElement();
  TextNode* AsText();
  Element* ParentElement() const;

  // Tree changes; a ScriptError for what the DOM refuses (a node into its
  // own subtree, a reference that is not a child).
  void InsertBefore(Node* child, Node* reference);
  void AppendChild(Node* child) { InsertBefore(child, nullptr); }
  void RemoveChild(Node* child);
  void RemoveAllChildren();
  Node* NextSibling() const;
  Node* PreviousSibling() const;
  int IndexOf(const Node* child) const;
  bool Contains(const Node* other) const;
  // Text of the node and its descendants.
  std::wstring TextContent() const;
  // Element descendants in document order (not the node itself).
  void CollectElements(std::vector<Element*>& out) const;

  EventHandlers& Handlers() { return m_handlers; }

  void ReleaseScriptReferences() override;
  // The document closed: forget it.
  void Detach() { m_document = nullptr; }

 protected:
  Node(Document* document, int type);
  ~Node() override;

  void* QueryPrivate(REFIID iid) override;

  // The members every node has.
  static const MemberTable& NodeMembers();
  // on* properties and addEventListener / removeEventListener.
  static const MemberTable& EventMembers();
  void Changed(bool layout);

  virtual Node* CloneSelf() const = 0;

 private:
  Node* Clone(bool deep) const;

  Document* m_document;
  int m_type;
  Node* m_parent = nullptr;
  std::vector<Node*> m_children;
  EventHandlers m_handlers;
};

// The node of script's argument, or null when it is not one of ours.
Node* NodeFromVariant(const VARIANT* value);
Node* NodeFromDispatch(IDispatch* object);

class TextNode final : public Node {
 public:
  static TextNode* Create(Document* document, const std::wstring& text);
  const std::wstring& Data() const { return m_data; }
  void SetData(const std::wstring& text);

 protected:
  const MemberTable& Members() const override;
  Node* CloneSelf() const override;

 private:
  TextNode(Document* document, const std::wstring& text);
  std::wstring m_data;
};

class Element final : public Node {
 public:
  // `tag` in any case; kept in lower case.
  static Element* Create(Document* document, const std::wstring& tag);

  const std::wstring& Tag() const { return m_tag; }
  bool Is(const wchar_t* tag) const { return m_tag == tag; }
  const std::vector<std::pair<std::wstring, std::wstring>>& Attributes() const { return m_attributes; }
  const std::wstring* Attribute(const std::wstring& name) const;
  std::wstring AttributeOr(const std::wstring& name, const std::wstring& fallback = std::wstring()) const;
  void SetAttribute(const std::wstring& name, const std::wstring& value);
  void RemoveAttribute(const std::wstring& name);
  std::wstring Id() const { return AttributeOr(L"id"); }

  // Inline style (the style attribute, also changed through element.style).
  const std::vector<Declaration>& InlineStyle() const { return m_inline; }
  void SetInlineProperty(Property property, const std::wstring& value);
  void SetInlineText(const std::wstring& cssText);
  std::wstring InlineText() const;

  ComputedStyle& Style() { return m_style; }
  const ComputedStyle& Style() const { return m_style; }

  // Where the last layout put the element (page coordinates, device pixels).
  bool HasBox() const { return m_hasBox; }
  const RECT& Box() const { return m_box; }
  void SetBox(const RECT& box);
  void ClearBox() { m_hasBox = false; }

  bool IsFocusable() const;
  // Links with an href; buttons; text inputs.
  bool IsLink() const { return m_tag == L"a" && Attribute(L"href"); }
  bool IsTextInput() const;

  // An <img>'s image, set by the document when the src is requested.
  std::shared_ptr<ImageResource>& Image() { return m_image; }
  // An <input>'s value and native edit field.
  std::wstring Value() const;
  void SetValue(const std::wstring& value);
  HWND Control() const { return m_control; }
  void SetControl(HWND control) { m_control = control; }
  const std::wstring& ValueAtFocus() const { return m_valueAtFocus; }
  void SetValueAtFocus(const std::wstring& value) { m_valueAtFocus = value; }

  // Markup of the children, escaped; and its replacement (scripts inside
  // do not run).
  std::wstring InnerHtml() const;
  void SetInnerHtml(const std::wstring& markup);
  void SetInnerText(const std::wstring& text);

 protected:
  const MemberTable& Members() const override;
  Node* CloneSelf() const override;

 private:
  Element(Document* document, const std::wstring& tag);
  ~Element() override;
  void AttributeChanged(const std::wstring& name, const std::wstring* value);

  std::wstring m_tag;
  std::vector<std::pair<std::wstring, std::wstring>> m_attributes;
  std::vector<Declaration> m_inline;
  ComputedStyle m_style;
  RECT m_box = {0, 0, 0, 0};
  bool m_hasBox = false;
  std::shared_ptr<ImageResource> m_image;
  std::wstring m_value;
  bool m_valueSet = false;
  std::wstring m_valueAtFocus;
  HWND m_control = nullptr;
};

// The script's `document`: the root of the tree, holding the html element.
class DocumentNode final : public Node {
 public:
  static DocumentNode* Create(Document* document);
  Element* DocumentElement() const;
  Element* Body() const;
  Element* Head() const;
  Element* ElementById(const std::wstring& id) const;

 protected:
  const MemberTable& Members() const override;
  Node* CloneSelf() const override { return nullptr; }

 private:
  explicit DocumentNode(Document* document);
};

// The first child element of `parent` with `tag`, or null.
Element* ChildByTag(Element* parent, const wchar_t* tag);

// Serialises a node's subtree as markup (text and attribute values escaped).
void SerializeNode(const Node* node, std::wstring& out);
// Whether an element has no end tag.
bool IsVoidElement(const std::wstring& tag);

}  // namespace html
