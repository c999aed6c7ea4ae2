/*
 * Creates uniquely named folders for tests and deletes them, with their contents, from the
 * holder's destructor.
 */
#include "temp_folder.h"

namespace testsupport {

void RemoveTree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only file or folder cannot be deleted, so the attribute is cleared first.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      // Following "." or ".." would recurse into the same folder or climb out of it.
      if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

namespace {

std::wstring TempPath() {
  wchar_t temp[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp, length);
}

}  // namespace

TempFolder::TempFolder() : TempFolder(TempPath()) {}

TempFolder::TempFolder(const std::wstring& parent) {
  std::wstring base = parent;
  // GetTempPathW ends its answer with a backslash, and the name appended below brings its own.
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  static LONG counter = 0;
  // Process 1234 tries tovemo-test-1234-1 first, then -2 if that cannot be created. The counter is
  // shared by all holders of the process; after 1000 failures the path stays empty and Made() is
  // false.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = base + L"\\tovemo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(InterlockedIncrement(&counter));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      m_path = candidate;
      break;
    }
  }
}

TempFolder::~TempFolder() {
  if (!m_path.empty()) RemoveTree(m_path);
}

}  // namespace testsupport
