/*
 * Moves text, check marks, radio choices and unsigned numbers between dialog controls and program
 * values. The text and number getters write their output after the checks have passed; otherwise
 * they beep, put the focus on the control if it exists and return false, so the caller's old value
 * survives. Radio groups are found by walking the sibling windows from the first button.
 */
#include "winkit/dialog_values.h"

#include <vector>

#include "winkit/window.h"

namespace winkit {

namespace {

bool Refuse(HWND control) {
  MessageBeep(static_cast<UINT>(-1));
  if (control) SetFocus(control);
  return false;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The windows of the group that starts at `first`.
std::vector<HWND> RadioGroup(HWND dialog, int firstId) {
  // The group ends before the next sibling with WS_GROUP; the first window is exempt, as it
  // normally carries that style itself. Other controls in between are skipped and do not shift the
  // indices.
  std::vector<HWND> group;
  HWND first = GetDlgItem(dialog, firstId);
  for (HWND window = first; window; window = GetWindow(window, GW_HWNDNEXT)) {
    if (window != first && (GetWindowLongW(window, GWL_STYLE) & WS_GROUP)) break;
    if (SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) group.push_back(window);
  }
  return group;
}

}  // namespace

bool GetDialogText(HWND dialog, int id, std::wstring& text, size_t maxLength) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return Refuse(nullptr);
  std::wstring value = WindowText(control);
  // The limit counts wchar_t units without the terminator.
  if (value.size() > maxLength) return Refuse(control);
  text = value;
  return true;
}

bool SetDialogText(HWND dialog, int id, const std::wstring& text) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || !SetWindowTextW(control, text.c_str())) return Refuse(control);
  return true;
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

int GetRadioIndex(HWND dialog, int firstId) {
  std::vector<HWND> group = RadioGroup(dialog, firstId);
  for (size_t i = 0; i < group.size(); ++i) {
    if (SendMessageW(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
  }
  return -1;
}

// An index that matches no button, such as the -1 from GetRadioIndex, clears the whole group.
void SetRadioIndex(HWND dialog, int firstId, int index) {
  std::vector<HWND> group = RadioGroup(dialog, firstId);
  for (size_t i = 0; i < group.size(); ++i) {
    SendMessageW(group[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

// Accepts decimal digits with blanks around them: " 42 " gives 42, while "4 2", "-1" and an empty
// text fail and leave value unchanged.
bool ParseUnsigned(const std::wstring& text, uint32_t& value) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  if (begin == end) return false;
  uint64_t number = 0;
  for (size_t i = begin; i < end; ++i) {
    wchar_t c = text[i];
    if (c < L'0' || c > L'9') return false;
    number = number * 10 + static_cast<uint64_t>(c - L'0');
    // Testing after each digit keeps the number below 2^32 before the next multiplication, so the
    // 64-bit value cannot overflow on long input. 4294967295 passes and 4294967296 fails.
    if (number > 0xFFFFFFFFull) return false;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

bool GetDialogUnsigned(HWND dialog, int id, uint32_t& value) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return Refuse(nullptr);
  uint32_t number = 0;
  if (!ParseUnsigned(WindowText(control), number)) return Refuse(control);
  value = number;
  return true;
}

bool SetDialogUnsigned(HWND dialog, int id, uint32_t value) {
  return SetDialogText(dialog, id, std::to_wstring(value));
}

}  // namespace winkit
