#include "html/collections.h"

#include "html/text.h"

namespace html {

namespace {

constexpr DISPID kLength = 1;
constexpr DISPID kItem = 2;
constexpr DISPID kIndexBase = 1000;

const MemberInfo kListMembers[] = {{L"length", kLength, false}, {L"item", kItem, true}, {nullptr, 0, false}};

}  // namespace

std::vector<MemberInfo> CombineMembers(std::initializer_list<const MemberInfo*> parts) {
  std::vector<MemberInfo> out;
  for (const MemberInfo* part : parts) {
    for (const MemberInfo* m = part; m->name; ++m) out.push_back(*m);
  }
  out.push_back({nullptr, 0, false});
  return out;
}

NodeList* NodeList::Create(Node* root, Kind kind, const std::wstring& key) {
  NodeList* list = new NodeList(root, kind, key);
  list->AddRef();
  return list;
}

NodeList* NodeList::CreateSnapshot(const std::vector<Node*>& nodes) {
  NodeList* list = new NodeList(nullptr, kSnapshot, std::wstring());
  for (Node* node : nodes) {
    node->AddRef();
    list->m_snapshot.push_back(node);
  }
  list->AddRef();
  return list;
}

NodeList::NodeList(Node* root, Kind kind, const std::wstring& key) : m_root(root), m_kind(kind), m_key(key) {
  if (m_root) m_root->AddRef();
  if (kind == kByTag) m_key = ToLower(key);
  if (kind == kByClass) m_classes = SplitSpaces(key);
}

NodeList::~NodeList() {
  if (m_root) m_root->Release();
  for (Node* node : m_snapshot) node->Release();
}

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
      return m_snapshot;
  }
  return out;
}

const MemberInfo* NodeList::Members() const { return kListMembers; }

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

HRESULT NodeList::Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  if (kind == CallKind::kPut) return S_OK;
  std::vector<Node*> items = Items();
  if (id == kLength) {
    SetInt(result, static_cast<long>(items.size()));
    return S_OK;
  }
  long index = -1;
  if (id == kItem) {
    index = args.Int(0);
  } else if (id >= kIndexBase) {
    index = id - kIndexBase;
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (index >= 0 && static_cast<size_t>(index) < items.size()) {
    SetObject(result, items[static_cast<size_t>(index)]);
  } else if (id == kItem) {
    SetNull(result);
  }
  return S_OK;
}

}  // namespace html
