/*
 * Puts an object in front of an existing window's procedure and takes it away again. One table,
 * guarded by a critical section, maps each window to its former procedure and its object.
 * SubclassProc looks the window up there, offers the message to the object and calls the former
 * procedure when the object does not handle it. The record goes away when Unsubclass can restore
 * the procedure, or at the latest with WM_NCDESTROY.
 */
#include "winkit/subclass.h"

#include <unordered_map>

#include "winkit/lock_scope.h"
#include "winkit/window_impl.h"

namespace winkit {

namespace {

// A subclassed window: the procedure it had and the object now in front.
// A window whose procedure another subclass replaced after ours keeps its
// record without an object until it is destroyed: our procedure stays in
// that chain and passes its messages on.
struct Subclassing {
  WNDPROC own = nullptr;
  WindowBase* object = nullptr;
};

class SubclassTable {
 public:
  SubclassTable() { InitializeCriticalSectionAndSpinCount(&m_section, 0); }
  ~SubclassTable() { DeleteCriticalSection(&m_section); }
  SubclassTable(const SubclassTable&) = delete;
  SubclassTable& operator=(const SubclassTable&) = delete;

  // Hands out a copy, so the caller can run window procedures without holding the lock and can
  // still use the record after it is erased.
  bool Find(HWND window, Subclassing& found) {
    LockScope scope(m_section);
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return false;
    found = it->second;
    return true;
  }
  // The record of `window` (made when missing) for a change under the lock.
  template <class Change>
  auto Update(HWND window, Change change) {
    LockScope scope(m_section);
    return change(m_windows, window);
  }

 private:
  CRITICAL_SECTION m_section;
  std::unordered_map<HWND, Subclassing> m_windows;
};

SubclassTable& Table() {
  static SubclassTable table;
  return table;
}

using Windows = std::unordered_map<HWND, Subclassing>;

}  // namespace

SubclassedWindow::~SubclassedWindow() { Unsubclass(); }

bool SubclassedWindow::Subclass(HWND window) {
  if (m_hwnd || !window || !::IsWindow(window)) return false;
  WindowBase* self = this;
  const bool taken = Table().Update(window, [self](Windows& windows, HWND w) {
    auto it = windows.find(w);
    if (it != windows.end()) {  // our procedure is in its chain already
      it->second.object = self;
      return true;
    }
    // SetWindowLongPtrW returns zero both on failure and when the old value was zero; only a last
    // error cleared beforehand tells them apart.
    SetLastError(0);
    const LONG_PTR own =
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedures::SubclassProc));
    if (!own && GetLastError() != 0) return false;
    windows[w] = {reinterpret_cast<WNDPROC>(own), self};
    return true;
  });
  if (!taken) return false;
  m_hwnd = window;
  return true;
}

void SubclassedWindow::Unsubclass() {
  if (!m_hwnd) return;
  WindowBase* self = this;
  Table().Update(m_hwnd, [self](Windows& windows, HWND w) {
    auto it = windows.find(w);
    // Another object may have taken over the record through Subclass; its subclassing must stay
    // untouched.
    if (it == windows.end() || it->second.object != self) return;
    const WNDPROC ours = &WindowProcedures::SubclassProc;
    // The former procedure may be restored only while ours is the outermost. Otherwise that would
    // cut off whoever subclassed later, so just the object is dropped.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)) == ours) {
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.own));
      windows.erase(it);
    } else {
      it->second.object = nullptr;
    }
  });
  m_hwnd = nullptr;
}

LRESULT SubclassedWindow::CallOwnProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
  Subclassing found;
  if (!m_hwnd || !Table().Find(m_hwnd, found) || !found.own) return 0;
  return CallWindowProcW(found.own, m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WindowProcedures::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Subclassing found;
  if (!Table().Find(window, found) || !found.own) return DefWindowProcW(window, message, wParam, lParam);
  WindowBase* object = found.object;
  if (!object) {
    if (message == WM_NCDESTROY) Table().Update(window, [](Windows& windows, HWND w) { windows.erase(w); });
    return CallWindowProcW(found.own, window, message, wParam, lParam);
  }
  Enter(object);
  LRESULT result = 0;
  if (!Process(object, window, message, wParam, lParam, result)) {
    result = CallWindowProcW(found.own, window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    // Window handles can be reused. A record left behind would make Subclass believe that our
    // procedure is already installed in a new window with the same handle.
    Table().Update(window, [](Windows& windows, HWND w) { windows.erase(w); });
    Detach(object, window);
  }
  Leave(object, window);
  return result;
}

}  // namespace winkit
