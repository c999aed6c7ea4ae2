// The layout of a frame window: a top bar across the top at its own height,
// a status bar at the bottom, the client window in between; hidden bars take
// no room. While a menu is open the status bar shows the highlighted
// command's prompt: the part before the line feed of the command's string
// resource ("status text\ntooltip"), in simple mode. The frame chains its map
// to ProcessFrameMessage.
#pragma once

#include <windows.h>

#include <string>

namespace winkit {

class FrameLayout {
 public:
  void SetTopBar(HWND bar) { m_topBar = bar; }
  void SetStatusBar(HWND bar) { m_statusBar = bar; }
  void SetClient(HWND client) { m_client = client; }
  HWND TopBar() const { return m_topBar; }
  HWND StatusBar() const { return m_statusBar; }
  HWND Client() const { return m_client; }

  // A standard status window child of `frame` with `text`.
  HWND CreateStatusBar(HWND frame, const std::wstring& text, DWORD style, UINT id);

  // Places the bars and the client in the frame's client area.
  void UpdateLayout(HWND frame);

  // The status part of a command string: the text before the first line
  // feed, or the whole string.
  static std::wstring PromptOf(const std::wstring& commandString);

  // Chain target: WM_SIZE lays out; WM_MENUSELECT shows prompts.
  bool ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  HWND m_topBar = nullptr;
  HWND m_statusBar = nullptr;
  HWND m_client = nullptr;
  bool m_prompting = false;
};

}  // namespace winkit
