/*
 * Turns node status codes into resource strings. Sign-in codes run through comparisons generated
 * from a list macro and operation codes through a switch; a string is loaded only after a code has
 * matched. The getters empty the output before the lookup, so a false answer never leaves an older
 * text behind. The remaining functions build the reconnect caption and work out a local time some
 * delay ahead.
 */
#include "status_texts.h"

#include "account_rules.h"
#include "net/sign_in_statuses.h"
#include "skinpak/account_ids.h"
#include "ui/exports.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

struct SignInTexts {
  UINT text;
  UINT line;
};

// The texts of a status from the list; a sign-in that ended well or was
// cancelled has nothing to say.
bool FindSignIn(long code, SignInTexts& out) {
// Each list entry becomes one comparison; `sent` and `delay` are unused here. An entry with text 0
// still fills `out` but answers false, just like a code that is not in the list.
#define TOVEMO_SIGN_IN_TEXTS(name, number, sent, delay, text, line) \
  if (code == number) {                                             \
    out = {text, line};                                             \
    return text != 0;                                               \
  }
  NET_SIGN_IN_STATUSES(TOVEMO_SIGN_IN_TEXTS)
#undef TOVEMO_SIGN_IN_TEXTS
  return false;
}

// Answers true whatever the load gives, so it can end an && chain or a return.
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

bool HasSignInStatusText(long code) {
  SignInTexts entry;
  return FindSignIn(code, entry);
}

bool GetSignInStatusLine(long code, std::wstring& out) {
  out.clear();
  SignInTexts entry;
  return FindSignIn(code, entry) && Loaded(entry.line, out);
}

bool GetOperationStatusText(long code, const std::wstring& userName, std::wstring& out) {
  out.clear();
  // Must come before the cast. A number inside the range that no enumerator has passes here and
  // reaches the return after the switch.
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
  // If formatting fails, the caption is still built, with an empty time.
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
  // The cast widens before multiplying: from 429497 ms on, the product no longer fits in 32 bits.
  ticks.QuadPart += static_cast<ULONGLONG>(delayMs) * 10000;  // 100 ns units
  file.dwLowDateTime = ticks.LowPart;
  file.dwHighDateTime = ticks.HighPart;
  // Preset, so that a failed conversion back returns the current time.
  SYSTEMTIME later = now;
  FileTimeToSystemTime(&file, &later);
  return later;
}

}  // namespace tovemo
