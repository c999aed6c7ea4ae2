// Reading what the test child program (kelcore_test_recorder.exe) recorded:
// its process id, its raw command line and the arguments its C runtime
// parsed. The child writes the file named by KEL_RECORD_FILE and exits with
// the code in KEL_RECORD_EXIT.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct ChildRecord {
  bool present = false;
  unsigned long pid = 0;
  std::string commandLine;
  std::vector<std::string> args;  // argv[1] on
};

inline std::wstring ProgramFolderPath() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

inline std::wstring RecorderPath() { return ProgramFolderPath() + L"kelcore_test_recorder.exe"; }

inline ChildRecord ReadChildRecord(const std::wstring& file) {
  ChildRecord record;
  std::ifstream in(file.c_str(), std::ios::binary);
  if (!in) return record;
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  size_t end = text.find('\n');
  if (end == std::string::npos) return record;
  record.pid = std::stoul(text.substr(0, end));
  std::vector<std::string> fields;
  for (size_t start = end + 1; start < text.size();) {
    size_t colon = text.find(':', start);
    if (colon == std::string::npos) return record;
    size_t length = std::stoul(text.substr(start, colon - start));
    fields.push_back(text.substr(colon + 1, length));
    start = colon + 1 + length + 1;
  }
  if (fields.empty()) return record;
  record.commandLine = fields.front();
  record.args.assign(fields.begin() + 1, fields.end());
  record.present = true;
  return record;
}

// Waits (at most `ms`) until the child's record can be read. The child
// renames the record into place, and the file is there before the rename's
// handle (with delete access) is closed: until then the C runtime's streams,
// which do not share deletion, cannot open it.
inline bool WaitForFile(const std::wstring& file, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HANDLE record = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (record != INVALID_HANDLE_VALUE) {
      CloseHandle(record);
      return true;
    }
    if (GetTickCount() - start > ms) return false;
    Sleep(10);
  }
}

// A temporary file name of this process, removed when the guard goes.
class TempFile {
 public:
  explicit TempFile(const wchar_t* tag) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + L"kelcore-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(s_next++) + L".txt";
    DeleteFileW(m_path.c_str());
  }
  ~TempFile() { DeleteFileW(m_path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::wstring& Path() const { return m_path; }
  std::string NativePath() const {
    char native[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, m_path.c_str(), -1, native, sizeof(native), nullptr, nullptr);
    return native;
  }

 private:
  std::wstring m_path;
  static inline int s_next = 0;
};

// Sets an environment variable for a scope (both the C runtime's and the
// process's copy), restoring the earlier state after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_had = true;
      m_old = old;
    }
    Set(value);
  }
  ~ScopedVariable() { Set(m_had ? m_old.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
    std::string assignment = m_name + "=" + (value ? value : "");
    _putenv(assignment.c_str());
    SetEnvironmentVariableA(m_name.c_str(), value);
  }
  std::string m_name;
  bool m_had = false;
  std::string m_old;
};

}  // namespace testsupport
