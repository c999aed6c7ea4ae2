#include "winkit/subclass.h"

#include <commctrl.h>

#include "winkit/window_impl.h"

namespace winkit {

namespace {
constexpr UINT_PTR kSubclassId = 0x574B;  // one subclass of ours per window
}

SubclassedWindow::~SubclassedWindow() { Unsubclass(); }

bool SubclassedWindow::Subclass(HWND window) {
  if (m_hwnd || !window) return false;
  if (!SetWindowSubclass(window, &WindowProcedures::SubclassProc, kSubclassId,
                         reinterpret_cast<DWORD_PTR>(static_cast<WindowBase*>(this)))) {
    return false;
  }
  m_hwnd = window;
  return true;
}

void SubclassedWindow::Unsubclass() {
  if (!m_hwnd) return;
  RemoveWindowSubclass(m_hwnd, &WindowProcedures::SubclassProc, kSubclassId);
  m_hwnd = nullptr;
}

LRESULT CALLBACK WindowProcedures::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                UINT_PTR id, DWORD_PTR data) {
  WindowBase* object = reinterpret_cast<WindowBase*>(data);
  if (!object) return DefSubclassProc(window, message, wParam, lParam);
  Enter(object);
  LRESULT result = 0;
  if (!Process(object, window, message, wParam, lParam, result)) {
    result = DefSubclassProc(window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &WindowProcedures::SubclassProc, id);
    Detach(object, window);
  }
  Leave(object, window);
  return result;
}

}  // namespace winkit
