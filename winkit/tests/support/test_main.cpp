// The entry of every test program: gtest's run, and the result main returns
// written to the file TOVEMO_TEST_RESULT names (tools/wine_test.py sets it).
// Wine's server sends a process SIGKILL once its Windows side has ended; when
// the Unix side has not gone yet (a loaded machine), the parent sees a kill
// instead of the status, and reads the result here.
//
// The tests run on a thread of their own, and the process ends once the
// threads they leave have ended. gtest watches every thread that used a
// per-thread value of its own (SCOPED_TRACE does) with a thread blocked on
// that thread's handle, and 32-bit Wine now and then ends a process with a
// segmentation fault when it kills a thread blocked at the exit.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

void RecordResult(int result) {
  wchar_t path[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"TOVEMO_TEST_RESULT", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char text[16];
  int size = std::snprintf(text, sizeof(text), "%d\n", result);
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

DWORD WINAPI RunTests(void* result) {
  *static_cast<int*>(result) = RUN_ALL_TESTS();
  return 0;
}

// Handles of this process's threads other than the calling one.
std::vector<HANDLE> OtherThreads() {
  std::vector<HANDLE> threads;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return threads;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
    if (HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID)) threads.push_back(thread);
  }
  CloseHandle(snapshot);
  return threads;
}

// Waits up to `boundMs` for the other threads to end; a thread that a test
// left running stays, and the process ends as before.
void AwaitOtherThreads(DWORD boundMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<HANDLE> threads = OtherThreads();
    if (threads.empty()) return;
    const DWORD spent = GetTickCount() - start;
    DWORD status = WAIT_TIMEOUT;
    if (spent < boundMs && threads.size() <= MAXIMUM_WAIT_OBJECTS) {
      status = WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, boundMs - spent);
    }
    for (HANDLE thread : threads) CloseHandle(thread);
    if (status != WAIT_OBJECT_0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int result = 1;
  HANDLE runner = CreateThread(nullptr, 0, RunTests, &result, 0, nullptr);
  if (!runner) {
    result = RUN_ALL_TESTS();
  } else {
    WaitForSingleObject(runner, INFINITE);
    CloseHandle(runner);
    AwaitOtherThreads(1000);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  RecordResult(result);
  return result;
}
