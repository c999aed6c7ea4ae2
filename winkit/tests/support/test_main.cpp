// The entry of every test program: gtest's run, and the result main returns
// written to the file TOVEMO_TEST_RESULT names (tools/wine_test.py sets it).
// Wine's server sends a process SIGKILL once its Windows side has ended; when
// the Unix side has not gone yet (a loaded machine), the parent sees a kill
// instead of the status, and reads the result here.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  RecordResult(result);
  return result;
}
