// A hyperlink made of an existing static control of a dialog: its label is
// drawn underlined in the link colour, the hand cursor shows over it, and a
// click (or Enter or Space while it has the focus) calls the navigate
// function with the target. The control gets SS_NOTIFY and WS_TABSTOP.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "winkit/gdi.h"
#include "winkit/subclass.h"

namespace winkit {

class Hyperlink : public SubclassedWindow {
 public:
  typedef std::function<void(const std::wstring& target)> Navigate;

  // `label` empty: the target is the label.
  bool Attach(HWND control, const std::wstring& target, const std::wstring& label, Navigate navigate);
  const std::wstring& Target() const { return m_target; }
  const std::wstring& Label() const { return m_label; }

  static constexpr COLORREF kLinkColour = RGB(0, 0, 204);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetCursor(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnLeftButtonUp(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnKeyDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, bool&);
  void Go();

  std::wstring m_target;
  std::wstring m_label;
  Navigate m_navigate;
  UniqueFont m_font;
};

}  // namespace winkit
