/*
 * Hosts the picture bar above an info view and keeps bar, view and toolbar on the same picture and
 * mode. The bar's selection notification leads to OnBarSelection, which hands the current picture
 * to the view through one reused dispatch object. Commands arrive through the message map, the
 * view's own events through the sink. While the pane is not active, a new album or mode is only
 * noted in m_dirty and m_pendingMode, and OnActivateView applies them later.
 */
#include "picture_info_pane.h"

#include <windowsx.h>

#include "open_url.h"
#include "picture_modes.h"
#include "skinpak/frames_ids.h"
#include "skinpak/resource_ids.h"
#include "toolbar_helpers.h"
#include "ui.h"
#include "ui/exports.h"
#include "winkit/message_map.h"
#include "winkit/popup_menu.h"
#include "winkit/window.h"

namespace tovemo {
namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

UINT CaptionOfMode(UINT mode) {
  switch (mode) {
    case ID_PICTURES_ALL:
      return IDS_PICTURES_ALL;
    case ID_PICTURES_SHARED:
      return IDS_PICTURES_SHARED;
    case ID_PICTURES_UNSHARED:
      return IDS_PICTURES_UNSHARED;
  }
  return 0;
}

// The set message replaces the whole style, so the present one is read first and the new bits are
// added to it. A toolbar without this command answers with a negative value and is left alone.
void AddButtonStyle(HWND toolbar, UINT command, BYTE style) {
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STYLE;
  if (SendMessageW(toolbar, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)) < 0) return;
  info.fsStyle |= style;
  SendMessageW(toolbar, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

// Gives 0 for a command that is no picture mode, which ApplyMode uses to turn such a command down.
uint32_t PictureTypeOfMode(UINT mode) {
  switch (mode) {
    case ID_PICTURES_ALL:
      return repos::kPicturesAll;
    case ID_PICTURES_SHARED:
      return repos::kPicturesShared;
    case ID_PICTURES_UNSHARED:
      return repos::kPicturesUnshared;
  }
  return 0;
}

// The constructor passes the number of rows as 2, so a row added here needs that number raised.
const winkit::EventSink<PictureInfoPane>::Entry PictureInfoPane::kEvents[] = {
    {0x1F6, &PictureInfoPane::OnActionEvent},
    {0x1F7, &PictureInfoPane::OnContextMenuEvent},
};

PictureInfoPane::PictureInfoPane(ProgramHost& host)
    : AlbumListener(host), m_sink(this, DIID__IPictureInfoViewEvents, kEvents, 2), m_bar(host) {}

// Covers a pane whose OnDestroy has not run; OnDestroy nulls both pointers, so neither is released
// twice.
PictureInfoPane::~PictureInfoPane() {
  m_sink.Unadvise();
  if (m_view) m_view->Release();
  if (m_dispatch) m_dispatch->Release();
}

// The album goes in first, then a waiting mode. The mode is cleared before it is applied, because
// ApplyMode sends messages to the parent, and a request made from there must not be wiped out
// afterwards.
void PictureInfoPane::HandAlbumToBar() {
  m_bar.SetResource(Resource());
  if (m_pendingMode) {
    UINT mode = m_pendingMode;
    m_pendingMode = 0;
    ApplyMode(mode, true);
  }
}

void PictureInfoPane::OnResourceSet() {
  if (m_active) {
    HandAlbumToBar();
  } else {
    m_dirty = true;
  }
}

// While inactive, only the last request is kept, without its rebuild flag: HandAlbumToBar applies
// it with true. While active, an older waiting mode is dropped so that it cannot override this one
// later.
void PictureInfoPane::RequestMode(UINT mode, bool rebuild) {
  if (m_active) {
    m_pendingMode = 0;
    ApplyMode(mode, rebuild);
  } else {
    m_pendingMode = mode;
    m_dirty = true;
  }
}

void PictureInfoPane::ApplyMode(UINT mode, bool rebuild) {
  if (mode == m_mode || !PictureTypeOfMode(mode)) return;
  m_mode = mode;
  if (m_toolbar) {
    std::wstring caption = winkit::LoadResourceString(CaptionOfMode(mode));
    SetLayoutButtonText(caption.c_str(), -1, m_toolbar);
    AutoSizeToolBar(m_toolbar);  // the new text needs its room before the header lays out
  }
  HWND parent = GetParent(m_hwnd);
  if (parent) {
    NMHDR header = {m_hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd)), kViewHeaderChanged};
    SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  }
  uint32_t type = PictureTypeOfMode(mode);
  // The bar begins with kPicturesAll, so a first ID_PICTURES_ALL leaves its list alone. A rebuild
  // goes back to the first picture and sends the selection notification.
  if (m_bar.PictureType() != type) {
    m_bar.SetPictureType(type);
    if (rebuild) m_bar.Rebuild(false);
  }
  if (m_view) {
    IPictureInfoView* view = nullptr;
    if (SUCCEEDED(m_view->QueryInterface(IID_IPictureInfoView, reinterpret_cast<void**>(&view)))) {
      view->put_AlbumPictureType(type);
      view->Release();
    }
  }
}

void PictureInfoPane::SetUpToolbar() {
  HWND parent = GetParent(m_hwnd);
  m_toolbar = parent ? reinterpret_cast<HWND>(SendMessageW(parent, WM_CREATEHEADERTOOLBAR, IDR_PICTURE_PANE_TOOLBAR, 0))
                     : nullptr;
  if (!m_toolbar) return;
  m_disabled.Reset(SetToolBarDisabledImages(m_toolbar, IDB_PICTURE_PANE_TOOLBAR_DISABLED));
  // Sized by its label (the mode's caption), which changes with the mode.
  AddButtonStyle(m_toolbar, ID_PICTURES_DROPDOWN, BTNS_DROPDOWN | BTNS_SHOWTEXT | BTNS_WHOLEDROPDOWN | BTNS_AUTOSIZE);
  // Check and group together make the two page buttons exclusive. Page 1 is pressed below because
  // OnCreate asks the view for kPictureInfoPage.
  AddButtonStyle(m_toolbar, ID_INFO_PAGE_1, BTNS_CHECK | BTNS_GROUP);
  AddButtonStyle(m_toolbar, ID_INFO_PAGE_2, BTNS_CHECK | BTNS_GROUP);
  SendMessageW(m_toolbar, TB_CHECKBUTTON, ID_INFO_PAGE_1, MAKELPARAM(TRUE, 0));
  AutoSizeToolBar(m_toolbar);
  ShowWindow(m_toolbar, SW_HIDE);  // the frame shows it while this tab is current
}

// A return of -1 makes the window's creation fail. The toolbar comes before the mode request,
// since ApplyMode writes the mode's caption into it.
LRESULT PictureInfoPane::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  IPictureDispatch* dispatch = nullptr;
  if (FAILED(UICreatePictureDispatch(&dispatch)) || !dispatch) return -1;
  m_dispatch = dispatch;
  RECT bar = {0, 0, 0, kPictureBarHeight};
  // The bar gets only its height here; OnSize gives it its width. kBarId is the id by which the
  // message map picks out its notifications.
  if (!m_bar.Create(m_hwnd, &bar, nullptr, kChildStyle, 0, kBarId)) return -1;
  HostedViewRequest request = {InfoViewKind::kPicture, kPictureInfoPage, m_hwnd, 2};
  if (FAILED(MakeInfoView(Host(), request, &m_host, &m_view))) return -1;
  if (FAILED(m_sink.Advise(m_view))) return -1;
  SetUpToolbar();
  RequestMode(ID_PICTURES_ALL, true);
  return 0;
}

LRESULT PictureInfoPane::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // The sink is unhooked before the view is released; the event handlers also return at once when
  // m_view is null.
  m_sink.Unadvise();
  if (m_view) {
    m_view->Release();
    m_view = nullptr;
  }
  if (m_dispatch) {
    m_dispatch->Release();
    m_dispatch = nullptr;
  }
  m_host = nullptr;
  handled = false;
  return 0;
}

LRESULT PictureInfoPane::OnSize(UINT, WPARAM, LPARAM lParam, bool&) {
  int width = LOWORD(lParam), height = HIWORD(lParam);
  if (m_bar.IsWindow()) MoveWindow(m_bar.Handle(), 0, 0, width, kPictureBarHeight, TRUE);
  // A pane lower than the bar gives the view a height of 0 instead of a negative one.
  if (m_host) MoveWindow(m_host, 0, kPictureBarHeight, width, height > kPictureBarHeight ? height - kPictureBarHeight : 0, TRUE);
  return 0;
}

LRESULT PictureInfoPane::OnEraseBackground(UINT, WPARAM, LPARAM, bool& handled) {
  // The bar and the view fill the client area between them, so erasing it would only cause
  // flicker.
  if (m_host) return 1;
  handled = false;
  return 0;
}

LRESULT PictureInfoPane::OnSetFocus(UINT, WPARAM, LPARAM, bool&) {
  if (m_bar.IsWindow()) SetFocus(m_bar.Handle());
  return 0;
}

LRESULT PictureInfoPane::OnActivateView(UINT, WPARAM, LPARAM, bool&) {
  m_active = true;
  // A mode request alone also sets m_dirty, so this may hand the bar the album it already has.
  if (m_dirty) {
    HandAlbumToBar();
    m_dirty = false;
  }
  return 0;
}

LRESULT PictureInfoPane::OnDeactivateView(UINT, WPARAM, LPARAM, bool&) {
  m_active = false;
  return 0;
}

LRESULT PictureInfoPane::OnDropDown(int, NMHDR* header, bool& handled) {
  NMTOOLBARW* toolbar = reinterpret_cast<NMTOOLBARW*>(header);
  // TBN_DROPDOWN is mapped by code alone, so one from another toolbar or button is passed on.
  if (header->hwndFrom != m_toolbar || toolbar->iItem != ID_PICTURES_DROPDOWN) {
    handled = false;
    return 0;
  }
  ShowPictureModesMenu(m_toolbar, m_mode, GetParent(m_hwnd));
  return TBDDRET_DEFAULT;
}

// Runs inside the bar's NotifySelectionChanged. Of the two share buttons, the one that would
// change the state is enabled; without a picture or a readable state both are disabled.
LRESULT PictureInfoPane::OnBarSelection(int, NMHDR*, bool&) {
  kelcore::InterfacePtr<repos::IPicture> picture = m_bar.CurrentPicture();
  int32 shared = 0;
  bool known = picture && KEL_SUCCEEDED(picture->GetShare(&shared));
  if (m_toolbar) {
    SendMessageW(m_toolbar, TB_ENABLEBUTTON, ID_UNSHARE_SELECTED, MAKELPARAM(known && shared, 0));
    SendMessageW(m_toolbar, TB_ENABLEBUTTON, ID_SHARE_SELECTED, MAKELPARAM(known && !shared, 0));
  }
  if (m_view && m_dispatch) {
    IBaseDispatch* base = nullptr;
    if (SUCCEEDED(m_dispatch->QueryInterface(IID_IBaseDispatch, reinterpret_cast<void**>(&base)))) {
      // The dispatch object gets the new picture before it is set on the view below, so the view
      // is not handed the previous one. With an empty bar this passes null.
      base->put_Handle(picture.Get());
      base->Release();
    }
    IPictureInfoView* view = nullptr;
    IPictureDispatch* wrapper = nullptr;
    if (SUCCEEDED(m_view->QueryInterface(IID_IPictureInfoView, reinterpret_cast<void**>(&view)))) {
      m_dispatch->QueryInterface(IID_IPictureDispatch, reinterpret_cast<void**>(&wrapper));
      view->put_picture(wrapper);
      if (wrapper) wrapper->Release();
      view->Release();
    }
  }
  return 0;
}

LRESULT PictureInfoPane::OnNextMode(WORD, WORD, HWND, bool&) {
  RequestMode(NextPictureMode(m_mode), true);
  return 0;
}

LRESULT PictureInfoPane::OnMode(WORD, WORD id, HWND, bool&) {
  RequestMode(id, true);
  return 0;
}

LRESULT PictureInfoPane::OnShowThumbnails(WORD, WORD, HWND, bool&) {
  HWND parent = GetParent(m_hwnd);
  if (parent) SendMessageW(parent, WM_SHOWTHUMBNAILS, 0, 0);
  return 0;
}

LRESULT PictureInfoPane::OnShare(WORD, WORD id, HWND, bool&) {
  bool share = id == ID_SHARE_SELECTED;
  kelcore::InterfacePtr<repos::IPicture> picture = m_bar.CurrentPicture();
  if (!picture) return 0;
  qvresult rv = picture->SetShare(share ? 1 : 0);
  // Nothing is refreshed here on success: the bar handles share changes in ApplyAlbumChanges, and
  // the notification at its end brings OnBarSelection to set the buttons.
  if (KEL_SUCCEEDED(rv)) rv = picture->Commit();
  if (KEL_FAILED(rv)) {
    picture->Update();  // the picture stays as it was stored
    MessageBoxW(m_hwnd, winkit::LoadResourceString(share ? IDS_SHARE_FAILED : IDS_UNSHARE_FAILED).c_str(),
                winkit::LoadResourceString(IDS_PROGRAM_TITLE).c_str(), MB_ICONERROR);
  }
  return 0;
}

LRESULT PictureInfoPane::OnPage(WORD, WORD id, HWND, bool&) {
  if (m_host) ShowInfoViewPage(Host(), m_host, id == ID_INFO_PAGE_1 ? kPictureInfoPage : kPictureLargePage);
  return 0;
}

void PictureInfoPane::OnViewAction(long action, const VARIANT* argument) {
  if (action == UIAction_Open) {
    if (argument) OpenUrl(*argument);
  } else if (action == UIAction_ShowThumbnailView) {
    HWND parent = GetParent(m_hwnd);
    if (parent) SendMessageW(parent, WM_SHOWTHUMBNAILS, 0, 0);
  }
}

// The coordinates go to TrackPopup unconverted, so they have to be screen coordinates. This window
// owns the menu, so the choice comes straight to OnShare.
void PictureInfoPane::OnViewContextMenu(long x, long y, bool onPictureImage) {
  if (!onPictureImage) return;
  kelcore::InterfacePtr<repos::IPicture> picture = m_bar.CurrentPicture();
  if (!picture) return;
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_PICTURE_VIEW_CONTEXT);
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return;
  int32 shared = 0;
  picture->GetShare(&shared);
  CheckMenuRadioItem(popup, ID_SHARE_SELECTED, ID_UNSHARE_SELECTED, shared ? ID_SHARE_SELECTED : ID_UNSHARE_SELECTED,
                     MF_BYCOMMAND);
  POINT point = {x, y};
  winkit::TrackPopup(popup, TPM_LEFTBUTTON, point, m_hwnd);
}

HRESULT PictureInfoPane::OnActionEvent(DISPPARAMS* params) {
  if (!m_view) return S_OK;
  const VARIANT* action = winkit::EventArgument(params, 0);
  VARIANT value;
  VariantInit(&value);
  if (!action || FAILED(VariantChangeType(&value, const_cast<VARIANT*>(action), 0, VT_I4))) return S_OK;
  const VARIANT* argument = winkit::EventArgument(params, 1);
  // An argument may come wrapped in a by-reference variant; it is unwrapped one level, since
  // OnViewAction works on the value itself.
  if (argument && argument->vt == (VT_BYREF | VT_VARIANT)) argument = argument->pvarVal;
  OnViewAction(value.lVal, argument);
  return S_OK;
}

HRESULT PictureInfoPane::OnContextMenuEvent(DISPPARAMS* params) {
  if (!m_view) return S_OK;
  const VARIANT* x = winkit::EventArgument(params, 0);
  const VARIANT* y = winkit::EventArgument(params, 1);
  const VARIANT* on = winkit::EventArgument(params, 2);
  VARIANT vx, vy, von;
  VariantInit(&vx);
  VariantInit(&vy);
  VariantInit(&von);
  // All three arguments must be present and convertible, or the event is dropped with S_OK. The
  // results are plain numbers, so they need no VariantClear.
  if (!x || !y || !on || FAILED(VariantChangeType(&vx, const_cast<VARIANT*>(x), 0, VT_I4)) ||
      FAILED(VariantChangeType(&vy, const_cast<VARIANT*>(y), 0, VT_I4)) ||
      FAILED(VariantChangeType(&von, const_cast<VARIANT*>(on), 0, VT_BOOL))) {
    return S_OK;
  }
  OnViewContextMenu(vx.lVal, vy.lVal, von.boolVal != VARIANT_FALSE);
  return S_OK;
}

// The command ranges take in the ids between their two ends, so the mode, share and page ids each
// have to stay together. The bar's notification is matched by kBarId as well as by code.
bool PictureInfoPane::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<PictureInfoPane> map[] = {
      winkit::Chain(&PictureInfoPane::ProcessRepositoryChange),
      winkit::OnMessage(WM_CREATE, &PictureInfoPane::OnCreate),
      winkit::OnMessage(WM_DESTROY, &PictureInfoPane::OnDestroy),
      winkit::OnMessage(WM_SIZE, &PictureInfoPane::OnSize),
      winkit::OnMessage(WM_ERASEBKGND, &PictureInfoPane::OnEraseBackground),
      winkit::OnMessage(WM_SETFOCUS, &PictureInfoPane::OnSetFocus),
      winkit::OnNotifyCode(TBN_DROPDOWN, &PictureInfoPane::OnDropDown),
      winkit::OnNotify(kBarId, kPictureBarSelectionChanged, &PictureInfoPane::OnBarSelection),
      winkit::OnCommand(ID_PICTURES_DROPDOWN, &PictureInfoPane::OnNextMode),
      winkit::OnCommandRange(ID_PICTURES_ALL, ID_PICTURES_UNSHARED, &PictureInfoPane::OnMode),
      winkit::OnCommand(ID_SHOW_THUMBNAILS, &PictureInfoPane::OnShowThumbnails),
      winkit::OnCommandRange(ID_SHARE_SELECTED, ID_UNSHARE_SELECTED, &PictureInfoPane::OnShare),
      winkit::OnCommandRange(ID_INFO_PAGE_1, ID_INFO_PAGE_2, &PictureInfoPane::OnPage),
      winkit::OnMessage(WM_GETVIEWWINDOW, &PictureInfoPane::OnGetViewWindow),
      winkit::OnMessage(WM_ACTIVATEVIEW, &PictureInfoPane::OnActivateView),
      winkit::OnMessage(WM_DEACTIVATEVIEW, &PictureInfoPane::OnDeactivateView),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
