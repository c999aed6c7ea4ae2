// The single-instance check in one process: the mutex, and the probe that
// only asks windows of the main frame's class and restores what it finds.
#include <gtest/gtest.h>

#include "instance_probe.h"
#include "single_instance.h"

namespace {

LONG g_decoyProbes = 0;
LONG g_restoreRequests = 0;
DWORD g_frameAnswer = kInstanceProbeAck;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInstanceProbeMessage) {
    if (wParam == kInstanceProbeRestore) ++g_restoreRequests;
    return g_frameAnswer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Another program's window that happens to answer the same value.
LRESULT CALLBACK DecoyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInstanceProbeMessage) {
    ++g_decoyProbes;
    return kInstanceProbeAck;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* className, WNDPROC proc) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, L"", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr, wc.hInstance,
                         nullptr);
}

}  // namespace

TEST(SingleInstance, TheSecondCheckOfTheSameNameSeesTheFirst) {
  EXPECT_TRUE(tovemo::IsFirstInstance());
  EXPECT_FALSE(tovemo::IsFirstInstance());
}

TEST(SingleInstance, OnlyTheMainFramesClassIsProbedAndItIsRestoredAndBroughtForward) {
  HWND decoy = MakeWindow(L"TovemoSingleInstanceDecoy", &DecoyProc);
  HWND frame = MakeWindow(L"TovemoMainFrameWindow", &FrameProc);
  ASSERT_TRUE(decoy && frame);
  ShowWindow(decoy, SW_SHOW);
  struct Case {
    int show;
    const char* name;
  };
  for (const Case& c : {Case{SW_HIDE, "hidden"}, Case{SW_SHOWMINIMIZED, "minimised"}, Case{SW_SHOW, "shown"}}) {
    SCOPED_TRACE(c.name);
    ShowWindow(frame, c.show);
    g_decoyProbes = 0;
    g_restoreRequests = 0;
    EXPECT_EQ(tovemo::BringRunningInstanceForward(), frame);
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_FALSE(IsIconic(frame));
    EXPECT_EQ(g_decoyProbes, 0);
    // The running instance is asked to come forward itself (the foreground is its to take then).
    EXPECT_EQ(g_restoreRequests, 1);
  }

  // A main-frame window that answers something else is not the program.
  g_frameAnswer = kInstanceProbeAck + 1;
  ShowWindow(frame, SW_HIDE);
  g_restoreRequests = 0;
  EXPECT_EQ(tovemo::BringRunningInstanceForward(), nullptr);
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_EQ(g_restoreRequests, 0);
  g_frameAnswer = kInstanceProbeAck;
  DestroyWindow(frame);
  DestroyWindow(decoy);
}
