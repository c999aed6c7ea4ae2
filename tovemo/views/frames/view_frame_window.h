// The base of the view frames: a header (ViewHeaderWindow) across the top
// and exactly one visible view below it, the window of the current tab.
// Derived frames make their toolbars, views and tabs in CreateContent and
// list their own messages in ProcessFrameMessage, chaining the rest to
// ProcessViewFrameMessage.
//
// Commands: every WM_COMMAND is also sent to the current view first, except
// one that came from that view or a descendant, and except the frame's own
// send coming back (a view that forwards unhandled commands to its parent):
// that one is left to the outer call, so a command is handled once.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "program_host.h"
#include "view_header_window.h"
#include "view_messages.h"
#include "winkit/gdi.h"
#include "winkit/nonclient_border.h"
#include "winkit/window_impl.h"

namespace tovemo {

class ViewFrameWindow : public winkit::WindowImpl<ViewFrameWindow>, public winkit::NonClientBorder {
 public:
  static winkit::WindowClassInfo ClassInfo() {
    return {L"TovemoViewFrameWindow", 0, COLOR_APPWORKSPACE + 1};
  }
  static constexpr UINT kHeaderId = 0xE810;

  explicit ViewFrameWindow(ProgramHost& host);

  int AddTab(HWND view, const std::wstring& text);
  void SelectTab(HWND view);
  void SetCaption(const std::wstring& text);
  void SetFrameToolbar(HWND toolbar);
  // A toolbar of the resource instance, a child of the header; null on failure.
  HWND CreateHeaderToolbar(UINT resourceId);
  void UpdateViewToolbar(bool relayout);

  ProgramHost& Host() { return m_host; }
  ViewHeaderWindow& Header() { return m_header; }
  HWND CurrentView() const { return m_currentView; }
  int HeaderHeight() const { return m_headerHeight; }
  HIMAGELIST HeaderImages() const { return m_images.Get(); }
  // The style word the header is created with (before creation).
  void SetHeaderStyle(DWORD styleWord) { m_headerStyle = styleWord; }
  // Recomputes the header height; true when it changed.
  bool ComputeHeaderHeight();
  void LayOut();

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) final;

 protected:
  // The derived frame's creation steps, right after the header exists; a
  // false result (or a throw) fails the creation.
  virtual bool CreateContent() { return true; }
  // The derived frame's map; it chains to ProcessViewFrameMessage.
  virtual bool ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ProcessViewFrameMessage(window, message, wParam, lParam, result);
  }
  bool ProcessViewFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  COLORREF NonClientBorderColour() const override;
  // Sends a command to one of the frame's views, marked as the frame's own:
  // if the view hands it back to the frame, it is not handled again.
  LRESULT SendCommandMarked(HWND target, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSettingChange(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCreateHeaderToolbar(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnForward(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnViewHeaderChanged(int, NMHDR*, bool&);
  LRESULT OnTabChanged(int, NMHDR*, bool&);
  LRESULT OnTabClicked(int, NMHDR*, bool&);
  bool BorderChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ProcessBorderMessage(window, message, wParam, lParam, result);
  }
  // Sends a command on to the current view unless it came from it.
  void SendCommandToView(WPARAM wParam, LPARAM lParam);
  bool IsCommandInFlight(WPARAM wParam, LPARAM lParam) const;

  ProgramHost& m_host;
  ViewHeaderWindow m_header;
  winkit::UniqueImageList m_images;
  int m_headerHeight = 0;
  DWORD m_flags = 0;
  int m_borderColour = -1;  // -1: palette colour 1
  DWORD m_headerStyle = kDefaultHeaderStyle;
  HWND m_currentView = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> m_commandsInFlight;
};

}  // namespace tovemo
