// The header across the top of a view frame: an optional icon, the caption,
// the current view's toolbar, the frame's toolbar and the tabs at the
// right. It tells its parent (the frame) about clicks and tab changes with
// WM_NOTIFY records (ViewHeaderNotify) and passes its toolbars' commands on.
// The header is a member of its frame, which must outlive the window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "view_header_layout.h"
#include "winkit/window_impl.h"

namespace tovemo {

class ViewFrameWindow;

struct ViewHeaderTab {
  RECT rect = {};
  int image = -1;
  std::wstring text;
  std::wstring tooltip;
  bool highlighted = false;
  bool enabled = true;
  HWND view = nullptr;
};

class ViewHeaderWindow : public winkit::WindowImpl<ViewHeaderWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoViewHeaderWindow", CS_DBLCLKS, 0}; }

  explicit ViewHeaderWindow(ViewFrameWindow& frame) : m_frame(frame) {}

  // Creates the header with the style word (combined with the child styles).
  HWND CreateHeader(HWND parent, DWORD styleWord, UINT id);

  // Appends a tab; reports the insertion; the first one becomes current.
  int AddTab(HWND view, const std::wstring& text);
  // The selection sequence: TCN_SELCHANGING (a veto of 1 stops it), then
  // current := index, the frame's view toolbar, layout, TCN_SELCHANGE.
  bool SelectTab(int index);
  int FindTab(HWND view) const;
  int TabCount() const { return static_cast<int>(m_tabs.size()); }
  const ViewHeaderTab& Tab(int index) const { return *m_tabs[index]; }
  int Current() const { return m_current; }
  int Hot() const { return m_hot; }
  HWND CurrentView() const;

  void SetCaption(const std::wstring& caption);
  const std::wstring& Caption() const { return m_caption; }
  const RECT& CaptionRect() const { return m_captionRect; }
  POINT IconPosition() const { return m_iconPosition; }
  void SetImageList(HIMAGELIST images, int icon);
  void SetFrameToolbar(HWND toolbar) { m_frameToolbar = toolbar; }
  void SetViewToolbar(HWND toolbar) { m_viewToolbar = toolbar; }
  HWND FrameToolbar() const { return m_frameToolbar; }
  HWND ViewToolbar() const { return m_viewToolbar; }
  DWORD StyleWord() const { return m_styleWord; }

  // Places tabs, toolbars, icon and caption over the client area.
  void LayOut();
  // The tab under a client point, or -1.
  int HitTest(POINT point) const;
  // The font a tab is drawn with (palette font 1 for the current tab when
  // the style word asks for it, else font 0).
  int TabFontIndex(int index) const;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnNcCalcSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnNcPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouseMove(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnButtonDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnLeftButtonUp(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnOtherClick(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnKeyDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnGetDialogCode(UINT, WPARAM, LPARAM, bool&) { return DLGC_WANTARROWS; }
  LRESULT OnCommand(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnNotify(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSettingChange(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);

  // Sends a header notification to the parent; its answer.
  LRESULT Notify(UINT code, int index, int previous, POINT point);
  void DrawTab(HDC dc, int index);
  void InvalidateTab(int index);
  // A toolbar's whole size (and its buttons' right edges into `ends`).
  SIZE ToolbarSize(HWND toolbar, std::vector<int>* ends = nullptr) const;
  // Shows what the layout gives a toolbar; hides one given nothing.
  void PlaceToolbar(HWND toolbar, const RECT& shown);

  ViewFrameWindow& m_frame;
  int m_current = -1;
  int m_hot = -1;
  std::vector<std::unique_ptr<ViewHeaderTab>> m_tabs;
  HFONT m_font = nullptr;
  HIMAGELIST m_images = nullptr;
  int m_icon = -1;
  HWND m_frameToolbar = nullptr;
  HWND m_viewToolbar = nullptr;
  std::wstring m_caption;
  RECT m_captionRect = {};
  POINT m_iconPosition = {-1, -1};
  int m_scroll = 0;
  bool m_tracking = false;  // a mouse-leave notification is asked for
  bool m_pressed = false;   // the mouse is captured after a left press
  DWORD m_styleWord = 0;
  ViewHeaderMetrics m_metrics;
};

}  // namespace tovemo
