// String fields of a file's version resource ("FileDescription",
// "CompanyName" ...), in the file's own language or else the user's.
#include <stdio.h>

#include <string>
#include <vector>

#include "files/file_system_layer.h"
#include "files/file_text.h"
#include "files/local_file.h"
#include "runtime/boundary.h"

namespace kelcore {
namespace {

// Counts characters with the terminator, so the longest short path accepted has 251 characters.
constexpr DWORD kShortPathBuffer = 252;

// Laid directly over the bytes of the resource's translation table, so the field order and the
// 4-byte size must stay as they are.
struct Translation {
  WORD language;
  WORD codePage;
};

// The path whose version resource size is asked for: its short form when it
// has one that fits.
std::wstring SizingPath(const std::wstring& path) {
  wchar_t buffer[kShortPathBuffer];
  DWORD length = FileSystem().getShortPathName(path.c_str(), buffer, kShortPathBuffer);
  // Zero means the call failed, and a length that reaches the buffer size means the text did not
  // fit; both fall back to the path as given.
  if (length == 0 || length >= kShortPathBuffer) return path;
  return std::wstring(buffer, length);
}

// The field's value for one language; empty when absent.
std::wstring FieldValue(std::vector<char>& block, WORD language, WORD codePage,
                        const char* field) {
  char name[260];
  // Language 0x0409 with code page 0x04b0 asks for "\StringFileInfo\040904b0\FileDescription".
  int written = snprintf(name, sizeof(name), "\\StringFileInfo\\%04x%04x\\%s", language, codePage,
                         field);
  // snprintf answers the length it wanted, so 260 or more means the name was cut; that counts as
  // an absent field.
  if (written <= 0 || written >= static_cast<int>(sizeof(name))) return std::wstring();
  if (IsNTPlatform()) {
    std::wstring wideName(name, name + written);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), wideName.c_str(), &value, &length) || !value || length == 0)
      return std::wstring();
    return std::wstring(static_cast<const wchar_t*>(value));
  }
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), name, &value, &length) || !value || length == 0)
    return std::wstring();
  std::wstring widened;
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (const char* p = static_cast<const char*>(value); *p; ++p)
    widened += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return widened;
}

}  // namespace

qvresult __stdcall qvLocalFile::GetVersionInfoField(const char* field, qvWStringContainer* out) {
  return Guarded([&] {
    if (!field || !out) return KEL_E_INVALIDARG;
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    const std::wstring& path = m_followLinks ? m_resolvedPath : m_workingPath;
    DWORD handle = 0;
    // The short path serves for the size alone; the data below is read through the path itself.
    DWORD size = FileSystem().getFileVersionInfoSize(SizingPath(path).c_str(), &handle);
    if (size == 0) return KEL_E_FAIL;
    std::vector<char> block(size);
    if (!FileSystem().getFileVersionInfo(path.c_str(), 0, size, block.data())) return KEL_E_FAIL;
    Translation* translation = nullptr;
    UINT length = 0;
    // The query stores a pointer into the block, not a copy, so the translation can be read only
    // while the block lives.
    void** found = reinterpret_cast<void**>(&translation);
    BOOL haveTranslation = IsNTPlatform()
                               ? VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", found, &length)
                               : VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", found, &length);
    if (!haveTranslation || !translation || length < sizeof(Translation)) return KEL_E_FAIL;
    std::wstring value = FieldValue(block, translation->language, translation->codePage, field);
    // The second try changes the language alone and keeps the file's code page.
    if (value.empty())
      value = FieldValue(block, GetUserDefaultLangID(), translation->codePage, field);
    // A field that is present but empty fails just like a missing one.
    if (value.empty()) return KEL_E_FAIL;
    return SetWideText(out, value);
  });
}

}  // namespace kelcore
