// The main frame tests' common parts: a host over a settings file and a
// service file of the test's own, a node of ui.dll for the running
// service, a bounded pump, and a driver that works the modal windows the
// frame opens from a timer of the test's thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_host.h"
#include "kelhelpers/com_ptr.h"
#include "service_address.h"
#include "settings.h"
#include "ui_palette.h"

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

  KEL::ComPtr<INodeDispatch> m_node;
  tovemo::Settings m_settings;
  repos::IRepository* m_repository = nullptr;
  tovemo::UiPalette m_palette;
  tovemo::ServiceAddress m_service;
  HWND m_appWindow = nullptr;
  int m_endSessions = 0;
  DWORD m_endSessionAt = 0;
  std::wstring m_settingsFile;
  std::wstring m_serviceFile;
};

// A node of ui.dll for the service's node port on 127.0.0.1.
KEL::ComPtr<INodeDispatch> MakeNode(unsigned short nodePort, HRESULT* result = nullptr);
long StateOf(INodeDispatch* node);
// A new account on the service, then signed in (bounded waits); false on failure.
bool SignUpAndSignIn(INodeDispatch* node, const wchar_t* user, const wchar_t* password);

// Runs this thread's messages until `done` or `ms` pass; whether it became true.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000);

// Steps run in order from a thread timer every 40 ms while the code under
// test sits in a modal loop; each answers true when it is done. After the
// limit the driver records the step it stopped at and cancels every dialog
// of the thread, so a bug fails instead of hanging.
class ModalDriver {
 public:
  explicit ModalDriver(DWORD limitMs = 20000);
  ~ModalDriver();
  ModalDriver& Then(const char* what, std::function<bool()> step);
  bool Finished() const { return m_next >= m_steps.size(); }
  const std::string& Failure() const { return m_failure; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Run();
  struct Step {
    std::string what;
    std::function<bool()> step;
  };
  std::vector<Step> m_steps;
  size_t m_next = 0;
  DWORD m_start;
  DWORD m_limit;
  UINT_PTR m_timer = 0;
  bool m_running = false;
  std::string m_failure;
};

// A visible dialog of this thread that holds control `id` (0xFFFF: a
// message box's text), or null.
HWND FindDialogWith(int id);
std::wstring ItemText(HWND dialog, int id);
// Posts a click of the button (what it opens runs outside the step).
void Click(HWND dialog, int id);

}  // namespace frametest
