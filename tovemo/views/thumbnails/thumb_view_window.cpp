/*
 * Keeps two picture grids, split by a bar, in step with one album and one display mode. A new
 * album or mode comes in through OnResourceSet or RequestMode: an active view applies it at once,
 * an inactive one notes it in m_dirty or m_pendingMode, and OnActivateView catches up through
 * Refresh. Picture changes take another path: OnResourceChanged sorts them and hands them to the
 * grids whether or not the view is active. The share and unshare commands act on the grids'
 * selections, and the grids' selection messages in turn enable or disable those buttons.
 */
#include "thumb_view_window.h"

#include <commctrl.h>

#include "kelhelpers/errors.h"
#include "picture_modes.h"
#include "repos/repository.h"
#include "skinpak/resource_ids.h"
#include "winkit/dpi.h"
#include "thumb_messages.h"
#include "toolbar_helpers.h"
#include "ui_palette.h"
#include "view_messages.h"
#include "winkit/message_map.h"

namespace tovemo {

ThumbViewWindow::ThumbViewWindow(ProgramHost& host)
    : winkit::Splitter(false), AlbumListener(host), m_shared(host, true), m_unshared(host, false) {}

ThumbViewWindow::~ThumbViewWindow() {
  if (m_disabledImages) ImageList_Destroy(m_disabledImages);
}

bool ThumbViewWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           LRESULT& result) {
  typedef ThumbViewWindow T;
  static const winkit::MessageEntry<T> map[] = {
      winkit::Chain(&RepositoryChangeListener::ProcessRepositoryChange),
      winkit::OnMessage(WM_CREATE, &T::OnCreate),
      winkit::OnMessage(WM_SIZE, &T::OnSize),
      winkit::OnMessage(WM_THUMBSELECTIONCHANGED, &T::OnSelectionChanged),
      winkit::OnCommand(ID_PICTURES_DROPDOWN, &T::OnNextMode),
      winkit::OnCommandRange(ID_PICTURES_ALL, ID_PICTURES_UNSHARED, &T::OnModeCommand),
      winkit::OnCommand(ID_SHARE_SELECTED, &T::OnShareSelected),
      winkit::OnCommand(ID_UNSHARE_SELECTED, &T::OnUnshareSelected),
      winkit::OnNotifyCode(TBN_DROPDOWN, &T::OnDropDown),
      winkit::OnMessage(WM_GETVIEWWINDOW, &T::OnGetViewWindow),
      winkit::OnMessage(WM_ACTIVATEVIEW, &T::OnActivateView),
      winkit::OnMessage(WM_DEACTIVATEVIEW, &T::OnDeactivateView),
      winkit::Chain(&winkit::Splitter::ProcessSplitterMessage),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

HWND ThumbViewWindow::Create(HWND parent, const RECT& rect, UINT id) {
  // WM_CREATE is handled inside this call, so both grids exist when it returns and can be told
  // each other's handles. If a grid could not be made, OnCreate's -1 makes this return null.
  HWND window = WindowImpl<ThumbViewWindow>::Create(parent, &rect, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                                    0, id);
  if (!window) return nullptr;
  m_shared.SetPartner(m_unshared.Handle());
  m_unshared.SetPartner(m_shared.Handle());
  SetHost(window);
  SetBarWidth(winkit::ScaleForDpi(kBarWidth));
  SetMinimumPaneSize(winkit::ScaleForDpi(kMinimumPane));
  SetPanes(m_shared.Handle(), m_unshared.Handle(), false);
  SetSplitterRect(nullptr, false);
  SetSplitterPos(kDefaultPosition, true);
  // A new view is not active yet, so this stores the mode, and ApplyMode runs with the first
  // activation.
  RequestMode(ID_PICTURES_ALL);
  return window;
}

LRESULT ThumbViewWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL;
  if (!m_shared.Create(m_hwnd, nullptr, L"", style) || !m_unshared.Create(m_hwnd, nullptr, L"", style)) return -1;
  HWND parent = GetParent(m_hwnd);
  m_toolbar = parent ? reinterpret_cast<HWND>(SendMessageW(parent, WM_CREATEHEADERTOOLBAR, IDR_THUMBNAIL_TOOLBAR, 0))
                     : nullptr;
  // The answer counts as a toolbar only if it is a live window. The view also works without one,
  // with m_toolbar null.
  if (m_toolbar && !::IsWindow(m_toolbar)) m_toolbar = nullptr;
  if (m_toolbar) {
    m_disabledImages = SetToolBarDisabledImages(m_toolbar, IDB_THUMBNAIL_TOOLBAR_DISABLED);
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE;
    if (SendMessageW(m_toolbar, TB_GETBUTTONINFOW, ID_PICTURES_DROPDOWN, reinterpret_cast<LPARAM>(&info)) >= 0) {
      info.fsStyle |= BTNS_DROPDOWN | BTNS_SHOWTEXT | BTNS_WHOLEDROPDOWN;
      SendMessageW(m_toolbar, TB_SETBUTTONINFOW, ID_PICTURES_DROPDOWN, reinterpret_cast<LPARAM>(&info));
    }
    EnableButton(ID_UNSHARE_SELECTED, false);
    EnableButton(ID_SHARE_SELECTED, false);
  }
  return 0;
}

LRESULT ThumbViewWindow::OnSize(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != SIZE_MINIMIZED) {
    SetSplitterRect(nullptr, true);
    if (m_firstSplitWaiting) PlaceFirstSplit();
  }
  handled = false;
  return 0;
}

void ThumbViewWindow::EnableButton(UINT command, bool enable) {
  if (m_toolbar) SendMessageW(m_toolbar, TB_ENABLEBUTTON, command, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

LRESULT ThumbViewWindow::OnSelectionChanged(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  const int single = SinglePaneMode();
  // wParam 1 stands for the shared grid, whose pictures can be unshared; lParam is the number
  // selected. A selection in a hidden grid does not count: with only pane 1 shown, wParam 1 and
  // lParam 3 still disable the unshare button.
  if (wParam == 1)
    EnableButton(ID_UNSHARE_SELECTED, lParam > 0 && (single == kBothPanes || single == 0));
  else
    EnableButton(ID_SHARE_SELECTED, lParam > 0 && (single == kBothPanes || single == 1));
  return 0;
}

LRESULT ThumbViewWindow::OnNextMode(WORD, WORD, HWND, bool&) {
  // Steps on from a mode still waiting, if there is one, so that repeated commands on an inactive
  // view advance instead of asking for the same mode again.
  RequestMode(NextPictureMode(m_pendingMode ? m_pendingMode : m_mode));
  return 0;
}

LRESULT ThumbViewWindow::OnModeCommand(WORD, WORD id, HWND, bool&) {
  RequestMode(id);
  return 0;
}

LRESULT ThumbViewWindow::OnShareSelected(WORD, WORD, HWND, bool&) {
  m_unshared.MoveSelectionToOtherList();
  return 0;
}

LRESULT ThumbViewWindow::OnUnshareSelected(WORD, WORD, HWND, bool&) {
  m_shared.MoveSelectionToOtherList();
  return 0;
}

LRESULT ThumbViewWindow::OnDropDown(int, NMHDR* header, bool& handled) {
  const NMTOOLBARW* toolbar = reinterpret_cast<const NMTOOLBARW*>(header);
  if (!m_toolbar || header->hwndFrom != m_toolbar || toolbar->iItem != ID_PICTURES_DROPDOWN) {
    handled = false;
    return 0;
  }
  ShowPictureModesMenu(m_toolbar, m_mode, GetParent(m_hwnd));
  return TBDDRET_DEFAULT;
}

LRESULT ThumbViewWindow::OnGetViewWindow(UINT, WPARAM, LPARAM, bool&) { return reinterpret_cast<LRESULT>(m_toolbar); }

LRESULT ThumbViewWindow::OnActivateView(UINT, WPARAM, LPARAM, bool&) {
  m_active = true;
  // m_dirty is cleared after Refresh, so if Refresh throws, the next activation tries again.
  if (m_dirty) {
    Refresh();
    m_dirty = false;
  }
  return 0;
}

LRESULT ThumbViewWindow::OnDeactivateView(UINT, WPARAM, LPARAM, bool&) {
  m_active = false;
  return 0;
}

void ThumbViewWindow::OnResourceSet() {
  if (m_active)
    Refresh();
  else
    m_dirty = true;
}

void ThumbViewWindow::Refresh() {
  m_shared.SetAlbum(Resource());
  m_unshared.SetAlbum(Resource());
  if (m_pendingMode) {
    const UINT mode = m_pendingMode;
    m_pendingMode = 0;
    ApplyMode(mode);
  }
}

void ThumbViewWindow::RequestMode(UINT mode) {
  if (m_active) {
    m_pendingMode = 0;
    ApplyMode(mode);
  } else {
    // A later request replaces an earlier one. m_dirty must be set too, because OnActivateView
    // calls Refresh, which applies the waiting mode, only when it is set.
    m_pendingMode = mode;
    m_dirty = true;
  }
}

void ThumbViewWindow::PlaceFirstSplit() {
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  // Without a height the split would come out as 0, so it waits for OnSize to call again.
  if (client.bottom - client.top <= 0) {
    m_firstSplitWaiting = true;
    return;
  }
  m_firstSplitWaiting = false;
  // Three quarters of the height. Multiplying first loses less to integer division: a height of
  // 402 gives 1206 / 4 = 301, while 402 / 4 * 3 would give 300.
  SetSplitterPos((client.bottom - client.top) * 3 / 4, false);
}

void ThumbViewWindow::ApplyMode(UINT mode) {
  // Repeating the current mode would move the focus and notify the parent for nothing. m_mode
  // starts at 0, which stands for no mode, so the first request gets through.
  if (mode == m_mode) return;
  UINT caption = 0;
  switch (mode) {
    case ID_PICTURES_ALL:
      caption = IDS_PICTURES_ALL;
      // The first split is placed when both panes are first shown, however late that is; later
      // switches to this mode do not place it again.
      if (m_firstSplit) {
        m_firstSplit = false;
        PlaceFirstSplit();
      }
      SetSinglePaneMode(kBothPanes);
      UpdateSplitterLayout();
      FocusDefaultPane();
      break;
    case ID_PICTURES_SHARED:
      caption = IDS_PICTURES_SHARED;
      SetDefaultActivePane(0);
      SetSinglePaneMode(0);
      UpdateSplitterLayout();
      FocusDefaultPane();
      break;
    case ID_PICTURES_UNSHARED:
      caption = IDS_PICTURES_UNSHARED;
      SetDefaultActivePane(1);
      SetSinglePaneMode(1);
      UpdateSplitterLayout();
      SetFocus(m_unshared.Handle());
      break;
    default:
      return;
  }
  m_mode = mode;
  if (m_toolbar) {
    const std::wstring text = winkit::LoadResourceString(caption);
    SetLayoutButtonText(text.c_str(), -1, m_toolbar);
  }
  // Sent last, when m_mode and the button's text are already new, so a parent that asks back
  // during the call sees the new state.
  NMHDR header = {m_hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd)), kViewHeaderChanged};
  if (HWND parent = GetParent(m_hwnd))
    SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void ThumbViewWindow::DrawSplitterBar(HDC dc, const RECT& bar) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
  UiPalette* palette = &AlbumListener::Host().Palette();
  // FillRect leaves out the bottom row, so each line is one pixel high: a bar from 100 to 105 gets
  // lines in rows 100 and 104 and the face colour in 101 to 103.
  RECT top = {bar.left, bar.top, bar.right, bar.top + 1};
  RECT bottom = {bar.left, bar.bottom - 1, bar.right, bar.bottom};
  FillRect(dc, &top, palette->Brush(1));
  FillRect(dc, &bottom, palette->Brush(1));
}

namespace {

typedef std::vector<kelcore::InterfacePtr<repos::IPictureDelta>> DeltaList;

// Takes over the caller's references and frees the array itself, so the array must not be used
// afterwards. A null array is accepted with a count of 0.
DeltaList TakeDeltas(uint32 count, repos::IPictureDelta** array) {
  DeltaList list;
  for (uint32 i = 0; i < count; ++i) list.push_back(kelcore::InterfacePtr<repos::IPictureDelta>::Adopt(array[i]));
  if (array) KEL_Free(array);
  return list;
}

// The picture of a delta as the repository holds it now, or none when it is gone.
kelcore::InterfacePtr<repos::IPicture> PictureOf(repos::IRepository* repository, repos::IPictureDelta* delta,
                                                 int64* id) {
  kelcore::InterfacePtr<repos::IPicture> picture;
  *id = -1;
  KEL::CheckResult(delta->GetPictureId(id));
  // Only a call that succeeds without a picture means it is gone; a failing call throws. The id is
  // already set by then.
  KEL::CheckResult(repository->GetPicture(*id, picture.Receive()));
  return picture;
}

}  // namespace

// Applies additions, then removals, then changes, each batch reaching the grids before the next is
// fetched. A failure throws and leaves the earlier batches applied.
void ThumbViewWindow::OnResourceChanged(repos::IResourceDelta* resourceDelta) {
  if (!resourceDelta) return;
  kelcore::InterfacePtr<repos::IAlbumDelta> delta;
  KEL::CheckResult(resourceDelta->QueryInterface(repos::IAlbumDelta::kIID, delta.ReceiveVoid()));
  kelcore::InterfacePtr<repos::IRepository> held(AlbumListener::Host().Repository());
  repos::IRepository* repository = held.Get();
  if (!repository) KEL::ThrowComError(KEL_E_POINTER);
  bool anyChange = false;

  uint32 count = 0;
  repos::IPictureDelta** array = nullptr;
  KEL::CheckResult(delta->GetAddedPictureDeltas(&count, &array));
  DeltaList added = TakeDeltas(count, array);
  PictureList shared, unshared;
  for (const auto& pictureDelta : added) {
    int64 id;
    kelcore::InterfacePtr<repos::IPicture> picture = PictureOf(repository, pictureDelta.Get(), &id);
    if (!picture) continue;  // gone again since: the rest still applies
    int32 share = 0;
    KEL::CheckResult(picture->GetShare(&share));
    (share ? shared : unshared).push_back(picture);
  }
  if (!shared.empty()) m_shared.AddPictures(shared);
  if (!unshared.empty()) m_unshared.AddPictures(unshared);
  anyChange |= !added.empty();

  count = 0;
  // TakeDeltas has freed the old array, so the pointer must not survive into the next batch.
  array = nullptr;
  KEL::CheckResult(delta->GetRemovedPictureDeltas(&count, &array));
  DeltaList removed = TakeDeltas(count, array);
  std::vector<int64> removedIds;
  for (const auto& pictureDelta : removed) {
    int64 id = -1;
    KEL::CheckResult(pictureDelta->GetPictureId(&id));
    removedIds.push_back(id);
  }
  // Removed pictures are no longer in the repository: they go by id.
  if (!removedIds.empty()) {
    m_shared.RemovePictureIds(removedIds);
    m_unshared.RemovePictureIds(removedIds);
  }
  anyChange |= !removed.empty();

  count = 0;
  array = nullptr;
  KEL::CheckResult(delta->GetChangedPictureDeltas(&count, &array));
  DeltaList changed = TakeDeltas(count, array);
  shared.clear();
  unshared.clear();
  std::vector<int64> newImages;
  for (const auto& pictureDelta : changed) {
    uint32 flags = 0;
    KEL::CheckResult(pictureDelta->GetChangeFlags(&flags));
    // One delta can carry both flags, so such a picture is reloaded and also changes grid. An id
    // that cannot be read here merely skips the reload.
    if (flags & repos::kPictureChangeImage) {
      int64 id = -1;
      if (pictureDelta->GetPictureId(&id) >= 0) newImages.push_back(id);
    }
    if (!(flags & repos::kPictureChangeShare)) continue;
    int64 id;
    kelcore::InterfacePtr<repos::IPicture> picture = PictureOf(repository, pictureDelta.Get(), &id);
    if (!picture) continue;
    int32 share = 0;
    KEL::CheckResult(picture->GetShare(&share));
    (share ? shared : unshared).push_back(picture);
  }
  if (!shared.empty()) {
    m_shared.AddPictures(shared);
    m_unshared.RemovePictures(shared);
  }
  if (!unshared.empty()) {
    m_unshared.AddPictures(unshared);
    m_shared.RemovePictures(unshared);
  }
  // Comes after the moves, so a picture whose share state and image both changed has already been
  // handed to its new grid. The ids go to both grids because the share state was not looked up for
  // them.
  if (!newImages.empty()) {
    m_shared.ReloadThumbnails(newImages);
    m_unshared.ReloadThumbnails(newImages);
  }
  anyChange |= !changed.empty();
  // An active view has its changes by now. An inactive one is marked, so its next activation sets
  // the album anew.
  if (anyChange && !m_active) m_dirty = true;
}

}  // namespace tovemo
