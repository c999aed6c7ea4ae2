// The thumbnail view of an album ("TovemoThumbViewWindow"): the album's
// shared pictures in a grid above, its unshared pictures in a grid below, in
// a horizontal splitter; three display modes (all, shared only, unshared
// only) chosen from the header toolbar it asks its frame for; the share and
// unshare commands; and the album's picture changes applied to the grids.
//
// Its parent is a view frame that answers WM_CREATEHEADERTOOLBAR and sends
// the view messages; it follows its album through the host's repository
// (an AlbumListener: bind with SetResource).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "kel/interface_ptr.h"
#include "repos/deltas.h"
#include "repos/resources.h"
#include "resource_listener.h"
#include "thumb_view_pane_window.h"
#include "winkit/splitter.h"
#include "winkit/window_impl.h"

namespace tovemo {

class ThumbViewWindow : public winkit::WindowImpl<ThumbViewWindow>, public winkit::Splitter, public AlbumListener {
 public:
  // At 96 DPI; scaled to the system DPI.
  static constexpr int kBarWidth = 5;
  static constexpr int kMinimumPane = 120;

  explicit ThumbViewWindow(ProgramHost& host);
  ~ThumbViewWindow() override;

  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoThumbViewWindow", 0, 0, IDC_ARROW, 0}; }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The container window (not yet visible); null on failure.
  HWND Create(HWND parent, const RECT& rect, UINT id = 0);

  // The album listener's part.
  HWND GetWindow() override { return m_hwnd; }
  void OnResourceSet() override;
  // Applies the album's picture changes; failures are thrown (KEL::ComError).
  void OnResourceChanged(repos::IResourceDelta* delta) override;

  ThumbViewPaneWindow& SharedGrid() { return m_shared; }
  ThumbViewPaneWindow& UnsharedGrid() { return m_unshared; }
  HWND Toolbar() const { return m_toolbar; }
  UINT Mode() const { return m_mode; }
  UINT PendingMode() const { return m_pendingMode; }
  bool IsActive() const { return m_active; }
  bool IsDirty() const { return m_dirty; }

 protected:
  void DrawSplitterBar(HDC dc, const RECT& bar) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSelectionChanged(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnNextMode(WORD, WORD, HWND, bool&);
  LRESULT OnModeCommand(WORD, WORD, HWND, bool&);
  LRESULT OnShareSelected(WORD, WORD, HWND, bool&);
  LRESULT OnUnshareSelected(WORD, WORD, HWND, bool&);
  LRESULT OnDropDown(int, NMHDR*, bool&);
  LRESULT OnGetViewWindow(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnActivateView(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDeactivateView(UINT, WPARAM, LPARAM, bool&);

  void Refresh();
  void RequestMode(UINT mode);
  void ApplyMode(UINT mode);
  void PlaceFirstSplit();
  void EnableButton(UINT command, bool enable);

  bool m_active = false;
  bool m_dirty = true;
  ThumbViewPaneWindow m_shared;
  ThumbViewPaneWindow m_unshared;
  HWND m_toolbar = nullptr;
  HIMAGELIST m_disabledImages = nullptr;
  UINT m_mode = 0;
  UINT m_pendingMode = 0;
  bool m_firstSplit = true;
  bool m_firstSplitWaiting = false;  // the first all-pictures split waits for a height
};

}  // namespace tovemo
