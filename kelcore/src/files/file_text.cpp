/*
 * Moves text between std::wstring or std::string and the framework's string containers, and
 * compares wide text without regard to case. A conversion takes its input as a container or wraps
 * it in a view, lets a KEL export fill an owned container, and copies the result to the caller's
 * string only once the export has succeeded. A failed conversion therefore leaves the output
 * string as it was. The UTF-8 check and the comparisons ask Windows directly and allocate no
 * container.
 */
#include "files/file_text.h"

#include <windows.h>

#include "kel/conversions.h"

namespace kelcore {

std::wstring WideText(const qvWStringContainer* text) {
  if (!text) return std::wstring();
  const char16* data = nullptr;
  uint32 length = KEL_WStringGetConstantData(text, &data, nullptr);
  return std::wstring(data, length);
}

qvresult SetWideText(qvWStringContainer* out, const std::wstring& text) {
  if (!out) return KEL_E_INVALIDARG;
  return KEL_WStringSetData(out, text.data(), static_cast<uint32>(text.size()));
}

qvresult SetNarrowText(qvStringContainer* out, const std::string& bytes) {
  if (!out) return KEL_E_INVALIDARG;
  return KEL_StringSetData(out, bytes.data(), static_cast<uint32>(bytes.size()));
}

qvresult NativeToWide(const qvStringContainer* text, std::wstring& out) {
  if (!text) return KEL_E_INVALIDARG;
  OwnedWideText wide;
  qvresult rv = KEL_NativeToUTF16(text, wide.Get());
  if (KEL_FAILED(rv)) return rv;
  out = WideText(wide.Get());
  return KEL_OK;
}

qvresult NativeToWide(const char* text, size_t length, std::wstring& out) {
  NarrowTextView view(text, length);
  return NativeToWide(view.Get(), out);
}

qvresult WideToNative(const std::wstring& text, std::string& out) {
  WideTextView view(text.data(), text.size());
  OwnedNarrowText narrow;
  qvresult rv = KEL_UTF16ToNative(view.Get(), narrow.Get());
  if (KEL_FAILED(rv)) return rv;
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(narrow.Get(), &data, nullptr);
  out.assign(data, length);
  return KEL_OK;
}

qvresult Utf8ToWide(const char* text, size_t length, std::wstring& out) {
  NarrowTextView view(text, length);
  OwnedWideText wide;
  qvresult rv = KEL_UTF8ToUTF16(view.Get(), wide.Get());
  if (KEL_FAILED(rv)) return rv;
  out = WideText(wide.Get());
  return KEL_OK;
}

qvresult WideToUtf8(const std::wstring& text, std::string& out) {
  WideTextView view(text.data(), text.size());
  OwnedNarrowText narrow;
  qvresult rv = KEL_UTF16ToUTF8(view.Get(), narrow.Get());
  if (KEL_FAILED(rv)) return rv;
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(narrow.Get(), &data, nullptr);
  out.assign(data, length);
  return KEL_OK;
}

// Passes no output buffer, so Windows only counts the units; MB_ERR_INVALID_CHARS makes a
// malformed sequence return 0. Empty text is answered first because MultiByteToWideChar fails on a
// zero length.
bool IsUtf8(const char* text, size_t length) {
  if (length == 0) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(length),
                             nullptr, 0) > 0;
}

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The length check keeps the start index from wrapping below zero: "a.lnk" against ".lnk" compares
// from index 1, while "nk" is refused before substr runs.
bool EndsWithIgnoreCase(const std::wstring& text, const wchar_t* suffix) {
  std::wstring tail(suffix);
  if (text.size() < tail.size()) return false;
  return EqualsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace kelcore
