#include "open_url.h"

#include <shellapi.h>

#include "wait_cursor.h"

namespace tovemo {

namespace {

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
  for (; *prefix; ++text, ++prefix) {
    wchar_t c = *text;
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != *prefix) return false;
  }
  return true;
}

bool IsHostCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
         c == L'.' || c == L':' || c == L'[' || c == L']' || c == L'@' || c == L'_' || c == L'%';
}

}  // namespace

bool IsWebAddress(const wchar_t* text) {
  if (!text) return false;
  const wchar_t* rest = nullptr;
  if (StartsWithNoCase(text, L"http://")) rest = text + 7;
  else if (StartsWithNoCase(text, L"https://")) rest = text + 8;
  else return false;
  // The host runs to the first '/', '?' or '#'; it must not be empty.
  const wchar_t* p = rest;
  while (*p && *p != L'/' && *p != L'?' && *p != L'#') {
    if (!IsHostCharacter(*p)) return false;
    ++p;
  }
  if (p == rest) return false;
  // No blanks, control characters, quotes or backslashes anywhere.
  for (const wchar_t* c = text; *c; ++c) {
    if (*c <= L' ' || *c == 0x7F || *c == L'"' || *c == L'\\' || *c == L'<' || *c == L'>') return false;
  }
  return true;
}

bool ShellOpenUrl(const wchar_t* url) {
  HINSTANCE result = ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool OpenUrl(const VARIANT& url, UrlLauncher launch) {
  if (V_VT(&url) != VT_BSTR || !V_BSTR(&url) || !launch) return false;
  const wchar_t* text = V_BSTR(&url);
  // A BSTR may hold a zero before its end: the whole text must be the address.
  if (SysStringLen(V_BSTR(&url)) != wcslen(text) || !IsWebAddress(text)) return false;
  WaitCursor wait;
  bool opened = launch(text);
  wait.Restore();
  return opened;
}

}  // namespace tovemo
