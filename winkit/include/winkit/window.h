// The base of every window object of winkit: the window handle, the message
// map hook and the helpers that maps chain to. WindowImpl (window_impl.h)
// registers classes and creates windows; DialogImpl (dialog.h) runs
// dialogs; SubclassedWindow (subclass.h) takes over an existing control.
//
// The object must outlive its window, unless it deletes itself in
// OnFinalMessage. It is used on the thread that made the window.
#pragma once

#include <windows.h>

#include <string>

namespace winkit {

class WindowBase {
 public:
  WindowBase() = default;
  virtual ~WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  HWND Handle() const { return m_hwnd; }
  bool IsWindow() const { return m_hwnd && ::IsWindow(m_hwnd); }

  // The message map: true when the message was handled, its answer in `result`.
  virtual bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

  // Called once the window is gone (after WM_NCDESTROY and after every
  // handler still running for it has returned); the object may delete itself.
  virtual void OnFinalMessage(HWND window) {}

  // Chain targets for maps.
  // Command, notification, owner-draw, scroll, control-colour and
  // parent-notify messages sent on unchanged to the parent window.
  bool ForwardNotifications(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The same messages sent back to the control they came from, as
  // kReflectBase + message (a control's own map answers them).
  bool ReflectNotifications(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  static constexpr UINT kReflectBase = WM_USER + 0x1C00;
  // Whether a message is one that ForwardNotifications and ReflectNotifications pass.
  static bool IsNotificationMessage(UINT message);

 protected:
  friend struct WindowProcedures;

  HWND m_hwnd = nullptr;

 private:
  int m_depth = 0;             // handlers of this window running now
  bool m_finalPending = false;  // WM_NCDESTROY seen while handlers ran
};

// Small helpers over window handles.
std::wstring WindowText(HWND window);
// Centres `window` over `over` (its owner or parent when null), kept on the
// work area of the monitor it lands on.
void CenterWindow(HWND window, HWND over = nullptr);
// The string resource `id` of the resource instance; empty when missing.
std::wstring LoadResourceString(UINT id);

}  // namespace winkit
