// A hidden top-level window that hands its messages to an object: what an
// object of ui.dll uses to receive posts from other threads on the thread
// that made it. The window is a popup without parent or caption, never
// shown.
#pragma once

#include <windows.h>

namespace ui {

class MessageWindowHandler {
 public:
  // Runs on the window's thread; `*handled` false passes the message on to
  // the default procedure. The handler may be destroyed inside the call
  // (with its window): nothing of it is touched after the call returns.
  virtual LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) = 0;

 protected:
  ~MessageWindowHandler() = default;
};

// A new window of class `className` (registered on first use with class
// style 0, the window colour as background and the arrow cursor) whose
// messages go to `handler` until it is destroyed. The last Win32 error as a
// result when it cannot be made.
HRESULT CreateMessageWindow(const wchar_t* className, MessageWindowHandler* handler, HWND* out);

// Removes the window classes registered here; when the library unloads.
void UnregisterMessageWindowClasses();

}  // namespace ui
