#include "status_texts.h"

#include "account_rules.h"
#include "skinpak/account_ids.h"
#include "ui/exports.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

struct SignInTexts {
  UINT text;
  UINT line;
};

// Every status has its own entry (the compiler names one that is missing);
// a sign-in that ended well or was cancelled has nothing to say.
bool FindSignIn(long code, SignInTexts& out) {
  if (code < _NodeSignIn_Unknown || code > _NodeSignIn_Error) return false;
  switch (static_cast<NodeSignInStatusEnum>(code)) {
    case _NodeSignIn_Unknown:
    case _NodeSignIn_Success:
    case _NodeSignIn_Cancel:
      return false;
    case _NodeSignIn_NoConnection:
      out = {IDS_SIGN_IN_TEXT_NO_CONNECTION, IDS_SIGN_IN_LINE_NO_CONNECTION};
      return true;
    case _NodeSignIn_BadVersion:
      out = {IDS_SIGN_IN_TEXT_BAD_VERSION, IDS_SIGN_IN_LINE_BAD_VERSION};
      return true;
    case _NodeSignIn_BadUser:
      out = {IDS_SIGN_IN_TEXT_BAD_USER, IDS_SIGN_IN_LINE_BAD_USER};
      return true;
    case _NodeSignIn_BadSession:
      out = {IDS_SIGN_IN_TEXT_BAD_SESSION, IDS_SIGN_IN_LINE_BAD_SESSION};
      return true;
    case _NodeSignIn_NoProxy:
      out = {IDS_SIGN_IN_TEXT_NO_PROXY, IDS_SIGN_IN_LINE_NO_PROXY};
      return true;
    case _NodeSignIn_TooManyAttempts:
      out = {IDS_SIGN_IN_TEXT_TOO_MANY_ATTEMPTS, IDS_SIGN_IN_LINE_TOO_MANY_ATTEMPTS};
      return true;
    case _NodeSignIn_Error:
      out = {IDS_SIGN_IN_TEXT_ERROR, IDS_SIGN_IN_LINE_ERROR};
      return true;
  }
  return false;
}

bool Loaded(UINT id, std::wstring& out) {
  out = winkit::LoadResourceString(id);
  return true;
}

}  // namespace

bool GetSignInStatusText(long code, std::wstring& out) {
  out.clear();
  SignInTexts entry;
  return FindSignIn(code, entry) && Loaded(entry.text, out);
}

bool GetSignInStatusLine(long code, std::wstring& out) {
  out.clear();
  SignInTexts entry;
  return FindSignIn(code, entry) && Loaded(entry.line, out);
}

bool GetOperationStatusText(long code, const std::wstring& userName, std::wstring& out) {
  out.clear();
  if (code < _NodeOperation_Unknown || code > _NodeOperation_Error) return false;
  switch (static_cast<NodeOperationStatusEnum>(code)) {
    case _NodeOperation_Unknown:
    case _NodeOperation_Success:
    case _NodeOperation_Error:  // each caller has its own
      return false;
    case _NodeOperation_NoConnection:
      return Loaded(IDS_OPERATION_NO_CONNECTION, out);
    case _NodeOperation_BadVersion:
      return Loaded(IDS_OPERATION_BAD_VERSION, out);
    case _NodeOperation_BadParam:
      return Loaded(IDS_OPERATION_BAD_PARAM, out);
    case _NodeOperation_BadUser:
      if (userName.empty()) return Loaded(IDS_OPERATION_BAD_USER, out);
      out = FormatResource(IDS_OPERATION_NAME_TAKEN, userName);
      return true;
    case _NodeOperation_BadPassword:
      return Loaded(IDS_OPERATION_BAD_PASSWORD, out);
    case _NodeOperation_TooManyAttempts:
      return Loaded(IDS_OPERATION_TOO_MANY_ATTEMPTS, out);
  }
  return false;
}

std::wstring ReconnectCaption(long code, long attempt, const SYSTEMTIME& retryAt) {
  if (code != _NodeSignIn_TooManyAttempts) return FormatResource(IDS_RECONNECT_ATTEMPT, attempt);
  wchar_t clock[64] = {};
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &retryAt, nullptr, clock, 64)) clock[0] = L'\0';
  return FormatResource(IDS_SIGN_IN_AGAIN_AT, std::wstring(clock));
}

SYSTEMTIME LocalTimeAfter(DWORD delayMs) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file;
  if (!SystemTimeToFileTime(&now, &file)) return now;
  ULARGE_INTEGER ticks;
  ticks.LowPart = file.dwLowDateTime;
  ticks.HighPart = file.dwHighDateTime;
  ticks.QuadPart += static_cast<ULONGLONG>(delayMs) * 10000;  // 100 ns units
  file.dwLowDateTime = ticks.LowPart;
  file.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME later = now;
  FileTimeToSystemTime(&file, &later);
  return later;
}

}  // namespace tovemo
