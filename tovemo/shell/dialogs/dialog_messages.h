// Message boxes of the dialogs (texts from the resource instance) and the
// guard every OK, apply and page-leaving handler runs in: a failure thrown
// inside is shown to the user and the dialog or page stays, since a throw
// through a dialog procedure would end the process.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "skinpak/resource_ids.h"

namespace tovemo {

constexpr UINT kProgramCaptionId = IDS_PROGRAM_TITLE;

// String `textId` in a message box; captionId 0 gives an empty caption.
int ShowMessage(HWND owner, UINT textId, UINT captionId, UINT flags);
// The same with the text formatted with one argument ("%s" or "%d"/"%08X").
int ShowMessageWith(HWND owner, UINT textId, const std::wstring& argument, UINT captionId, UINT flags);
int ShowMessageWithNumber(HWND owner, UINT textId, unsigned long number, UINT captionId, UINT flags);

// Runs `handler`; a thrown failure shows the dialog-failure message with
// its code (caption 106, error icon) over `owner` and answers `refusal`.
LRESULT GuardedAnswer(HWND owner, LRESULT refusal, const std::function<LRESULT()>& handler);

// Overwrites a secret before it is dropped.
void WipeString(std::wstring& text);

}  // namespace tovemo
