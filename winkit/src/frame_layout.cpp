/*
 * Arranges a frame's top bar, status bar and client window, and shows menu help in the status bar.
 * ProcessFrameMessage drives both: WM_SIZE leads to UpdateLayout, and WM_MENUSELECT switches the
 * status bar to its simple mode until the menu closes. Showing or hiding a bar triggers no layout
 * here.
 */
#include "winkit/frame_layout.h"

#include <commctrl.h>

#include "winkit/window.h"

namespace winkit {
namespace {

// A bar the user has not hidden takes its place even while the frame itself
// is hidden, so the layout made before the first show is the one shown.
bool Shown(HWND bar) { return bar && (GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE); }

}  // namespace

HWND FrameLayout::CreateStatusBar(HWND frame, const std::wstring& text, DWORD style, UINT id) {
  // The size can be zero because UpdateLayout later makes the bar size itself.
  m_statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, text.c_str(), style, 0, 0, 0, 0, frame,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  return m_statusBar;
}

// The bars cut their heights from the client rectangle and the client window gets the rest: 600
// high with a 30 top bar and a 20 status bar leaves 30 to 580.
void FrameLayout::UpdateLayout(HWND frame) {
  RECT client;
  GetClientRect(frame, &client);
  if (Shown(m_topBar)) {
    RECT bar;
    GetWindowRect(m_topBar, &bar);
    int height = bar.bottom - bar.top;
    SetWindowPos(m_topBar, nullptr, client.left, client.top, client.right - client.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    client.top += height;
  }
  if (Shown(m_statusBar)) {
    SendMessageW(m_statusBar, WM_SIZE, 0, 0);  // the status window sizes itself to the parent
    RECT bar;
    GetWindowRect(m_statusBar, &bar);
    client.bottom -= bar.bottom - bar.top;
  }
  // A frame lower than its bars would otherwise give the client window a negative height.
  if (client.bottom < client.top) client.bottom = client.top;
  if (m_client) {
    SetWindowPos(m_client, nullptr, client.left, client.top, client.right - client.left,
                 client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Text after the first newline is cut off: "Open a file\nOpen" yields "Open a file".
std::wstring FrameLayout::PromptOf(const std::wstring& commandString) {
  size_t end = commandString.find(L'\n');
  return end == std::wstring::npos ? commandString : commandString.substr(0, end);
}

bool FrameLayout::ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) UpdateLayout(window);
      result = 0;
      // Returning false leaves WM_SIZE open to further handling after the layout.
      return false;
    case WM_MENUSELECT: {
      if (!m_statusBar) return false;
      UINT flags = HIWORD(wParam);
      if (flags == 0xFFFF && !lParam) {  // the menu closed
        // Simple mode is left just when a prompt from here had turned it on.
        if (m_prompting) SendMessageW(m_statusBar, SB_SIMPLE, FALSE, 0);
        m_prompting = false;
      } else {
        std::wstring prompt;
        // For a popup the low word is an item position, not a command id, so no string is looked
        // up; popups, separators and system menu items show an empty prompt.
        if (!(flags & (MF_POPUP | MF_SEPARATOR | MF_SYSMENU))) prompt = PromptOf(LoadResourceString(LOWORD(wParam)));
        SendMessageW(m_statusBar, SB_SIMPLE, TRUE, 0);
        // SB_SIMPLEID addresses the simple-mode text, so the texts of the normal parts survive and
        // reappear afterwards.
        SendMessageW(m_statusBar, SB_SETTEXTW, SB_SIMPLEID | SBT_NOBORDERS, reinterpret_cast<LPARAM>(prompt.c_str()));
        m_prompting = true;
      }
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace winkit
