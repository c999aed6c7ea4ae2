/*
 * Shows an album's pictures as a row of thumbnails and keeps list, position and scroll buttons in
 * step. Rebuild reads the whole album into m_items and m_index, and ApplyAlbumChanges edits them
 * from a delta. Painting asks the loader for a thumbnail that has no tile; a later result comes
 * back as WM_PICTURELOADED and is stored in the tile sheet. m_current and m_firstVisible are both
 * -1 while the list is empty. After a change of list or current item the parent is notified and
 * can read the picture through CurrentPicture.
 */
#include "picture_bar_window.h"

#include <windowsx.h>

#include <algorithm>
#include <set>
#include <vector>

#include "kel/enumerator.h"
#include "palette_drawing.h"
#include "skinpak/frames_ids.h"
#include "ui_palette.h"
#include "winkit/message_map.h"
#include "winkit/popup_menu.h"
#include "winkit/posted_records.h"

namespace tovemo {
namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// A KEL_Alloc'd list of picture deltas, released and freed when dropped.
class PictureDeltaList {
 public:
  ~PictureDeltaList() {
    for (uint32 i = 0; i < m_count; ++i) {
      if (m_deltas[i]) m_deltas[i]->Release();
    }
    if (m_deltas) KEL_Free(m_deltas);
  }
  uint32* Count() { return &m_count; }
  repos::IPictureDelta*** Deltas() { return &m_deltas; }
  uint32 Size() const { return m_count; }
  repos::IPictureDelta* At(uint32 i) const { return m_deltas[i]; }

 private:
  uint32 m_count = 0;
  repos::IPictureDelta** m_deltas = nullptr;
};

int64_t DeltaPictureId(repos::IPictureDelta* delta) {
  int64 id = -1;
  if (!delta || KEL_FAILED(delta->GetPictureId(&id))) return -1;
  return id;
}

kelcore::InterfacePtr<repos::IPicture> PictureById(repos::IRepository* repository, int64_t id) {
  kelcore::InterfacePtr<repos::IPicture> picture;
  if (repository && id >= 0 && KEL_FAILED(repository->GetPicture(id, picture.Receive()))) picture.Reset();
  return picture;
}

// Returns whether the state could be read; shared is written only then, so a caller's initial
// value survives a failure.
bool IsShared(repos::IPicture* picture, bool& shared) {
  int32 value = 0;
  if (!picture || KEL_FAILED(picture->GetShare(&value))) return false;
  shared = value != 0;
  return true;
}

}  // namespace

// The button directions 0 and 2 arrive as the wParam of WM_PICTUREBARSCROLL, where OnScroll takes
// 0 as back and 2 as forward.
PictureBarWindow::PictureBarWindow(ProgramHost& host, PictureLoader::ProcessorSource processor)
    : AlbumListener(host), m_loader(new PictureLoader(processor)), m_left(host, 0), m_right(host, 2) {}

PictureBarWindow::~PictureBarWindow() = default;

int PictureBarWindow::IndexOf(int64_t id) const {
  auto it = m_index.find(id);
  return it == m_index.end() ? -1 : it->second;
}

kelcore::InterfacePtr<repos::IPicture> PictureBarWindow::CurrentPicture() const {
  if (m_current < 0 || m_current >= Count()) return kelcore::InterfacePtr<repos::IPicture>();
  return m_items[m_current].picture;
}

void PictureBarWindow::OnResourceSet() {
  Rebuild(false);
}

void PictureBarWindow::OnResourceChanged(repos::IResourceDelta* delta) {
  kelcore::InterfacePtr<repos::IAlbumDelta> album;
  if (!delta || KEL_FAILED(delta->QueryInterface(repos::IAlbumDelta::kIID, album.ReceiveVoid())) || !album) return;
  ApplyAlbumChanges(album.Get());
}

// A -1 left from an empty list becomes 0 once there are items, so the first pictures added to an
// empty album make item 0 current.
void PictureBarWindow::ClampPositions() {
  if (m_items.empty()) {
    m_current = m_firstVisible = -1;
    return;
  }
  m_current = ClampIndex(m_current, Count());
  m_firstVisible = ClampIndex(m_firstVisible, Count());
}

// Failed marks are cleared so that those pictures are tried again, while m_tiles is left alone: a
// thumbnail already made is found again by its id.
void PictureBarWindow::Rebuild(bool keepPosition) {
  m_items.clear();
  m_index.clear();
  m_failed.clear();
  repos::IAlbum* album = Resource();
  int32 exists = 0;
  if (album && KEL_SUCCEEDED(album->Exists(&exists)) && exists) {
    try {
      kelcore::InterfacePtr<qvIEnumerator> pictures;
      KEL::CheckResult(album->GetPictureEnumerator(m_pictureType, pictures.Receive()));
      bool more = false;
      // A failing HasMoreElements ends the loop like the regular end and keeps what was read; a
      // failing GetNext or GetId leads to the catch, which empties the list.
      while (pictures && KEL_SUCCEEDED(pictures->HasMoreElements(&more)) && more) {
        kelcore::InterfacePtr<qvIBase> element;
        KEL::CheckResult(pictures->GetNext(element.Receive()));
        kelcore::InterfacePtr<repos::IPicture> picture;
        if (!element || KEL_FAILED(element->QueryInterface(repos::IPicture::kIID, picture.ReceiveVoid())) || !picture) {
          continue;
        }
        int64 id = -1;
        KEL::CheckResult(picture->GetId(&id));
        m_index[id] = Count();
        m_items.push_back({id, picture, false});
      }
    } catch (const std::exception&) {
      m_items.clear();
      m_index.clear();
    }
  }
  if (keepPosition) {
    ClampPositions();
  } else {
    m_current = m_firstVisible = m_items.empty() ? -1 : 0;
  }
  UpdateButtons();
  if (IsWindow()) InvalidateRect(m_hwnd, nullptr, TRUE);
  NotifySelectionChanged();
}

// Gathers the ids to add, remove and redraw first and edits the list afterwards. Additions go in
// before removals, so an id in both sets ends up removed.
void PictureBarWindow::ApplyAlbumChanges(repos::IAlbumDelta* delta) {
  uint32 flags = 0;
  KEL::CheckResult(delta->GetChangeFlags(&flags));
  // These changes can reorder the whole list, which single additions and removals cannot express,
  // so it is read again and only the position is kept.
  if (flags & (repos::kAlbumChangeLocation | repos::kAlbumChangeSortMethod | repos::kAlbumChangeSortDirection)) {
    Rebuild(true);
    return;
  }
  std::set<int64_t> added, removed, imageChanged;
  const uint32 type = m_pictureType;
  repos::IRepository* repository = Host().Repository();
  {
    PictureDeltaList list;
    KEL::CheckResult(delta->GetAddedPictureDeltas(list.Count(), list.Deltas()));
    for (uint32 i = 0; i < list.Size(); ++i) {
      int64_t id = DeltaPictureId(list.At(i));
      bool shared = false;
      // The type is used as a bit mask: a picture enters only if its share state matches a bit,
      // and one whose state cannot be read stays out.
      if (IsShared(PictureById(repository, id).Get(), shared) && (type & (shared ? repos::kPicturesShared : repos::kPicturesUnshared))) {
        added.insert(id);
      }
    }
  }
  {
    PictureDeltaList list;
    KEL::CheckResult(delta->GetRemovedPictureDeltas(list.Count(), list.Deltas()));
    for (uint32 i = 0; i < list.Size(); ++i) removed.insert(DeltaPictureId(list.At(i)));
  }
  {
    PictureDeltaList list;
    KEL::CheckResult(delta->GetChangedPictureDeltas(list.Count(), list.Deltas()));
    for (uint32 i = 0; i < list.Size(); ++i) {
      repos::IPictureDelta* change = list.At(i);
      int64_t id = DeltaPictureId(change);
      uint32 changed = 0;
      if (!change || KEL_FAILED(change->GetChangeFlags(&changed))) continue;
      // A share change moves a picture in or out only under one of the two filtered types. Under
      // kPicturesShared, one that has just become unshared gives listed = false and goes to
      // removed.
      if ((changed & repos::kPictureChangeShare) && (type == repos::kPicturesShared || type == repos::kPicturesUnshared)) {
        bool shared = false;
        if (!IsShared(PictureById(repository, id).Get(), shared)) continue;
        bool listed = type == repos::kPicturesShared ? shared : !shared;
        (listed ? added : removed).insert(id);
      } else if (changed & repos::kPictureChangeImage) {
        imageChanged.insert(id);
      }
    }
  }
  for (int64_t id : added) {
    if (IndexOf(id) >= 0) continue;  // listed already: never twice
    kelcore::InterfacePtr<repos::IPicture> picture = PictureById(repository, id);
    if (!picture) continue;
    m_index[id] = Count();
    m_items.push_back({id, picture, false});
  }
  bool anyMarked = false;
  for (int64_t id : removed) {
    int index = IndexOf(id);
    if (index >= 0) {
      // Items are marked first and erased together, because each single erase would shift
      // positions that m_index still holds for the others.
      m_items[index].marked = true;
      anyMarked = true;
    }
  }
  if (anyMarked) {
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const Item& item) { return item.marked; }),
                  m_items.end());
    m_index.clear();
    for (int i = 0; i < Count(); ++i) m_index[m_items[i].id] = i;
  }
  for (int64_t id : removed) m_failed.erase(id);
  for (int64_t id : imageChanged) {
    // Without its tile and failed mark, the picture is requested again when it is next drawn.
    m_tiles.Forget(id);
    m_failed.erase(id);
  }
  // Positions are kept as numbers, not as pictures: when item 2 goes while item 5 is current, 5
  // now names the former item 6. The parent is therefore notified below even if m_current has kept
  // its value.
  ClampPositions();
  UpdateButtons();
  if (IsWindow()) InvalidateRect(m_hwnd, nullptr, TRUE);
  NotifySelectionChanged();
}

void PictureBarWindow::SelectItem(int index) {
  if (m_items.empty() || index == m_current || index < 0 || index >= Count()) return;
  int old = m_current;
  m_current = index;
  int n = m_layout.slots;
  if (index < m_firstVisible || index >= m_firstVisible + n) {
    // An item left of the row becomes its first, one right of it its last: with 9 slots from 0,
    // selecting 12 gives a first item of 4, so 4 to 12 show.
    m_firstVisible = index < m_firstVisible ? index : ClampIndex(index - n + 1, Count());
    if (IsWindow()) InvalidateRect(m_hwnd, nullptr, TRUE);
  } else {
    // m_current has already moved, so the old item is drawn plain and loses its frame.
    RedrawItem(old);
    RedrawItem(index);
  }
  UpdateButtons();
  NotifySelectionChanged();
}

void PictureBarWindow::ScrollTo(int index) {
  if (m_items.empty() || index == m_firstVisible) return;
  int n = m_layout.slots;
  // The last page stays full: with 20 items and 9 slots, 15 would run past the end and becomes 11.
  // With fewer items than slots the result is 0.
  int first = index + n - 1 < Count() ? index : std::max(0, Count() - n);
  if (first == m_firstVisible) return;
  m_firstVisible = first;
  if (IsWindow()) InvalidateRect(m_hwnd, nullptr, TRUE);
  UpdateButtons();
}

// The buttons may not exist yet, because the list can be filled before the window is created. A
// first item of -1 disables both; with 20 items and 9 slots the right one goes off at 11.
void PictureBarWindow::UpdateButtons() {
  if (m_left.IsWindow()) EnableWindow(m_left.Handle(), m_firstVisible > 0);
  if (m_right.IsWindow()) {
    EnableWindow(m_right.Handle(), m_firstVisible >= 0 && m_firstVisible + m_layout.slots < Count());
  }
}

// The message is sent, not posted, so the parent's handler runs inside this call and may ask for
// the current picture. Call it only when list and positions agree.
void PictureBarWindow::NotifySelectionChanged() {
  if (!IsWindow()) return;
  HWND parent = GetParent(m_hwnd);
  if (!parent) return;
  NMHDR header = {m_hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd)), kPictureBarSelectionChanged};
  SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Sheet and tile map get the same size because a tile number is used in both. On a 1920 by 1080
// screen, tiles of 36 pixels give 1280 / 36 = 35 columns and 720 / 36 = 20 rows.
void PictureBarWindow::BuildTileSheet() {
  int columns = (2 * GetSystemMetrics(SM_CXSCREEN) / 3) / m_geometry.tileWidth;
  int rows = (2 * GetSystemMetrics(SM_CYSCREEN) / 3) / m_geometry.tileHeight;
  if (m_sheetColumnsOverride && m_sheetRowsOverride) {
    columns = m_sheetColumnsOverride;
    rows = m_sheetRowsOverride;
  }
  winkit::WindowDc dc(m_hwnd);
  m_sheet.Create(dc.Get(), columns, rows, m_geometry.tileWidth, m_geometry.tileHeight, Host().Palette().Colour(37));
  m_tiles.Reset(columns, rows);
}

// The bitmap stays with the caller: DrawItem deletes the one it got, OnPictureLoaded leaves it to
// the record.
int PictureBarWindow::PutBitmap(int64_t id, HBITMAP bitmap) {
  int tile = m_tiles.Acquire(id);
  if (tile < 0) return -1;
  m_sheet.Put(tile, bitmap);
  return tile;
}

void PictureBarWindow::LayOut() {
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  m_layout = LayOutPictureBar(client, m_geometry);
  const RECT& l = m_layout.leftButton;
  const RECT& r = m_layout.rightButton;
  if (m_left.IsWindow()) MoveWindow(m_left.Handle(), l.left, l.top, l.right - l.left, l.bottom - l.top, TRUE);
  if (m_right.IsWindow()) MoveWindow(m_right.Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  UpdateButtons();
}

void PictureBarWindow::DrawItem(HDC dc, int index, bool eraseOldFrame) {
  int slot = index - m_firstVisible;
  if (index < 0 || index >= Count() || slot < 0 || slot >= m_layout.slots) return;
  UiPalette& palette = Host().Palette();
  Item& item = m_items[index];
  int tile = m_tiles.Find(item.id);
  // A picture without a tile is requested only if it has not failed before. The loader may hand
  // over a bitmap at once, which is deleted here after being stored; otherwise the result comes
  // through OnPictureLoaded.
  if (tile < 0 && !Failed(item.id)) {
    HBITMAP bitmap = m_loader->Request(item.picture.Get(), m_geometry.tileWidth, m_geometry.tileHeight);
    if (bitmap) {
      tile = PutBitmap(item.id, bitmap);
      DeleteObject(bitmap);
    }
    if (tile < 0) tile = 0;
  }
  RECT source;
  if (!m_sheet.TileRect(tile, source)) return;
  RECT rect = m_layout.Slot(slot, m_geometry);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (index == m_current) {
    FillRect(dc, &rect, palette.Brush(36));
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 128, 0};
    AlphaBlend(dc, rect.left, rect.top, width, height, m_sheet.Dc(), source.left, source.top, width, height, blend);
    RECT outer = rect;
    // This frame lies one pixel outside the slot, in the gap, where a plain redraw of the
    // thumbnail would leave it standing; eraseOldFrame paints over it.
    InflateRect(&outer, 1, 1);
    FrameRect(dc, &outer, palette.Brush(6));
    RECT middle = rect;
    FrameRect(dc, &middle, palette.Brush(6));
    RECT inner = rect;
    InflateRect(&inner, -1, -1);
    FrameRect(dc, &inner, palette.Brush(36));
  } else {
    BitBlt(dc, rect.left, rect.top, width, height, m_sheet.Dc(), source.left, source.top, SRCCOPY);
    if (eraseOldFrame) {
      RECT outer = rect;
      InflateRect(&outer, 1, 1);
      FrameRect(dc, &outer, palette.Brush(36));
    }
  }
}

void PictureBarWindow::RedrawItem(int index) {
  if (!IsWindow()) return;
  winkit::WindowDc dc(m_hwnd);
  if (dc.Get()) DrawItem(dc.Get(), index, true);
}

// Returning -1 makes the window's creation fail, so the loader started here is stopped first. The
// buttons get their place from LayOut on WM_SIZE.
LRESULT PictureBarWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  m_loader->Start(m_hwnd);
  BuildTileSheet();
  if (!m_left.Create(m_hwnd, nullptr, nullptr, kChildStyle) || !m_right.Create(m_hwnd, nullptr, nullptr, kChildStyle)) {
    m_loader->Stop();
    return -1;
  }
  return 0;
}

LRESULT PictureBarWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_sheet.Destroy();
  // The loader is stopped before the drain, because a record posted after the drain would not be
  // taken.
  m_loader->Stop();
  // What the loaders posted and this window has not taken is freed now.
  winkit::DrainPostedRecords(m_hwnd);
  handled = false;
  return 0;
}

LRESULT PictureBarWindow::OnSize(UINT, WPARAM, LPARAM, bool&) {
  LayOut();
  InvalidateRect(m_hwnd, nullptr, TRUE);
  return 0;
}

LRESULT PictureBarWindow::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  // Clearing has to come before the drawing: the DrawItem calls below place requests for the
  // visible row afresh, and clearing later would drop them.
  m_loader->ClearRequests();  // newer requests replace older ones
  winkit::PaintScope paint(m_hwnd);
  UiPalette& palette = Host().Palette();
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  HDC dc = paint.Get();
  FillRect(dc, &client, palette.Brush(36));
  FrameRect(dc, &m_layout.frame, palette.Brush(1));
  for (int slot = 0; slot < m_layout.slots; ++slot) {
    int index = m_firstVisible + slot;
    if (m_firstVisible < 0 || index >= Count()) break;
    DrawItem(dc, index, false);
  }
  return 0;
}

LRESULT PictureBarWindow::OnLeftButtonDown(UINT, WPARAM, LPARAM lParam, bool&) {
  SetFocus(m_hwnd);
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int index = m_layout.HitTest(point, m_firstVisible, Count(), m_geometry);
  if (index >= 0) SelectItem(index);
  return 0;
}

LRESULT PictureBarWindow::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // An empty list has no index to move to, and ClampIndex would still give 0.
  if (m_items.empty()) {
    handled = false;
    return 0;
  }
  bool control = GetKeyState(VK_CONTROL) < 0;
  PictureBarMove move =
      PictureBarKeyMove(static_cast<UINT>(wParam), control, m_current, m_firstVisible, m_layout.slots, Count());
  if (!move.handled) {
    handled = false;
    return 0;
  }
  if (move.scroll) {
    ScrollTo(move.index);
  } else {
    SelectItem(move.index);
  }
  return 0;
}

LRESULT PictureBarWindow::OnContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Both coordinates are -1 when the menu was asked for by keyboard; none is shown then.
  if (screen.x == -1 && screen.y == -1) return 0;
  POINT point = screen;
  ScreenToClient(m_hwnd, &point);
  int index = m_layout.HitTest(point, m_firstVisible, Count(), m_geometry);
  if (index < 0) return 0;
  // The clicked item becomes current first, because the share commands act on the current picture.
  SelectItem(index);
  kelcore::InterfacePtr<repos::IPicture> picture = CurrentPicture();
  if (!picture) return 0;
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_PICTURE_BAR_CONTEXT);
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return 0;
  bool shared = false;
  IsShared(picture.Get(), shared);
  CheckMenuRadioItem(popup, ID_SHARE_SELECTED, ID_UNSHARE_SELECTED, shared ? ID_SHARE_SELECTED : ID_UNSHARE_SELECTED,
                     MF_BYCOMMAND);
  // The parent is the menu's owner and gets the chosen command. The submenu belongs to menu, which
  // has to outlive this call.
  winkit::TrackPopup(popup, TPM_LEFTBUTTON, screen, GetParent(m_hwnd));
  return 0;
}

// Takes over the posted record. A bitmap is stored even if its picture has left the list, while a
// failure is noted only for a listed picture.
LRESULT PictureBarWindow::OnPictureLoaded(UINT message, WPARAM, LPARAM lParam, bool&) {
  std::unique_ptr<PictureLoadedRecord> record = winkit::TakeRecord<PictureLoadedRecord>(m_hwnd, message, lParam);
  if (!record) return 0;  // not one of our loaders' records
  int index = IndexOf(record->pictureId);
  if (record->bitmap) {
    PutBitmap(record->pictureId, record->bitmap);
  } else if (index >= 0) {
    m_failed.insert(record->pictureId);  // drawn as the empty tile from now on
  }
  if (index >= 0 && index >= m_firstVisible && index < m_firstVisible + m_layout.slots) RedrawItem(index);
  return 0;  // the record deletes its bitmap
}

// Scrolls by one item and leaves the current item alone. At the first item the clamped index
// equals the present position, so ScrollTo does nothing.
LRESULT PictureBarWindow::OnScroll(UINT, WPARAM wParam, LPARAM, bool&) {
  if (m_items.empty()) return 0;
  if (wParam == 0) {
    ScrollTo(ClampIndex(m_firstVisible - 1, Count()));
  } else if (wParam == 2) {
    ScrollTo(ClampIndex(m_firstVisible + 1, Count()));
  }
  return 0;
}

// WM_ERASEBKGND is answered with 1, so the erase flag of the InvalidateRect calls brings no
// background fill; OnPaint fills the client area itself.
bool PictureBarWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<PictureBarWindow> map[] = {
      winkit::Chain(&PictureBarWindow::ProcessRepositoryChange),
      winkit::OnMessage(WM_CREATE, &PictureBarWindow::OnCreate),
      winkit::OnMessage(WM_DESTROY, &PictureBarWindow::OnDestroy),
      winkit::OnMessage(WM_SIZE, &PictureBarWindow::OnSize),
      winkit::OnMessage(WM_PAINT, &PictureBarWindow::OnPaint),
      winkit::OnMessage(WM_ERASEBKGND, &PictureBarWindow::OnEraseBackground),
      winkit::OnMessage(WM_SETFOCUS, &PictureBarWindow::OnNothing),
      winkit::OnMessage(WM_LBUTTONUP, &PictureBarWindow::OnNothing),
      winkit::OnMessage(WM_LBUTTONDOWN, &PictureBarWindow::OnLeftButtonDown),
      winkit::OnMessage(WM_KEYDOWN, &PictureBarWindow::OnKeyDown),
      winkit::OnMessage(WM_GETDLGCODE, &PictureBarWindow::OnGetDialogCode),
      winkit::OnMessage(WM_CONTEXTMENU, &PictureBarWindow::OnContextMenu),
      winkit::OnMessage(WM_PICTURELOADED, &PictureBarWindow::OnPictureLoaded),
      winkit::OnMessage(WM_PICTUREBARSCROLL, &PictureBarWindow::OnScroll),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
