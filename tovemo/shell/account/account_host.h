// What the account windows need of the running program beside the
// program host's repository, palette and application window: the node, the
// settings and the service's addresses. The application implements it; the
// host must outlive every window given it.
#pragma once

#include <windows.h>

#include "program_host.h"
#include "ui/exports.h"

namespace tovemo {

class Settings;
class ServiceAddress;

class AccountHost : public ProgramHost {
 public:
  // The node object, not AddRef'd; null when there is none.
  virtual INodeDispatch* Node() = 0;
  virtual Settings& AccountSettings() = 0;
  virtual const ServiceAddress& Service() = 0;
};

}  // namespace tovemo
