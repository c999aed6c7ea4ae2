/*
 * Shows texts from the resources in message boxes and keeps exceptions from leaving a dialog's
 * handler. The message functions load text and caption, fill in an argument where there is one,
 * and return the button that MessageBoxW reports. GuardedAnswer builds on them: it turns a thrown
 * failure into a message with its code and a refusing answer.
 */
#include "dialog_messages.h"

#include <stdio.h>

#include <vector>

#include "kelhelpers/boundary.h"
#include "kelhelpers/errors.h"
#include "skinpak/resource_ids.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

// A text of the resource instance with one number argument; the format
// comes from our own resources.
std::wstring FormatResource(UINT textId, unsigned long argument) {
  std::wstring format = winkit::LoadResourceString(textId);
  // Measures first, without the terminator, hence the one extra element below. "%08X" with
  // 0x80004005 gives 8 characters and a buffer of 9.
  int length = _scwprintf(format.c_str(), argument);
  if (length < 0) return format;
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  _snwprintf(buffer.data(), buffer.size(), format.c_str(), argument);
  return std::wstring(buffer.data(), static_cast<size_t>(length));
}

// The first "%s" of the text replaced by `argument` as it stands.
std::wstring FormatResource(UINT textId, const std::wstring& argument) {
  std::wstring text = winkit::LoadResourceString(textId);
  // Plain replacement, not formatting: a percent sign inside the argument is copied literally, and
  // a text without "%s" is returned unchanged.
  size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace

int ShowMessage(HWND owner, UINT textId, UINT captionId, UINT flags) {
  std::wstring text = winkit::LoadResourceString(textId);
  std::wstring caption = captionId ? winkit::LoadResourceString(captionId) : std::wstring();
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

int ShowMessageWith(HWND owner, UINT textId, const std::wstring& argument, UINT captionId, UINT flags) {
  std::wstring text = FormatResource(textId, argument);
  std::wstring caption = captionId ? winkit::LoadResourceString(captionId) : std::wstring();
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

int ShowMessageWithNumber(HWND owner, UINT textId, unsigned long number, UINT captionId, UINT flags) {
  std::wstring text = FormatResource(textId, number);
  std::wstring caption = captionId ? winkit::LoadResourceString(captionId) : std::wstring();
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

LRESULT GuardedAnswer(HWND owner, LRESULT refusal, const std::function<LRESULT()>& handler) {
  qvresult code = KEL_E_FAIL;
  try {
    return handler();
  } catch (...) {
    code = KEL::ReportException("tovemo", "a dialog's handler");
  }
  // Showing the message loads strings and can throw as well, so it has a guard of its own and the
  // refusal is still returned.
  try {
    ShowMessageWithNumber(owner, IDS_DIALOG_FAILED, static_cast<unsigned long>(code), kProgramCaptionId,
                          MB_OK | MB_ICONERROR);
  } catch (...) {
    KEL::ReportException("tovemo", "showing a dialog's failure");
  }
  return refusal;
}

void WipeString(std::wstring& text) {
  // Must come before clear(), which only sets the length to zero, leaves the characters in memory
  // and would lose the count needed here.
  if (!text.empty()) SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
  text.clear();
}

}  // namespace tovemo
