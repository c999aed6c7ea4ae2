/*
 * Reads two 24-byte keys from an ini file and wipes them when their holder is destroyed.
 * FromProgramFolder chains the steps: ProgramFolderFile builds the path, FromFile reads each key
 * by name, and ParseKey turns its text into bytes. The keys succeed or fail separately, and a
 * failed one leaves its flag false, which makes its accessor return null.
 */
#include "secret_keys.h"

#include <windows.h>

#include <cwctype>
#include <vector>

namespace tovemo {
namespace {

constexpr wchar_t kSection[] = L"secrets";
constexpr wchar_t kFileName[] = L"tovemo-service.ini";

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool ReadKey(const std::wstring& path, const wchar_t* name, unsigned char (&key)[SecretKeys::kKeySize]) {
  wchar_t value[256] = {};
  GetPrivateProfileStringW(kSection, name, L"", value, 256, path.c_str());
  bool ok = SecretKeys::ParseKey(value, key);
  SecureZeroMemory(value, sizeof value);
  return ok;
}

}  // namespace

SecretKeys::~SecretKeys() {
  SecureZeroMemory(m_passwordKey, sizeof m_passwordKey);
  SecureZeroMemory(m_recordKey, sizeof m_recordKey);
}

bool SecretKeys::ParseKey(const std::wstring& text, unsigned char (&key)[kKeySize]) {
  size_t first = 0, last = text.size();
  while (first < last && std::iswspace(text[first])) ++first;
  while (last > first && std::iswspace(text[last - 1])) --last;
  // Exactly 48 digits must remain after trimming, which also keeps every index below inside the
  // text.
  if (last - first != 2 * kKeySize) return false;
  unsigned char parsed[kKeySize];
  // Decodes into a local array so that a bad digit late in the text leaves `key` unchanged; the
  // digits "3F" give 3 << 4 | 15 = 63.
  for (size_t i = 0; i < kKeySize; ++i) {
    int high = HexValue(text[first + 2 * i]);
    int low = HexValue(text[first + 2 * i + 1]);
    if (high < 0 || low < 0) return false;
    parsed[i] = static_cast<unsigned char>(high << 4 | low);
  }
  memcpy(key, parsed, kKeySize);
  SecureZeroMemory(parsed, sizeof parsed);
  return true;
}

SecretKeys SecretKeys::FromFile(const std::wstring& path) {
  SecretKeys keys;
  if (path.empty()) return keys;
  keys.m_hasPasswordKey = ReadKey(path, L"password_key", keys.m_passwordKey);
  keys.m_hasRecordKey = ReadKey(path, L"record_key", keys.m_recordKey);
  return keys;
}

std::wstring SecretKeys::ProgramFolderFile() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    // A full buffer may hold a cut path: try a larger one.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      size_t slash = path.find_last_of(L"\\/");
      if (slash == std::wstring::npos) return std::wstring();
      return path.substr(0, slash + 1) + kFileName;
    }
    // The size doubles from 260, so the last attempt uses 33280 characters; a path that fills even
    // that gives an empty result.
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

SecretKeys SecretKeys::FromProgramFolder() { return FromFile(ProgramFolderFile()); }

}  // namespace tovemo
