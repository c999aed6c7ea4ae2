// The wait cursor for a scope of work on the user-interface thread.
#pragma once

#include <windows.h>

namespace tovemo {

class WaitCursor {
 public:
  WaitCursor() : m_wait(LoadCursorW(nullptr, IDC_WAIT)) {
    if (m_wait) {
      m_previous = SetCursor(m_wait);
      m_set = true;
    }
  }
  ~WaitCursor() { Restore(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  // Puts the previous cursor back (once).
  void Restore() {
    if (m_set) SetCursor(m_previous);
    m_set = false;
  }

 private:
  HCURSOR m_wait;
  HCURSOR m_previous = nullptr;
  bool m_set = false;
};

}  // namespace tovemo
