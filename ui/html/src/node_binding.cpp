// What page script sees of the nodes: one table of members per kind (every
// node, the on* handlers, elements and the extras of img, a and input, text,
// the document), each member's getter, setter or method next to its name.
#include "html/node.h"

#include "html/collections.h"
#include "html/document.h"
#include "html/image.h"
#include "html/style.h"
#include "html/style_object.h"
#include "html/text.h"
#include "html/window_object.h"

namespace html {

namespace {

// Changes only ASCII a to z, where 32 is the distance from 'a' (97) to 'A' (65), so "h1" becomes
// "H1" and other characters stay. It returns a copy because the stored tag must keep its case:
// Members() and the serializer compare tags with lower-case names.
std::wstring Upper(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<wchar_t>(c - 32);
  }
  return out;
}

// Accepts 1 to 64 ASCII letters, digits or hyphens. createElement relies on this test, because
// SerializeNode writes a tag unescaped: a space, '>' or quote in it would change the markup that
// innerHTML returns.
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
  // A selector that does not parse is reported to the script as an error, so an empty result means
  // only that nothing matched.
  if (!ParseSelectorList(text, &selectors)) throw ScriptError("The selector is not valid");
  Document* document = root->Owner();
  MatchState state;
  // Matching gets the focused element through the state. A node without a document leaves the
  // state at its defaults.
  if (document) state.focus = document->FocusedElement();
  std::vector<Element*> all;
  root->CollectElements(all);
  std::vector<Node*> out;
  for (Element* element : all) {
    if (MatchesAny(selectors, element, state)) {
      out.push_back(element);
      // With `first` the search stops at the first match in the order CollectElements gave, so the
      // result holds at most one node.
      if (first) break;
    }
  }
  return out;
}

void SetList(VARIANT* result, NodeList* created) {
  // Adopt takes over the reference that comes with the new list, and `list` drops it on return.
  // The result therefore needs a reference of its own by then. The same pattern serves every
  // object created for script below.
  auto list = winkit::ComPtr<NodeList>::Adopt(created);
  SetObject(result, list.Get());
}

// CSS pixels of a device length.
long Css(Document* document, long device) {
  // Without a document the scale is 1. Adding a half before the cast rounds lengths from zero up
  // to the nearest pixel: 101 device pixels at scale 1.5 are 67.33, then 67.83, and give 67.
  float scale = document ? document->Scale() : 1.0f;
  return static_cast<long>(device / scale + 0.5f);
}

// The searches of elements and of the document.
const MemberTable& SearchMembers() {
  using M = MembersOf<Node>;
  // Built once, on the first call, and shared by all nodes. The lambdas must take whatever they
  // need from the `node` argument and may not capture one.
  static const MemberTable table = {
      M::Method(L"getElementsByTagName",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  // The list is given the node and the query, not a finished result, unlike the
                  // snapshot that querySelectorAll hands over.
                  SetList(result, NodeList::Create(&node, NodeList::kByTag, args.String(0)));
                }),
      M::Method(L"getElementsByClassName",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  SetList(result, NodeList::Create(&node, NodeList::kByClass, args.String(0)));
                }),
      M::Method(L"querySelector",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  std::vector<Node*> found = Select(&node, args.String(0), true);
                  // No match gives a null object, not an error. Only a bad selector throws, inside
                  // Select.
                  SetObject(result, found.empty() ? nullptr : found[0]);
                }),
      M::Method(L"querySelectorAll",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  // The search runs here, once, with `first` off, and the list receives the nodes
                  // found.
                  SetList(result, NodeList::CreateSnapshot(Select(&node, args.String(0), false)));
                }),
  };
  return table;
}

}  // namespace

// The members that text nodes, elements and the document have in common; each kind's Members()
// joins this table with its own. A getter here can meet any kind of node, so it has to test m_type
// before casting.
const MemberTable& Node::NodeMembers() {
  using M = MembersOf<Node>;
  // appendChild and removeChild: the child, held while it moves, is the result.
  auto change = [](void (Node::*action)(Node* child)) {
    // `action` is captured by value, because the returned lambda lives in the static table long
    // after this call has ended.
    return [action](Node& node, CallArgs& args, VARIANT* result) {
      Node* child = NodeFromVariant(args.At(0));
      if (!child) throw ScriptError("The argument is not a node");
      // Removing a child can drop the last reference the tree had on it. The hold keeps it alive
      // until the result has been set.
      winkit::ComPtr<Node> hold = Hold(child);
      (node.*action)(child);
      SetObject(result, child);
    };
  };
  static const MemberTable table = {
      M::Property(L"nodeType", [](Node& node, VARIANT* result) { SetInt(result, node.m_type); }),
      M::Property(L"nodeName",
                  [](Node& node, VARIANT* result) {
                    // Only elements have a tag, so the type is tested before the cast. An element
                    // "div" answers "DIV"; whatever is neither element nor text answers
                    // "#document".
                    SetString(result, node.m_type == kElementNode ? Upper(static_cast<Element&>(node).Tag())
                                      : node.m_type == kTextNode  ? L"#text"
                                                                  : L"#document");
                  }),
      M::Property(
          L"nodeValue",
          [](Node& node, VARIANT* result) {
            // Only text has a value. Other nodes read as null, and the setter ignores an
            // assignment to them without an error.
            if (node.m_type == kTextNode) {
              SetString(result, static_cast<TextNode&>(node).Data());
            } else {
              SetNull(result);
            }
          },
          [](Node& node, CallArgs& args) {
            if (node.m_type == kTextNode) static_cast<TextNode&>(node).SetData(args.PutString());
          }),
      M::Property(L"parentNode", [](Node& node, VARIANT* result) { SetObject(result, node.m_parent); }),
      M::Property(L"parentElement", [](Node& node, VARIANT* result) { SetObject(result, node.ParentElement()); }),
      M::Property(L"childNodes",
                  [](Node& node, VARIANT* result) { SetList(result, NodeList::Create(&node, NodeList::kChildNodes)); }),
      M::Property(L"children",
                  [](Node& node, VARIANT* result) { SetList(result, NodeList::Create(&node, NodeList::kChildren)); }),
      M::Property(L"firstChild",
                  [](Node& node, VARIANT* result) {
                    // front() on an empty vector is undefined, so a node without children answers
                    // null before it is reached. lastChild does the same for back().
                    SetObject(result, node.m_children.empty() ? nullptr : node.m_children.front());
                  }),
      M::Property(L"lastChild",
                  [](Node& node, VARIANT* result) {
                    SetObject(result, node.m_children.empty() ? nullptr : node.m_children.back());
                  }),
      M::Property(L"nextSibling", [](Node& node, VARIANT* result) { SetObject(result, node.NextSibling()); }),
      M::Property(L"previousSibling", [](Node& node, VARIANT* result) { SetObject(result, node.PreviousSibling()); }),
      M::Property(L"ownerDocument",
                  [](Node& node, VARIANT* result) {
                    // The document node has no owner and answers null, as does a node that belongs
                    // to no document. The others get Root(), the node that script knows as the
                    // document, not the internal Document object.
                    SetObject(result, node.m_type == kDocumentNode || !node.m_document ? nullptr : node.m_document->Root());
                  }),
      M::Property(
          L"textContent",
          [](Node& node, VARIANT* result) {
            // The document reads as null, and assigning to it does nothing, because the setter
            // below has no branch for it.
            if (node.m_type == kDocumentNode) {
              SetNull(result);
            } else {
              SetString(result, node.TextContent());
            }
          },
          [](Node& node, CallArgs& args) {
            if (node.m_type == kTextNode) {
              static_cast<TextNode&>(node).SetData(args.PutString());
            } else if (node.m_type == kElementNode) {
              // An element takes the same path as innerText, except that null gets no special
              // treatment here.
              static_cast<Element&>(node).SetInnerText(args.PutString());
            }
          }),
      M::Method(L"appendChild", change(&Node::AppendChild)),
      M::Method(L"removeChild", change(&Node::RemoveChild)),
      M::Method(L"insertBefore",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  Node* child = NodeFromVariant(args.At(0));
                  if (!child) throw ScriptError("The argument is not a node");
                  // Only the first argument must be a node. The second goes on as NodeFromVariant
                  // returns it, so InsertBefore decides what a missing reference node means.
                  node.InsertBefore(child, NodeFromVariant(args.At(1)));
                  SetObject(result, child);
                }),
      M::Method(L"replaceChild",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  Node* replacement = NodeFromVariant(args.At(0));
                  Node* old = NodeFromVariant(args.At(1));
                  if (!replacement || !old) throw ScriptError("The argument is not a node");
                  // The old child is the method's result, yet RemoveChild may give up the tree's
                  // last reference to it, so it is held until SetObject is done.
                  winkit::ComPtr<Node> hold = Hold(old);
                  // Replacing a node with itself must leave the tree alone; without this test the
                  // node would end up removed.
                  if (replacement != old) {
                    // Insert first, remove second: the old child marks the place. Replacing b by x
                    // in a, b, c gives a, x, b, c and then a, x, c. If the insertion throws, the
                    // old child has not been removed.
                    node.InsertBefore(replacement, old);
                    node.RemoveChild(old);
                  }
                  SetObject(result, old);
                }),
      M::Method(L"hasChildNodes",
                [](Node& node, CallArgs&, VARIANT* result) { SetBool(result, !node.m_children.empty()); }),
      M::Method(L"cloneNode",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  // Clone hands over a new reference, which `copy` releases at the end. The copy
                  // is not put into the tree here.
                  auto copy = winkit::ComPtr<Node>::Adopt(node.Clone(args.Bool(0)));
                  SetObject(result, copy.Get());
                }),
      M::Method(L"contains",
                [](Node& node, CallArgs& args, VARIANT* result) {
                  SetBool(result, node.Contains(NodeFromVariant(args.At(0))));
                }),
  };
  return table;
}

// Joined into the tables of elements and of the document but not of text nodes, which therefore
// have no on* properties or listeners. The properties are generated from the event types, so a new
// type gets its property without a change here.
const MemberTable& Node::EventMembers() {
  using M = MembersOf<Node>;
  static const MemberTable table = [] {
    MemberTable out;
    // Each number from 0 to kEventTypeCount - 1 is cast to an EventType, so the enumeration has to
    // run without gaps and EventName must know every value.
    for (int i = 0; i < kEventTypeCount; ++i) {
      EventType type = static_cast<EventType>(i);
      // `type` is captured by value: the getter and setter run long after the loop variable is
      // gone.
      out.push_back(M::Property(
          std::wstring(L"on") + EventName(type),
          [type](Node& node, VARIANT* result) {
            // With a document the answer comes from HandlerOf, which is given the node's handlers;
            // only a node without one reads its own set directly.
            SetObject(result, node.m_document ? node.m_document->HandlerOf(node.m_handlers, type)
                                              : node.m_handlers.Handler(type));
          },
          [type](Node& node, CallArgs& args) {
            const VARIANT* value = args.PutValue();
            // Only an object can become a handler. Anything else, such as null, a number or a
            // string, passes nullptr for this type.
            node.m_handlers.SetHandler(type, value && value->vt == VT_DISPATCH ? value->pdispVal : nullptr);
          }));
    }
    out.push_back(M::Method(L"addEventListener", [](Node& node, CallArgs& args, VARIANT*) {
      // Adding and removing share ChangeListener and differ only in the last argument. The event
      // goes in by name as the script wrote it, not as an EventType.
      node.m_handlers.ChangeListener(args.String(0), args.Object(1), true);
    }));
    out.push_back(M::Method(L"removeEventListener", [](Node& node, CallArgs& args, VARIANT*) {
      node.m_handlers.ChangeListener(args.String(0), args.Object(1), false);
    }));
    return out;
  }();
  return table;
}

// Text gets the common members and its own two, with neither events nor searches. `data` is
// written through SetData, the same way as nodeValue and textContent, so a change to text has one
// path.
const MemberTable& TextNode::Members() const {
  using M = MembersOf<TextNode>;
  static const MemberTable text = {
      M::Property(
          L"data", [](TextNode& node, VARIANT* result) { SetString(result, node.m_data); },
          [](TextNode& node, CallArgs& args) { node.SetData(args.PutString()); }),
      M::Property(L"length",
                  [](TextNode& node, VARIANT* result) { SetInt(result, static_cast<long>(node.m_data.size())); }),
  };
  static const MemberTable table = JoinMembers({&NodeMembers(), &text});
  return table;
}

// Small factories build the repeated kinds of property, the static tables are made from them on
// the first call, and the tag then picks one. The tables serve every element, so nothing in them
// may depend on the `this` of that first call. Members for another tag need an extras table, a
// joined table and a test at the end.
const MemberTable& Element::Members() const {
  using M = MembersOf<Element>;
  // A property that is the attribute `attribute` as it stands.
  auto attribute = [](const wchar_t* name, const wchar_t* attribute) {
    // Script name and attribute name are separate because they can differ, as className and class
    // do. The lambdas keep only the pointer, so the attribute name has to outlive the table;
    // string literals do.
    return M::Property(
        name, [attribute](Element& element, VARIANT* result) { SetString(result, element.AttributeOr(attribute)); },
        [attribute](Element& element, CallArgs& args) { element.SetAttribute(attribute, args.PutString()); });
  };
  // offsetLeft ...: a measure of the element's box, in CSS pixels.
  auto offset = [](const wchar_t* name, long (*measure)(const RECT& box)) {
    return M::Property(name, [measure](Element& element, VARIANT* result) {
      Document* document = element.Owner();
      // Script may have changed the page since the last layout, so layout is brought up to date
      // before the box is read.
      if (document) document->UpdateLayout();
      // An element without a box measures 0. A left edge at 30 device pixels with scale 1.5 reads
      // as 20.
      SetInt(result, Css(document, element.m_hasBox ? measure(element.m_box) : 0));
    });
  };
  // An image's width or height: its laid-out content box, else the attribute.
  auto size = [](const wchar_t* name, bool width) {
    return M::Property(
        name,
        [name, width](Element& element, VARIANT* result) {
          // The update must come before HasBox(), since layout can change whether the image has a
          // box and how large it is.
          if (element.Owner()) element.Owner()->UpdateLayout();
          long value = 0;
          if (element.HasBox()) {
            const ComputedStyle& s = element.Style();
            const RECT& box = element.Box();
            // The borders come off in device pixels, before the conversion. A box 320 wide with
            // borders of 10 on both sides leaves 300, which at scale 1.5 reads as 200.
            long outer = width ? box.right - box.left : box.bottom - box.top;
            long extra = width ? s.Border(kLeft) + s.Border(kRight) : s.Border(kTop) + s.Border(kBottom);
            value = Css(element.Owner(), outer - extra);
          } else {
            // Without a box the attribute of the same name is parsed and its fraction cut off, so
            // 120.7 reads as 120. `used` is only there for the call; its value is not looked at.
            size_t used = 0;
            value = static_cast<long>(ParseNumber(element.AttributeOr(name), &used));
          }
          SetInt(result, value);
        },
        [name](Element& element, CallArgs& args) { element.SetAttribute(name, std::to_wstring(args.PutInt())); });
  };
  // An image's complete, naturalWidth or naturalHeight.
  auto loaded = [](const wchar_t* name, void (*answer)(const ImageResource* image, VARIANT* result)) {
    // The image may not exist yet, so `answer` can be passed null and each function given here has
    // to deal with that.
    return M::Property(name, [answer](Element& element, VARIANT* result) { answer(element.m_image.get(), result); });
  };
  auto document = [](void (Document::*action)(Element*)) {
    return [action](Element& element, CallArgs&, VARIANT*) {
      // An element that belongs to no document ignores the call without an error. The script's
      // arguments are not looked at and the result is left alone.
      if (Document* owner = element.Owner()) (owner->*action)(&element);
    };
  };

  static const MemberTable own = {
      M::Property(L"tagName", [](Element& element, VARIANT* result) { SetString(result, Upper(element.m_tag)); }),
      attribute(L"id", L"id"),
      attribute(L"className", L"class"),
      attribute(L"title", L"title"),
      M::Property(
          L"innerHTML", [](Element& element, VARIANT* result) { SetString(result, element.InnerHtml()); },
          [](Element& element, CallArgs& args) { element.SetInnerHtml(args.PutString()); }),
      M::Property(
          L"innerText", [](Element& element, VARIANT* result) { SetString(result, element.TextContent()); },
          [](Element& element, CallArgs& args) {
            // A real null is caught before the string conversion and empties the element; other
            // values become text through PutString.
            const VARIANT* value = args.PutValue();
            element.SetInnerText(value && value->vt == VT_NULL ? std::wstring() : args.PutString());
          }),
      M::Property(
          L"style",
          [](Element& element, VARIANT* result) {
            auto style = winkit::ComPtr<StyleObject>::Adopt(StyleObject::Create(&element));
            SetObject(result, style.Get());
          },
          [](Element& element, CallArgs& args) { element.SetInlineText(args.PutString()); }),
      M::Method(L"getAttribute",
                [](Element& element, CallArgs& args, VARIANT* result) {
                  // The name is lowered before the lookup, so "ID" finds id. A missing attribute
                  // gives null, which script can tell from an attribute that is present but empty.
                  const std::wstring* value = element.Attribute(ToLower(args.String(0)));
                  if (value) {
                    SetString(result, *value);
                  } else {
                    SetNull(result);
                  }
                }),
      M::Method(L"setAttribute",
                [](Element& element, CallArgs& args, VARIANT*) { element.SetAttribute(args.String(0), args.String(1)); }),
      M::Method(L"removeAttribute",
                [](Element& element, CallArgs& args, VARIANT*) { element.RemoveAttribute(args.String(0)); }),
      M::Method(L"hasAttribute",
                [](Element& element, CallArgs& args, VARIANT* result) {
                  SetBool(result, element.Attribute(ToLower(args.String(0))) != nullptr);
                }),
      M::Method(L"focus", document(&Document::Focus)),
      M::Method(L"blur", document(&Document::Blur)),
      M::Method(L"click", document(&Document::Click)),
      M::Method(L"scrollIntoView", document(&Document::ScrollIntoView)),
      offset(L"offsetLeft", [](const RECT& box) -> long { return box.left; }),
      offset(L"offsetTop", [](const RECT& box) -> long { return box.top; }),
      offset(L"offsetWidth", [](const RECT& box) -> long { return box.right - box.left; }),
      offset(L"offsetHeight", [](const RECT& box) -> long { return box.bottom - box.top; }),
      M::Property(
          L"tabIndex",
          [](Element& element, VARIANT* result) {
            size_t used = 0;
            const std::wstring* index = element.Attribute(L"tabindex");
            double value = index ? ParseNumber(*index, &used) : 0;
            // `used` stays 0 when there is no attribute or no number was read, and the default
            // then applies: 0 for an element that can take the focus, -1 for others. A tabindex of
            // "3" reads as 3.
            SetInt(result, used ? static_cast<long>(value) : (element.IsFocusable() ? 0 : -1));
          },
          [](Element& element, CallArgs& args) { element.SetAttribute(L"tabindex", std::to_wstring(args.PutInt())); }),
  };
  static const MemberTable imageExtras = {
      M::Property(
          L"src",
          [](Element& element, VARIANT* result) {
            const std::wstring* src = element.Attribute(L"src");
            // Script reads the resolved address, while getAttribute("src") returns the text as
            // written. Without a document there is nothing to resolve against, and the plain
            // attribute is returned.
            SetString(result, src && element.Owner() ? element.Owner()->ResolveUrl(*src) : element.AttributeOr(L"src"));
          },
          [](Element& element, CallArgs& args) { element.SetAttribute(L"src", args.PutString()); }),
      attribute(L"alt", L"alt"),
      size(L"width", true),
      size(L"height", false),
      loaded(L"complete",
             [](const ImageResource* image, VARIANT* result) {
               // Only an image still loading is incomplete. No image at all counts as complete, as
               // does every other state, so complete alone does not prove that there is a picture.
               SetBool(result, !image || image->state != ImageResource::State::kLoading);
             }),
      loaded(L"naturalWidth",
             [](const ImageResource* image, VARIANT* result) {
               // The size counts only in the loaded state; before that, or without an image, it is
               // 0.
               SetInt(result, image && image->state == ImageResource::State::kLoaded ? image->width : 0);
             }),
      loaded(L"naturalHeight",
             [](const ImageResource* image, VARIANT* result) {
               SetInt(result, image && image->state == ImageResource::State::kLoaded ? image->height : 0);
             }),
  };
  static const MemberTable anchorExtras = {
      M::Property(
          L"href",
          [](Element& element, VARIANT* result) {
            const std::wstring* href = element.Attribute(L"href");
            Document* document = element.Owner();
            // The cases are tested in order: a missing attribute is empty text, a javascript: link
            // stays as written because it holds script and not an address, and the rest is
            // resolved where a document exists. The prefix matches in any case.
            SetString(result, !href                                         ? std::wstring()
                              : StartsWithIgnoreCase(*href, L"javascript:") ? *href
                              : document                                   ? document->ResolveUrl(*href)
                                                                           : *href);
          },
          [](Element& element, CallArgs& args) { element.SetAttribute(L"href", args.PutString()); }),
  };
  static const MemberTable inputExtras = {
      M::Property(
          L"value", [](Element& element, VARIANT* result) { SetString(result, element.Value()); },
          [](Element& element, CallArgs& args) { element.SetValue(args.PutString()); }),
      M::Property(
          L"type",
          [](Element& element, VARIANT* result) { SetString(result, ToLower(element.AttributeOr(L"type", L"text"))); },
          [](Element& element, CallArgs& args) { element.SetAttribute(L"type", args.PutString()); }),
      M::Method(L"select",
                [](Element& element, CallArgs&, VARIANT*) {
                  // The range 0 to -1 selects the whole text of an edit control. An input without
                  // a native control does nothing.
                  if (element.m_control) SendMessageW(element.m_control, EM_SETSEL, 0, -1);
                }),
  };

  // The joins run once, in this order, and read the tables above, so `own` and the extras must be
  // declared before them.
  static const MemberTable plain = JoinMembers({&NodeMembers(), &EventMembers(), &own, &SearchMembers()});
  static const MemberTable withImage =
      JoinMembers({&NodeMembers(), &EventMembers(), &own, &SearchMembers(), &imageExtras});
  static const MemberTable withAnchor =
      JoinMembers({&NodeMembers(), &EventMembers(), &own, &SearchMembers(), &anchorExtras});
  static const MemberTable withInput =
      JoinMembers({&NodeMembers(), &EventMembers(), &own, &SearchMembers(), &inputExtras});
  // The comparison is exact, so it relies on m_tag being in lower case; a tag "IMG" would get the
  // plain table.
  if (m_tag == L"img") return withImage;
  if (m_tag == L"a") return withAnchor;
  if (m_tag == L"input") return withInput;
  return plain;
}

// The document has events and searches like an element but none of the element's own members, such
// as innerHTML or style. Many getters here allow for a document node whose Owner() is null and
// answer with a neutral value.
const MemberTable& DocumentNode::Members() const {
  using M = MembersOf<DocumentNode>;
  static const MemberTable own = {
      M::Property(L"documentElement",
                  [](DocumentNode& node, VARIANT* result) { SetObject(result, node.DocumentElement()); }),
      M::Property(L"body", [](DocumentNode& node, VARIANT* result) { SetObject(result, node.Body()); }),
      M::Property(L"head", [](DocumentNode& node, VARIANT* result) { SetObject(result, node.Head()); }),
      M::Property(
          L"title",
          [](DocumentNode& node, VARIANT* result) {
            SetString(result, node.Owner() ? node.Owner()->Title() : std::wstring());
          },
          [](DocumentNode& node, CallArgs& args) {
            Element* head = node.Head();
            Element* title = ChildByTag(head, L"title");
            // A page without a title element gets one, appended to its head. Without a head there
            // is no place for it, and the assignment has no effect.
            if (!title && head) {
              auto created = winkit::ComPtr<Element>::Adopt(Element::Create(node.Owner(), L"title"));
              head->AppendChild(created.Get());
              // `created` lets go of its reference at the end of this block; from then on `title`
              // is valid because the head keeps its child.
              title = created.Get();
            }
            if (title) title->SetInnerText(args.PutString());
          }),
      M::Property(L"readyState",
                  [](DocumentNode& node, VARIANT* result) {
                    SetString(result, node.Owner() ? node.Owner()->ReadyState() : L"uninitialized");
                  }),
      M::Property(L"activeElement",
                  [](DocumentNode& node, VARIANT* result) {
                    Document* document = node.Owner();
                    // When nothing has the focus, or there is no document, the body is the answer.
                    SetObject(result,
                              document && document->FocusedElement() ? document->FocusedElement() : node.Body());
                  }),
      M::Property(L"defaultView",
                  [](DocumentNode& node, VARIANT* result) {
                    SetObject(result, node.Owner() ? node.Owner()->Window() : nullptr);
                  }),
      M::Method(L"getElementById",
                [](DocumentNode& node, CallArgs& args, VARIANT* result) {
                  SetObject(result, node.ElementById(args.String(0)));
                }),
      M::Method(L"createElement",
                [](DocumentNode& node, CallArgs& args, VARIANT* result) {
                  std::wstring tag = args.String(0);
                  // Tested before the element is created, so a bad name throws with nothing to
                  // undo.
                  if (!IsTagName(tag)) throw ScriptError("The tag name is not valid");
                  // The new element is in no tree yet, so once `element` lets go, the result is
                  // what keeps it alive until the script inserts it.
                  auto element = winkit::ComPtr<Element>::Adopt(Element::Create(node.Owner(), tag));
                  SetObject(result, element.Get());
                }),
      M::Method(L"createTextNode",
                [](DocumentNode& node, CallArgs& args, VARIANT* result) {
                  auto text = winkit::ComPtr<TextNode>::Adopt(TextNode::Create(node.Owner(), args.String(0)));
                  SetObject(result, text.Get());
                }),
      M::Method(L"elementFromPoint",
                [](DocumentNode& node, CallArgs& args, VARIANT* result) {
                  Document* document = node.Owner();
                  // Script passes CSS pixels and the document expects device pixels, the reverse
                  // of Css(): 100 at scale 1.5 becomes 150. The cast cuts off fractions.
                  float scale = document ? document->Scale() : 1.0f;
                  Element* element =
                      document ? document->ElementFromPoint(static_cast<int>(args.Number(0) * scale),
                                                            static_cast<int>(args.Number(1) * scale))
                               : nullptr;
                  SetObject(result, element);
                }),
  };
  static const MemberTable table = JoinMembers({&NodeMembers(), &EventMembers(), &own, &SearchMembers()});
  return table;
}

}  // namespace html
