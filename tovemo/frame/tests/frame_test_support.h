// The main frame tests' common parts: a host over a settings file and a
// service file of the test's own, a node of ui.dll for the running
// service (the shared modal driver works the windows the frame opens).
#pragma once

#include <windows.h>

#include <string>

#include "frame_host.h"
#include "kelcore.h"
#include "service_address.h"
#include "settings.h"
#include "ui_palette.h"
#include "winkit/com_ptr.h"

namespace frametest {

// Registers net.dll with the framework (once per process); the registrar's answer.
qvresult EnsureNetModule();

class TestFrameHost : public tovemo::FrameHost {
 public:
  TestFrameHost();
  ~TestFrameHost() override;
  INodeDispatch* Node() override { return m_node.Get(); }
  tovemo::Settings& AccountSettings() override { return m_settings; }
  repos::IRepository* Repository() override { return m_repository; }
  tovemo::UiPalette& Palette() override { return m_palette; }
  const tovemo::ServiceAddress& Service() override { return m_service; }
  HWND ApplicationWindow() override { return m_appWindow; }
  tovemo::ViewServices* FrameServices() override { return m_frameServices; }
  std::wstring LongVersionText() override { return L"6.5 (build 1025, test)"; }
  uint32_t OwnVersion() override { return 0x00060005; }
  tovemo::ViewEnvironment* Views() override { return nullptr; }
  // Counted and timed; what the application does then is its own tests'.
  void EndSession() override {
    ++m_endSessions;
    m_endSessionAt = GetTickCount();
  }

  // A service file with the web domain, the web and registration ports.
  void UseService(unsigned webPort, unsigned registrationPort, const wchar_t* domain = L"tovemo.test");

  winkit::ComPtr<INodeDispatch> m_node;
  tovemo::Settings m_settings;
  repos::IRepository* m_repository = nullptr;
  tovemo::UiPalette m_palette;
  tovemo::ServiceAddress m_service;
  HWND m_appWindow = nullptr;
  tovemo::ViewServices* m_frameServices = nullptr;  // not owned
  int m_endSessions = 0;
  DWORD m_endSessionAt = 0;
  std::wstring m_settingsFile;
  std::wstring m_serviceFile;
};

// A node of ui.dll for the service's node port on 127.0.0.1.
winkit::ComPtr<INodeDispatch> MakeNode(unsigned short nodePort, HRESULT* result = nullptr);
long StateOf(INodeDispatch* node);
// A new account on the service, then signed in (bounded waits); false on failure.
bool SignUpAndSignIn(INodeDispatch* node, const wchar_t* user, const wchar_t* password);

}  // namespace frametest
