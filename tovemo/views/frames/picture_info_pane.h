// The picture tab of the album frame: the picture bar on top of ui's HTML
// picture information view, which shows the bar's current picture. Its
// header toolbar chooses the pictures the bar lists (all, shared,
// unshared), switches the view's page and shares or unshares the current
// picture. Bound to the frame's album, it hands the album to the bar when
// its tab is current.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "hosted_view.h"
#include "picture_bar_window.h"
#include "resource_listener.h"
#include "view_messages.h"
#include "winkit/event_sink.h"
#include "winkit/gdi.h"
#include "winkit/window_impl.h"

namespace tovemo {

constexpr UINT WM_SHOWTHUMBNAILS = 0x8C85;
constexpr UINT kPictureInfoPage = 10005;
constexpr UINT kPictureLargePage = 10006;
constexpr int kPictureBarHeight = 36 + 2 * 5 + 2 * 3 + 2;

class PictureInfoPane : public winkit::WindowImpl<PictureInfoPane>, public AlbumListener {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoViewContainerWindow", 0, COLOR_WINDOW + 1}; }
  static constexpr UINT kBarId = 1;

  explicit PictureInfoPane(ProgramHost& host);
  ~PictureInfoPane() override;

  PictureBarWindow& Bar() { return m_bar; }
  HWND Toolbar() const { return m_toolbar; }
  HWND HostWindow() const { return m_host; }
  UINT Mode() const { return m_mode; }
  UINT PendingMode() const { return m_pendingMode; }
  bool Active() const { return m_active; }

  // Mode change (33303, 33304, 33305): applied at once while active,
  // otherwise kept for the next activation.
  void RequestMode(UINT mode, bool rebuild);

  // The view's events (only while the view exists).
  void OnViewAction(long action, const VARIANT* argument);
  void OnViewContextMenu(long x, long y, bool onPictureImage);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  HWND GetWindow() override { return Handle(); }

 protected:
  void OnResourceSet() override;
  void OnResourceChanged(repos::IResourceDelta*) override {}

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnGetViewWindow(UINT, WPARAM, LPARAM, bool&) { return reinterpret_cast<LRESULT>(m_toolbar); }
  LRESULT OnActivateView(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDeactivateView(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDropDown(int, NMHDR*, bool&);
  LRESULT OnBarSelection(int, NMHDR*, bool&);
  LRESULT OnNextMode(WORD, WORD, HWND, bool&);
  LRESULT OnMode(WORD, WORD, HWND, bool&);
  LRESULT OnShowThumbnails(WORD, WORD, HWND, bool&);
  LRESULT OnShare(WORD, WORD, HWND, bool&);
  LRESULT OnPage(WORD, WORD, HWND, bool&);
  HRESULT OnActionEvent(DISPPARAMS* params);
  HRESULT OnContextMenuEvent(DISPPARAMS* params);

  void ApplyMode(UINT mode, bool rebuild);
  void HandAlbumToBar();
  void SetUpToolbar();

  static const winkit::EventSink<PictureInfoPane>::Entry kEvents[];

  bool m_active = false;
  bool m_dirty = true;
  HWND m_host = nullptr;
  winkit::EventSink<PictureInfoPane> m_sink;
  IDispatch* m_dispatch = nullptr;
  IUnknown* m_view = nullptr;
  PictureBarWindow m_bar;
  HWND m_toolbar = nullptr;
  winkit::UniqueImageList m_disabled;
  UINT m_mode = 0;
  UINT m_pendingMode = 0;
};

// The picture type (AlbumPictureTypeEnum) of a mode, 0 for another value.
uint32_t PictureTypeOfMode(UINT mode);

}  // namespace tovemo
