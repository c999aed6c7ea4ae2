// Lists of nodes handed to script: live views of a parent's children or of
// a subtree's elements by tag or class, and snapshots (querySelectorAll).
#pragma once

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
  const MemberTable& Members() const override;
  // Indexes ("0", "1" ...) are names of their own.
  HRESULT FindOtherName(const std::wstring& name, DISPID* id) const override;
  HRESULT CallOther(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) override;

 private:
  NodeList(Node* root, Kind kind, const std::wstring& key);
  ~NodeList() override;

  winkit::ComPtr<Node> m_root;
  Kind m_kind;
  std::wstring m_key;
  std::vector<std::wstring> m_classes;
  std::vector<winkit::ComPtr<Node>> m_snapshot;
};

}  // namespace html
