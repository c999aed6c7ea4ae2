// What the account windows need of the running program: the node, the
// settings, the repository, the palette, the service's addresses and the
// application window. The application implements it; the host must outlive
// every window given it.
#pragma once

#include <windows.h>

#include "ui/exports.h"

namespace repos {
struct IRepository;
}

namespace tovemo {

class Settings;
class UiPalette;
class ServiceAddress;

class AccountHost {
 public:
  virtual ~AccountHost() = default;
  // The node object, not AddRef'd; null when there is none.
  virtual INodeDispatch* Node() = 0;
  virtual Settings& AccountSettings() = 0;
  // Null when no repository is open.
  virtual repos::IRepository* Repository() = 0;
  virtual UiPalette& Palette() = 0;
  virtual const ServiceAddress& Service() = 0;
  // The main frame, or null while it does not exist.
  virtual HWND ApplicationWindow() = 0;
};

}  // namespace tovemo
