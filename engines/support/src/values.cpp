/*
 * Moves texts between string containers and std::string, and converts between UTF-8 and UTF-16 by
 * measuring first and then filling a string of that size.
 */
#include "engines/values.h"

#include <windows.h>

namespace engines {

std::string TextOf(const qvStringContainer* text) {
  if (!text) KEL::ThrowComError(KEL_E_POINTER);
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(text, &data, nullptr);
  return data ? std::string(data, length) : std::string();
}

// A null pointer counts as not void, whereas TextOf throws for it.
bool IsVoidText(const qvStringContainer* text) { return text && KEL_StringIsNull(text); }

void SetText(qvStringContainer* out, const std::string& text) {
  KEL::CheckResult(KEL_StringSetData(&Out(out), text.data(), static_cast<uint32>(text.size())));
}

void SetVoidText(qvStringContainer* out) { KEL_StringSetNull(&Out(out), 1); }

std::wstring Wide(const std::string& utf8) {
  // Windows fails a conversion of length 0, so empty text returns early.
  if (utf8.empty()) return std::wstring();
  // The length is passed explicitly, so n counts no terminator and embedded zeros survive. Without
  // flags, malformed UTF-8 turns into replacement characters.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) KEL::ThrowInvalidArg();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) KEL::ThrowInvalidArg();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace engines
