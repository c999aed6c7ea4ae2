/*
 * Node lists for scripts: a list is either a query against a root node or a fixed set of held
 * nodes, read through length, item() and numeric names. The query runs again in Items() at each
 * access, so such a list follows changes of the tree, while a snapshot keeps its nodes. A numeric
 * name becomes a DISPID in FindOtherName, and CallOther turns that back into an index.
 */
#include "html/collections.h"

#include "html/text.h"

namespace html {

namespace {

constexpr DISPID kIndexBase = 1000;

}  // namespace

NodeList* NodeList::Create(Node* root, Kind kind, const std::wstring& key) {
  NodeList* list = new NodeList(root, kind, key);
  list->AddRef();
  return list;
}

NodeList* NodeList::CreateSnapshot(const std::vector<Node*>& nodes) {
  NodeList* list = new NodeList(nullptr, kSnapshot, std::wstring());
  for (Node* node : nodes) list->m_snapshot.push_back(Hold(node));
  list->AddRef();
  return list;
}

NodeList::NodeList(Node* root, Kind kind, const std::wstring& key) : m_root(Hold(root)), m_kind(kind), m_key(key) {
  // Items() compares tags with ==, so the key is folded once here.
  if (kind == kByTag) m_key = ToLower(key);
  if (kind == kByClass) m_classes = SplitSpaces(key);
}

NodeList::~NodeList() = default;

// The returned pointers carry no reference of their own; use them before script or other code can
// change the tree.
std::vector<Node*> NodeList::Items() const {
  std::vector<Node*> out;
  switch (m_kind) {
    case kChildNodes:
      return m_root->Children();
    case kChildren:
      for (Node* child : m_root->Children()) {
        if (child->AsElement()) out.push_back(child);
      }
      return out;
    case kByTag:
    case kByClass: {
      std::vector<Element*> all;
      m_root->CollectElements(all);
      for (Element* element : all) {
        if (m_kind == kByTag) {
          if (m_key == L"*" || element->Tag() == m_key) out.push_back(element);
          continue;
        }
        // A key without words matches nothing; without this test all_found would stay true for
        // every element.
        if (m_classes.empty()) continue;
        std::wstring list = element->AttributeOr(L"class");
        bool all_found = true;
        for (const std::wstring& name : m_classes) {
          if (!ContainsWord(list, name)) all_found = false;
        }
        if (all_found) out.push_back(element);
      }
      return out;
    }
    case kSnapshot:
      for (const winkit::ComPtr<Node>& node : m_snapshot) out.push_back(node.Get());
      return out;
  }
  return out;
}

const MemberTable& NodeList::Members() const {
  using M = MembersOf<NodeList>;
  static const MemberTable table = {
      M::Property(L"length",
                  [](NodeList& list, VARIANT* result) { SetInt(result, static_cast<long>(list.Items().size())); }),
      M::Method(L"item",
                [](NodeList& list, CallArgs& args, VARIANT* result) {
                  std::vector<Node*> items = list.Items();
                  long index = args.Int(0);
                  if (index >= 0 && static_cast<size_t>(index) < items.size()) {
                    SetObject(result, items[static_cast<size_t>(index)]);
                  } else {
                    SetNull(result);
                  }
                }),
  };
  return table;
}

// Takes one to six digits, so the index stays below 1000000 and cannot overflow: "12" gives
// kIndexBase + 12 = 1012.
HRESULT NodeList::FindOtherName(const std::wstring& name, DISPID* id) const {
  if (name.empty() || name.size() > 6) return DISP_E_UNKNOWNNAME;
  long index = 0;
  for (wchar_t c : name) {
    if (c < '0' || c > '9') return DISP_E_UNKNOWNNAME;
    index = index * 10 + (c - '0');
  }
  *id = kIndexBase + index;
  return S_OK;
}

HRESULT NodeList::CallOther(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  // Writes to an index are accepted and dropped.
  if (kind == CallKind::kPut) return S_OK;
  if (id < kIndexBase) return DISP_E_MEMBERNOTFOUND;
  std::vector<Node*> items = Items();
  long index = id - kIndexBase;
  // Past the end `result` is left as the caller passed it, whereas item() sets null.
  if (index >= 0 && static_cast<size_t>(index) < items.size()) SetObject(result, items[static_cast<size_t>(index)]);
  return S_OK;
}

}  // namespace html
