/*
 * Supplies the interface table of the account check record, in which one
 * INodeAccountCheckInfoDispatch pointer answers both for its own id and for IDispatch.
 */
#include "node_account_check_info_dispatch.h"

namespace ui {

const winkit::InterfaceEntry* NodeAccountCheckInfoDispatch::Interfaces() {
  using Self = NodeAccountCheckInfoDispatch;
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<Self, INodeAccountCheckInfoDispatch>(IID_INodeAccountCheckInfoDispatch),
      winkit::Interface<Self, INodeAccountCheckInfoDispatch>(IID_IDispatch),
      winkit::Interface<Self, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::EndOfInterfaces()};
  return list;
}

}  // namespace ui
