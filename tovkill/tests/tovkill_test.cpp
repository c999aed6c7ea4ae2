#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "instance_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Process {
  PROCESS_INFORMATION info = {};
  ~Process() {
    if (info.hProcess) {
      if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 99);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
  }
  bool Start(std::wstring commandLine) {
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info) != 0;
  }
  // The exit code, or -1 when the process has not ended within `ms`.
  long ExitWithin(DWORD ms) {
    if (WaitForSingleObject(info.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return static_cast<long>(code);
  }
};

// Starts the probe target and waits until its window and mutex exist.
bool StartTarget(Process& target, const wchar_t* mode, int lingerMs) {
  const std::wstring name = L"tovkill-test-ready-" + std::to_wstring(GetCurrentProcessId());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  const bool started =
      target.Start(L"tovkill_probe_target.exe " + name + L" " + mode + L" " + std::to_wstring(lingerMs)) &&
      WaitForSingleObject(ready, 10000) == WAIT_OBJECT_0;
  CloseHandle(ready);
  return started;
}

struct Found {
  DWORD process;
  HWND dialog;
};

BOOL CALLBACK FindWaitDialog(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t text[64] = {};
  HWND label = GetWindow(window, GW_CHILD);
  if (owner == found->process && IsWindowVisible(window) && label && GetWindowTextW(label, text, 64) &&
      std::wstring(text) == L"Please wait while closing Tovemo...") {
    found->dialog = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitDialogOf(const Process& p, DWORD ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  Found found = {p.info.dwProcessId, nullptr};
  while (!found.dialog && Clock::now() < end) {
    EnumWindows(&FindWaitDialog, reinterpret_cast<LPARAM>(&found));
    if (!found.dialog) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return found.dialog;
}

}  // namespace

TEST(StopUtility, WithNoMainProgramItExitsAtOnce) {
  Process tovkill;
  const auto start = Clock::now();
  ASSERT_TRUE(tovkill.Start(L"tovkill.exe"));
  EXPECT_EQ(tovkill.ExitWithin(5000), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(StopUtility, ClosesTheMainProgramAndWaitsForItsEndBehindTheWaitingWindow) {
  Process target;
  ASSERT_TRUE(StartTarget(target, L"answer", 1500));
  Process tovkill;
  ASSERT_TRUE(tovkill.Start(L"tovkill.exe"));

  // The target got WM_CLOSE and lingers: the waiting window shows meanwhile.
  HWND dialog = WaitDialogOf(tovkill, 5000);
  ASSERT_NE(dialog, nullptr);
  wchar_t title[16] = {L'x'};
  GetWindowTextW(dialog, title, 16);
  EXPECT_STREQ(title, L"");
  EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // Escape and Enter do not close it.
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(tovkill.ExitWithin(0), -1);

  EXPECT_EQ(target.ExitWithin(10000), 7);
  EXPECT_EQ(tovkill.ExitWithin(5000), 0);
}

TEST(StopUtility, AMainProgramThatEndsAtOnceClosesTheWindowAfterItsFirstTick) {
  Process target;
  ASSERT_TRUE(StartTarget(target, L"answer", 0));
  Process tovkill;
  ASSERT_TRUE(tovkill.Start(L"tovkill.exe"));
  // The wait loop returns at its first round: well before the target's own
  // 10 s limit, however slowly processes start on a loaded machine.
  EXPECT_EQ(tovkill.ExitWithin(8000), 0);
  EXPECT_EQ(target.ExitWithin(0), 7);
}

// Windows that do not acknowledge the probe are skipped, and windows of
// other classes are not even asked: with no other window answering,
// nothing is closed.
TEST(StopUtility, WindowsThatDoNotAcknowledgeAreSkipped) {
  for (const wchar_t* mode : {L"wrong", L"hung", L"foreign"}) {
    SCOPED_TRACE(testing::Message() << "target " << mode);
    Process target;
    ASSERT_TRUE(StartTarget(target, mode, 0));
    Process tovkill;
    ASSERT_TRUE(tovkill.Start(L"tovkill.exe"));
    EXPECT_EQ(tovkill.ExitWithin(5000), 0);
    EXPECT_EQ(target.ExitWithin(0), -1) << "the target was left running";
  }
}
