// What the account windows need of the running program: the node, the
// settings, the repository, the palette, the service's addresses and the
// application window. The application implements it; the host must outlive
// every window given it.
#pragma once

#include <windows.h>

#include <string>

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

// A BSTR owned by the holder; wiped before it is freed when it held a secret.
class OwnedBstr {
 public:
  OwnedBstr() = default;
  // A text copy; a failed allocation is thrown as KEL::ComError E_OUTOFMEMORY.
  explicit OwnedBstr(const std::wstring& text, bool secret = false);
  ~OwnedBstr();
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  BSTR Get() const { return m_value; }
  BSTR* Out();
  std::wstring Text() const;

 private:
  void Free();
  BSTR m_value = nullptr;
  bool m_secret = false;
};

}  // namespace tovemo
