// Helpers of the local file tests: a temporary folder removed afterwards,
// string containers built from literals and direct Win32 reads and writes,
// so tests check the disk without the code under test.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "temp_folder.h"

namespace filetest {

using testsupport::TempFolder;

// A 16-bit container holding a copy of a text.
class WText {
 public:
  // Not explicit, so a wide string converts where a WText is wanted; the default argument makes an
  // empty container for use as an output.
  WText(const std::wstring& text = std::wstring()) {
    KEL_WStringAlloc(&m_text, text.c_str(), static_cast<uint32>(text.size()), 0);
  }
  ~WText() { KEL_WStringFree(&m_text); }
  // A copy would hold the same container data, and both destructors would free it.
  WText(const WText&) = delete;
  WText& operator=(const WText&) = delete;
  // The pointer is lent for calls that read or fill the container; this object still frees it.
  qvWStringContainer* Get() { return &m_text; }
  // Builds the string from the reported length, not up to a terminator, and copies it, so the
  // result outlives the container.
  std::wstring Str() const {
    const char16* data = nullptr;
    uint32 length = KEL_WStringGetConstantData(&m_text, &data, nullptr);
    return std::wstring(data, length);
  }

 private:
  qvWStringContainer m_text;
};

// An 8-bit container holding a copy of bytes.
class CText {
 public:
  // Works as WText does, with the size counted in bytes.
  CText(const std::string& text = std::string()) {
    KEL_StringAlloc(&m_text, text.c_str(), static_cast<uint32>(text.size()), 0);
  }
  ~CText() { KEL_StringFree(&m_text); }
  CText(const CText&) = delete;
  CText& operator=(const CText&) = delete;
  qvStringContainer* Get() { return &m_text; }
  // Copies by length, so zero bytes inside the data are kept.
  std::string Str() const {
    const char* data = nullptr;
    uint32 length = KEL_StringGetConstantData(&m_text, &data, nullptr);
    return std::string(data, length);
  }

 private:
  qvStringContainer m_text;
};

// Converts to UTF-8 in two calls, the first of which measures. The length is passed explicitly, so
// no terminator is counted: a single U+00E9 gives a size of 2. Empty text gives a size of 0 and an
// empty string.
inline std::string Narrow(const std::wstring& text) {
  std::string out;
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  out.resize(size);
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

// Any failure to read the attributes counts as absent, including a path that access rights hide.
inline bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsDirectoryOnDisk(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
  // out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Replaces an existing file's contents and closes the handle before returning, so the code under
// test can open the file at once. A short write counts as failure.
inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// Returns a marker when the file cannot be opened, which tells that case from an empty file's
// empty string.
inline std::string ReadBytes(const std::wstring& path) {
  // Sharing reads and writes lets this open a file that other code still holds open for writing,
  // if that code shares reading.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  // Reads in blocks until nothing more comes: 5000 bytes arrive as 4096, then 904, then a zero
  // read ends the loop.
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

// A new local file over `path`; the result code in `rv`.
inline kelcore::InterfacePtr<qvILocalFile> NewFile(const std::wstring& path, bool followLinks = false,
                                                   qvresult* rv = nullptr) {
  kelcore::InterfacePtr<qvILocalFile> file;
  WText text(path);
  qvresult result = KEL_NewFile(text.Get(), followLinks ? 1 : 0, file.Receive());
  if (rv) *rv = result;
  // On failure the pointer is returned as the call left it, so callers that expect an error look
  // at `rv`.
  return file;
}

// The marker contains characters that Windows file names cannot have, so a failed call never
// compares equal to a real path.
inline std::wstring PathOf(qvIFile* file) {
  WText out;
  if (KEL_FAILED(file->GetPath(out.Get()))) return L"<failed>";
  return out.Str();
}

// Reports failure with the same marker as PathOf, so an unresolved link shows up as a readable
// mismatch.
inline std::wstring TargetOf(qvIFile* file) {
  WText out;
  if (KEL_FAILED(file->GetTarget(out.Get()))) return L"<failed>";
  return out.Str();
}

}  // namespace filetest
