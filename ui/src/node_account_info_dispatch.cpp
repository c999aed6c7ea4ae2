/*
 * Supplies the interface table of the new account's record; a query for IDispatch gets the same
 * INodeAccountInfoDispatch pointer as a query for its own id.
 */
#include "node_account_info_dispatch.h"

namespace ui {

const winkit::InterfaceEntry* NodeAccountInfoDispatch::Interfaces() {
  using Self = NodeAccountInfoDispatch;
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<Self, INodeAccountInfoDispatch>(IID_INodeAccountInfoDispatch),
      winkit::Interface<Self, INodeAccountInfoDispatch>(IID_IDispatch),
      winkit::Interface<Self, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::EndOfInterfaces()};
  return list;
}

}  // namespace ui
