// Window classes of our own. A class T derives from WindowImpl<T> and states
// its class in a static ClassInfo():
//
//   static winkit::WindowClassInfo ClassInfo() {
//     return {L"TovemoNetBarWindow", 0, COLOR_BTNFACE + 1};
//   }
//
// The class is registered on first use (under the module lock) with the one
// static window procedure of winkit's classes, which keeps the object
// pointer in the window's extra bytes from WM_NCCREATE, null-checks it on
// every message, and clears it at WM_NCDESTROY; what the map leaves alone
// goes to DefWindowProc.
#pragma once

#include <windows.h>

#include "winkit/window.h"
#include "winkit/window_module.h"

namespace winkit {

struct WindowClassInfo {
  const wchar_t* name;
  UINT style = 0;
  INT_PTR background = COLOR_WINDOW + 1;  // a system colour + 1, a brush handle, or 0
  const wchar_t* cursor = IDC_ARROW;      // a system cursor, or null
  UINT iconId = 0;                        // icon resource of the resource instance, 0 for none
};

struct WindowProcedures {
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // A property page: WM_INITDIALOG's lParam is its PROPSHEETPAGE.
  static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR DialogMessage(WindowBase* object, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The message through a window object's map at its boundary.
  static bool Process(WindowBase* object, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT& result);
  static void Enter(WindowBase* object) { ++object->m_depth; }
  // Leaves a handler; runs OnFinalMessage when the window is gone and no
  // handler of it runs any more.
  static void Leave(WindowBase* object, HWND window);
  static void Detach(WindowBase* object, HWND window);
};

// Registers the class (once per name and process); its atom, or 0 on failure.
ATOM RegisterWindowClass(const WindowClassInfo& info);

template <class T>
class WindowImpl : public WindowBase {
 public:
  // Creates the window of class T::ClassInfo(). `rect` null gives the
  // default position and size; `menuOrId` is a child's control id.
  HWND Create(HWND parent, const RECT* rect, const wchar_t* title, DWORD style, DWORD exStyle = 0,
              UINT_PTR menuOrId = 0) {
    WindowClassInfo info = T::ClassInfo();
    if (m_hwnd || !RegisterWindowClass(info)) return nullptr;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    if (rect) {
      x = rect->left;
      y = rect->top;
      width = rect->right - rect->left;
      height = rect->bottom - rect->top;
    } else if (style & WS_CHILD) {
      x = y = width = height = 0;
    }
    return CreateWindowExW(exStyle, info.name, title, style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(menuOrId), WindowModule().ModuleInstance(),
                           static_cast<WindowBase*>(this));
  }
};

}  // namespace winkit
