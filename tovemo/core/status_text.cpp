/*
 * Turns a status object into text for the user, preferring its own message and falling back to a
 * resource string chosen by severity.
 */
#include "status_text.h"

#include <wchar.h>

#include "kelaux/status.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "skinpak/resource_ids.h"
#include "string_helpers.h"
#include "winkit/window.h"

namespace tovemo {

void GetStatusMessage(IStatus* status, qvStringContainer& out) {
  if (!status) KEL::ThrowComError(KEL_E_POINTER);
  KEL::CheckResult(KEL_StringAlloc(&out, nullptr, 0, 0));
  KEL_StringSetNull(&out, 1);
  qvresult rv = status->GetMessage(&out);
  if (KEL_FAILED(rv)) {
    // Freed before throwing, so the caller owns `out` only after success.
    KEL_StringFree(&out);
    KEL::ThrowComError(rv);
  }
}

void StatusToText(IStatus* status, std::wstring& out) {
  if (!status) return;
  KEL::LocalString message;
  // GetStatusMessage allocates the container afresh, so what it holds is released first.
  KEL::FreeString(message.Get());
  GetStatusMessage(status, message.Get());
  std::wstring text = KelStringToNewCString(message.Get());
  if (!text.empty()) {
    out = text;
    return;
  }
  int32 severity = 0;
  KEL::CheckResult(status->GetSeverity(&severity));
  if (severity >= 0 && severity <= 2) {
    out = winkit::LoadResourceString(IDS_STATUS_DONE);
  } else if (severity == KEL_STATUS_ERROR) {
    qvresult code = 0;
    KEL::CheckResult(status->GetCode(&code));
    std::wstring format = winkit::LoadResourceString(IDS_STATUS_FAILED);
    wchar_t buffer[512];
    int written = _snwprintf(buffer, 511, format.c_str(), static_cast<unsigned>(code));
    // _snwprintf writes no terminator when the text fills all 511 characters. For a longer text it
    // returns a negative number, and the unformatted string is used instead.
    buffer[511] = 0;
    out = written < 0 ? format : std::wstring(buffer);
  } else if (severity == KEL_STATUS_CANCEL) {
    out = winkit::LoadResourceString(IDS_STATUS_CANCELLED);
  }
}

}  // namespace tovemo
