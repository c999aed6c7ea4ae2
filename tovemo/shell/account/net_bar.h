// The net bar: the strip at the top of the main frame that shows the
// network state (state icon, caption, the sign-in / sign-out / cancel
// buttons and, at the right, the personal page's address or the last
// sign-in problem). It follows the node through its StateChange event and
// hands every command chosen in it to its parent.
#pragma once

#include <windows.h>

#include <string>

#include "open_url.h"
#include "skinpak/account_ids.h"
#include "ui/exports.h"
#include "winkit/event_sink.h"
#include "winkit/gdi.h"
#include "winkit/window_impl.h"

namespace tovemo {

class AccountHost;

class NetBarWindow : public winkit::WindowImpl<NetBarWindow> {
 public:
  enum LinkKind { kPlainText = 0, kReconnectAddress = 1, kClickableAddress = 2 };

  explicit NetBarWindow(AccountHost& host);
  ~NetBarWindow() override;

  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoNetBarWindow", 0, 0}; }
  // A child of `parent` with control id `id`; null on failure (the node
  // sink could not be advised, for one).
  HWND Create(HWND parent, UINT id);
  // Opens the personal page (the shell by default).
  void SetUrlLauncher(UrlLauncher launch) { m_launch = launch; }

  // Reads the node's state and updates icon, caption, buttons and link.
  void Refresh();
  // The height the bar wants: the toolbar's plus 2, at least the palette's minimum.
  int Height() const;

  // What the bar shows now.
  HWND Toolbar() const { return m_toolbar; }
  HWND Tooltip() const { return m_tooltip; }
  UINT FirstCommand() const { return m_firstCommand; }
  int IconIndex() const { return m_iconIndex; }
  const std::wstring& Caption() const { return m_caption; }
  const std::wstring& LinkText() const { return m_linkText; }
  const std::wstring& LinkUrl() const { return m_linkUrl; }
  LinkKind Kind() const { return m_linkKind; }
  const RECT& CaptionRect() const { return m_captionRect; }
  POINT IconPosition() const { return m_iconPosition; }
  const RECT& LinkRect() const { return m_linkRect; }
  DWORD SinkCookie() const { return m_sink.Cookie(); }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouse(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetCursor(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnContextMenu(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCommand(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDropDown(int, NMHDR*, bool&);
  LRESULT OnToolTipText(int, NMHDR*, bool&);
  HRESULT OnStateChange(DISPPARAMS* params);

  void UpdateToolbar(long state, long reconnectCount);
  void Layout();
  // The size of the bar's images (16 x 16 at 96 DPI).
  SIZE ImageSize() const;
  void UpdateTooltip();
  bool OverLink(POINT client) const;
  void Paint(HDC dc);

  static const winkit::EventSink<NetBarWindow>::Entry kNodeEvents[];

  AccountHost& m_host;
  winkit::EventSink<NetBarWindow> m_sink;
  UrlLauncher m_launch = &ShellOpenUrl;
  HWND m_toolbar = nullptr;
  HWND m_tooltip = nullptr;
  winkit::UniqueImageList m_images;
  winkit::UniqueImageList m_disabledImages;
  UINT m_firstCommand = ID_NET_SIGN_IN_SHEET;
  std::wstring m_firstText;
  POINT m_iconPosition = {0, 0};
  int m_iconIndex = 3;
  RECT m_captionRect = {};
  RECT m_linkRect = {};
  std::wstring m_caption;
  std::wstring m_linkText;
  std::wstring m_linkUrl;
  LinkKind m_linkKind = kPlainText;
  // The local time of the pending retry after a refusal past the attempt limits.
  SYSTEMTIME m_retryAt = {};
  bool m_retryAtKnown = false;
  bool m_toolRegistered = false;
};

}  // namespace tovemo
