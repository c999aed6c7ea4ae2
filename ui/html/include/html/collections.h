// Lists of nodes handed to script: live views of a parent's children or of
// a subtree's elements by tag or class, and snapshots (querySelectorAll).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "html/node.h"
#include "html/script_object.h"

namespace html {

class NodeList final : public ScriptObject {
 public:
  enum Kind { kChildNodes, kChildren, kByTag, kByClass, kSnapshot };
  // `root` is held while the list lives.
  static NodeList* Create(Node* root, Kind kind, const std::wstring& key = std::wstring());
  // The nodes are held.
  static NodeList* CreateSnapshot(const std::vector<Node*>& nodes);

  std::vector<Node*> Items() const;

 protected:
  const MemberInfo* Members() const override;
  HRESULT FindOtherName(const std::wstring& name, DISPID* id) const override;
  HRESULT Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) override;

 private:
  NodeList(Node* root, Kind kind, const std::wstring& key);
  ~NodeList() override;

  Node* m_root;
  Kind m_kind;
  std::wstring m_key;
  std::vector<std::wstring> m_classes;
  std::vector<Node*> m_snapshot;
};

// Members of several tables in one (each part ends with a null name).
std::vector<MemberInfo> CombineMembers(std::initializer_list<const MemberInfo*> parts);

}  // namespace html
