// Finding the windows a test opened. The tests of all executables share one
// display, so FindWindow can answer another process's dialog or menu: these
// look only at the top-level windows of the calling thread.
#pragma once

#include <windows.h>

#include <string>

namespace testwindows {

struct OwnWindowSearch {
  const wchar_t* className;
  const wchar_t* caption;
  bool visibleOnly;
  HWND found;
};

// A named callback: WNDENUMPROC is stdcall on i686, which a lambda is not.
inline BOOL CALLBACK MatchOwnWindow(HWND window, LPARAM data) {
  OwnWindowSearch* search = reinterpret_cast<OwnWindowSearch*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) != search->className) return TRUE;
  if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
  if (search->caption) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (std::wstring(text) != search->caption) return TRUE;
  }
  search->found = window;
  return FALSE;
}

// The first visible top-level window of this thread of the class, with the
// caption when one is given; null when there is none.
inline HWND FindOwnWindow(const wchar_t* className, const wchar_t* caption = nullptr) {
  OwnWindowSearch search = {className, caption, true, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The same, hidden windows too (message windows, for instance).
inline HWND FindOwnWindowEvenHidden(const wchar_t* className) {
  OwnWindowSearch search = {className, nullptr, false, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// This thread's shown dialog (a message box too), and its shown popup menu.
inline HWND FindOwnDialog(const wchar_t* caption = nullptr) { return FindOwnWindow(L"#32770", caption); }
inline HWND FindOwnPopupMenu() { return FindOwnWindow(L"#32768"); }

}  // namespace testwindows
