// The copy of an account record into the node module's own record, read
// through the record's interface so any implementation of it works. The
// first failure (reading a property, converting it, setting it) ends the
// copy and is returned.
#pragma once

#include <windows.h>

#include "net/node.h"
#include "ui.h"

namespace ui {

HRESULT CopyAccountInfo(INodeAccountInfoDispatch* record, net::INodeAccountInfo** out);
HRESULT CopyAccountCheckInfo(INodeAccountCheckInfoDispatch* record, net::INodeAccountCheckInfo** out);

}  // namespace ui
