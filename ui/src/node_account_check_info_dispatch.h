// NodeAccountCheckInfoDispatch: a user name whose availability the main
// program checks, copied by NodeDispatch::CheckAccount into the node
// module's own record. Aggregation allowed.
#pragma once

#include <windows.h>

#include <winkit/com_object.h>
#include <winkit/dispatch_impl.h>
#include <winkit/support_error_info.h>

#include "bstr_field.h"
#include "ui.h"

namespace ui {

class NodeAccountCheckInfoDispatch
    : public winkit::ComObjectRoot,
      public winkit::DispatchImpl<INodeAccountCheckInfoDispatch, &IID_INodeAccountCheckInfoDispatch>,
      public winkit::SupportErrorInfoImpl<&IID_INodeAccountCheckInfoDispatch> {
 public:
  static constexpr bool kAllowsAggregation = true;
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_Username(BSTR* out) override { return m_username.Get(out); }
  STDMETHODIMP put_Username(BSTR value) override { return m_username.Put(value); }

 protected:
  NodeAccountCheckInfoDispatch() = default;
  ~NodeAccountCheckInfoDispatch() = default;

 private:
  BstrField m_username;
};

}  // namespace ui
