// Exchanging values with dialog controls. A read that fails (no such
// control, a text over its limit, not a number) and a write that fails beep,
// focus the control and answer false, so the dialog can stay open.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace winkit {

// The control's text when it has at most `maxLength` characters.
bool GetDialogText(HWND dialog, int id, std::wstring& text, size_t maxLength);
bool SetDialogText(HWND dialog, int id, const std::wstring& text);

bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);

// The radio group that starts at control `firstId`: the following sibling
// windows up to (not including) the next one with WS_GROUP; every window
// whose WM_GETDLGCODE answer has DLGC_RADIOBUTTON is one position.
// The checked position, or -1 when none is checked or there is no group.
int GetRadioIndex(HWND dialog, int firstId);
// Checks position `index` and clears the others; a position past the group
// clears them all.
void SetRadioIndex(HWND dialog, int firstId, int index);

// An unsigned decimal number: digits only (blanks around them allowed),
// at most 0xFFFFFFFF.
bool GetDialogUnsigned(HWND dialog, int id, uint32_t& value);
bool SetDialogUnsigned(HWND dialog, int id, uint32_t value);

// The parsing rule of GetDialogUnsigned, on a text.
bool ParseUnsigned(const std::wstring& text, uint32_t& value);

}  // namespace winkit
