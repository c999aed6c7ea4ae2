/*
 * Prepares the process for the window tests and turns the messages a test window receives into
 * text. The environment registers itself during static initialisation and runs before the first
 * test. Commands and notifications then pass through the message map into the log, which tests
 * search.
 */
#include "window_test_support.h"

#include <gtest/gtest.h>

#include "winkit/common_controls.h"
#include "winkit/window_module.h"

namespace {

class WindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A fatal failure here keeps googletest from running the tests.
    ASSERT_TRUE(winkit::InitCommonControlClasses());
    winkit::WindowModule().SetResourceInstance(GetModuleHandleW(nullptr));
  }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

}  // namespace

HWND RecordingWindow::CreateTopLevel(int width, int height, DWORD style) {
  // The defaults give a rectangle from (40, 40) to (440, 340), frame included.
  RECT rect = {40, 40, 40 + width, 40 + height};
  return Create(nullptr, &rect, L"Recording", style);
}

HWND RecordingWindow::CreateChild(HWND parent, UINT id, const RECT& rect) {
  return Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE, 0, id);
}

bool RecordingWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<RecordingWindow> map[] = {
      winkit::OnCommandRange(0, 0xFFFF, &RecordingWindow::OnCommandAny),
      winkit::OnNotifyRange(0, 0xFFFF, &RecordingWindow::OnNotifyAny),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT RecordingWindow::OnCommandAny(WORD code, WORD id, HWND, bool&) {
  // Id first, then code, although the parameters come the other way round.
  log.push_back(L"command:" + std::to_wstring(id) + L":" + std::to_wstring(code));
  return 0;
}

LRESULT RecordingWindow::OnNotifyAny(int id, NMHDR* header, bool&) {
  log.push_back(L"notify:" + std::to_wstring(id) + L":" + std::to_wstring(static_cast<int>(header->code)));
  return 0;
}
