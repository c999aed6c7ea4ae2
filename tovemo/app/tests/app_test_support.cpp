#include "app_test_support.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cwchar>
#include <map>

#include "framework.h"
#include "own_windows.h"
#include "winkit/window_module.h"

namespace apptest {
namespace {

std::map<UINT_PTR, ThreadTicker*>& Tickers() {
  static std::map<UINT_PTR, ThreadTicker*> tickers;
  return tickers;
}

// skinpak.dll as the resource instance, the framework with kelaux, and COM
// for the thread, as the program has them.
class ProgramEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_skinpak = LoadLibraryW(L"skinpak.dll");
    ASSERT_NE(m_skinpak, nullptr);
    winkit::WindowModule().SetResourceInstance(m_skinpak);
    m_services = tovemo::StartFramework();
    CoInitialize(nullptr);
  }
  void TearDown() override {
    CoUninitialize();
    if (m_services) KEL_Shutdown(m_services);
    winkit::WindowModule().SetResourceInstance(nullptr);
    FreeLibrary(m_skinpak);
  }

 private:
  HMODULE m_skinpak = nullptr;
  qvIServiceManager* m_services = nullptr;
};

::testing::Environment* const g_registered = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

}  // namespace

ThreadTicker::ThreadTicker(std::function<bool()> step, DWORD ms)
    : m_step(std::move(step)), m_deadline(GetTickCount() + ms), m_timer(SetTimer(nullptr, 0, 20, &OnTick)) {
  Tickers()[m_timer] = this;
}

ThreadTicker::~ThreadTicker() {
  KillTimer(nullptr, m_timer);
  Tickers().erase(m_timer);
}

void CALLBACK ThreadTicker::OnTick(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Tickers().find(id);
  if (it == Tickers().end()) return;
  ThreadTicker* ticker = it->second;
  if (ticker->m_done) return;
  if (static_cast<LONG>(GetTickCount() - ticker->m_deadline) > 0) {
    // Out of time: whatever waits must end, so the test fails rather than hangs.
    ticker->m_done = true;
    HWND dialog = testwindows::FindOwnDialog();
    if (dialog) EndDialog(dialog, -2);
    return;
  }
  ticker->m_done = ticker->m_step();
}

}  // namespace apptest
