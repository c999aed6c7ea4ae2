/*
 * Finds and reads the dialogs' windows for the test scripts. PageWith and WhenEnabled return steps
 * that hold references to the caller's handles: PageWith fills them through Wizard and
 * CurrentPage, and WhenEnabled reads the sheet handle afresh on each try, so those variables must
 * outlive the script. Wizard rules out message boxes by class and caption first, then asks the
 * window for its current page.
 */
#include "dialog_controls.h"

#include <commctrl.h>
#include <prsht.h>

#include <wchar.h>

#include "screen.h"

bool IsMessageBox(HWND window) {
  wchar_t name[32] = {};
  if (!window || !GetClassNameW(window, name, 32) || wcscmp(name, L"#32770") != 0) return false;
  // The message boxes of these dialogs have the program's caption, an empty
  // one or "Password Changed"; no dialog of theirs has one of those.
  wchar_t caption[64] = {};
  GetWindowTextW(window, caption, 64);
  return wcscmp(caption, L"Tovemo") == 0 || caption[0] == 0 || wcscmp(caption, L"Password Changed") == 0;
}

std::wstring MessageBoxText(HWND box) {
  if (!IsMessageBox(box)) return L"";
  return ItemText(box, 0xFFFF);
}

void Type(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

void Screenshot(HWND window, const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TOVEMO_SCREENSHOTS", folder, MAX_PATH) || !window) return;
  UpdateWindow(window);
  // Paints the window and its children before the call returns; the picture is copied from the
  // screen and could otherwise show stale content.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT rect = {};
  GetWindowRect(window, &rect);
  testsupport::SaveScreenBmp(rect, std::wstring(folder) + L"\\" + name + L".bmp");
}

HWND Wizard() {
  HWND top = TopWindow();
  return top && !IsMessageBox(top) && CurrentPage(top) ? top : nullptr;
}

ModalDriver::Step PageWith(HWND& sheet, HWND& page, int id) {
  return [&sheet, &page, id] {
    sheet = Wizard();
    if (!sheet) return false;
    page = CurrentPage(sheet);
    return GetDlgItem(page, id) != nullptr;
  };
}

ModalDriver::Step WhenEnabled(HWND& sheet, int button) {
  return [&sheet, button] { return sheet && Enabled(sheet, button); };
}
