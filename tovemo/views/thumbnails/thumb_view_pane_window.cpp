/*
 * Runs the window of one thumbnail grid: its messages, its list of items and the changes made to
 * it. A change of the list goes through the same steps: update m_items, tell the selection,
 * compute the columns where needed, lay out the rows, set the scroll range, then repaint. The
 * paint finds the visible rows and asks the loader for their thumbnails, and the loader answers
 * with WM_THUMBNAILREADY. The visible and kept ranges are indices into m_items, so they are reset
 * whenever items are removed.
 */
#include "thumb_view_pane_window.h"

#include <algorithm>

#include "drag_window.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "repos/repository.h"
#include "skinpak/resource_ids.h"
#include "thumb_messages.h"
#include "winkit/message_map.h"
#include "winkit/posted_records.h"
#include "winkit/window_module.h"

namespace tovemo {

namespace {

KEL_LogModule* ThumbLog() {
  static KEL_LogModule* log = KEL_LogCreateModule("thumbview");
  return log;
}

}  // namespace

ThumbViewPaneWindow::ThumbViewPaneWindow(ProgramHost& host, bool showsShared)
    : m_host(host), m_showsShared(showsShared), m_activeLook(showsShared), m_loader(m_layout) {}

ThumbViewPaneWindow::~ThumbViewPaneWindow() {
  // The loader stops before the items go, since it was handed their pictures as plain pointers.
  // OnDestroy does the same, so both calls can run for one grid.
  m_loader.Stop();
  FreeItems();
}

bool ThumbViewPaneWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result) {
  typedef ThumbViewPaneWindow T;
  // The table is static and shared by all grids; it holds member pointers, and `this` joins only
  // in DispatchMap.
  static const winkit::MessageEntry<T> map[] = {
      winkit::OnMessage(WM_CREATE, &T::OnCreate),
      winkit::OnMessage(WM_DESTROY, &T::OnDestroy),
      winkit::OnMessage(WM_SIZE, &T::OnSize),
      winkit::OnMessage(WM_PAINT, &T::OnPaint),
      winkit::OnMessage(WM_PRINTCLIENT, &T::OnPaint),
      winkit::OnMessage(WM_ERASEBKGND, &T::OnEraseBackground),
      winkit::OnMessage(WM_SETFOCUS, &T::OnSetFocus),
      winkit::OnMessage(WM_KILLFOCUS, &T::OnKillFocus),
      winkit::OnMessage(WM_KEYDOWN, &T::OnKeyDown),
      winkit::OnMessage(WM_VSCROLL, &T::OnVScroll),
      winkit::OnMessage(WM_MOUSEWHEEL, &T::OnMouseWheel),
      winkit::OnMessage(WM_LBUTTONDOWN, &T::OnLButtonDown),
      winkit::OnMessage(WM_LBUTTONUP, &T::OnLButtonUp),
      winkit::OnMessage(WM_MOUSEMOVE, &T::OnMouseMove),
      winkit::OnMessage(WM_TIMER, &T::OnTimer),
      winkit::OnMessage(WM_CANCELMODE, &T::OnCancelMode),
      winkit::OnMessage(WM_CAPTURECHANGED, &T::OnCaptureChanged),
      winkit::OnMessage(WM_LBUTTONDBLCLK, &T::OnLButtonDblClk),
      winkit::OnMessage(WM_RBUTTONDOWN, &T::OnRButtonDown),
      winkit::OnMessage(WM_CONTEXTMENU, &T::OnContextMenu),
      winkit::OnMessage(WM_SETCURSOR, &T::OnSetCursor),
      winkit::OnCommand(ID_SHOW_PICTURE, &T::OnShowPicture),
      winkit::OnCommand(ID_SELECT_ALL, &T::OnSelectAll),
      winkit::OnMessage(WM_THUMBNAILREADY, &T::OnThumbnailReady),
      winkit::OnMessage(WM_DRAGOVERTARGET, &T::OnDragOverTarget),
      winkit::Chain(&T::ForwardNotifications),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

bool ThumbViewPaneWindow::PreTranslateMessage(MSG* message) {
  // Only messages for this very window are translated, so the shortcuts act in the grid that has
  // the focus and not in another one filtering the same loop.
  if (!message || !m_hwnd || message->hwnd != m_hwnd || !m_accelerators) return false;
  return TranslateAcceleratorW(m_hwnd, m_accelerators, message) != 0;
}


LRESULT ThumbViewPaneWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  m_accelerators = LoadAcceleratorsW(winkit::ResourceInstance(), MAKEINTRESOURCEW(IDR_THUMBNAIL_ACCELERATORS));
  // Returning -1 from WM_CREATE makes the creation of the window fail.
  if (!m_loader.Start(m_hwnd, WM_THUMBNAILREADY)) return -1;
  SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  SetScrollInfo(m_hwnd, SB_VERT, &info, FALSE);
  if (winkit::MessageLoop* loop = winkit::WindowModule().GetMessageLoop()) m_filterAdded = loop->AddMessageFilter(this);
  return 0;
}

LRESULT ThumbViewPaneWindow::OnDestroy(UINT, WPARAM, LPARAM, bool&) {
  // The filter goes with the window: the loop must not call a grid that is gone.
  if (m_filterAdded) {
    if (winkit::MessageLoop* loop = winkit::WindowModule().GetMessageLoop()) loop->RemoveMessageFilter(this);
    m_filterAdded = false;
  }
  StopAutoscroll();
  m_loader.Stop();
  m_rowHeights.clear();
  FreeItems();
  m_partner = nullptr;
  CloseDragWindow();
  return 0;
}

// The items go first: the selection's Forget sets the anchor to 0, which means none only in an
// empty list. The ranges follow because they index the list.
void ThumbViewPaneWindow::FreeItems() {
  m_items.clear();
  m_selection.Forget();
  m_keepFirst = m_keepEnd = 0;
  m_visible = VisibleRange();
}

RECT ThumbViewPaneWindow::ClientRect() const {
  RECT client = {};
  if (m_hwnd) GetClientRect(m_hwnd, &client);
  return client;
}

void ThumbViewPaneWindow::ComputeColumns(int width) {
  if (m_items.empty()) {
    // An empty grid has 0 columns, so code that divides by m_columns has to test it first.
    m_columns = 0;
    m_spacing = ThumbLayout::kColumnGap;
    return;
  }
  m_columns = m_layout.Columns(width);
  m_spacing = m_layout.Spacing(width, m_columns);
}

// Uses the columns and spacing as they stand, so ComputeColumns must run before it when the width
// or the emptiness of the list changed.
void ThumbViewPaneWindow::LayOut() {
  m_contentHeight = LayOutItems(m_layout, m_items, ClientRect(), m_columns, m_spacing, m_rowHeights);
}

// SetRange also corrects a position that MoveTo left beyond the end; the scroll bar then gets a
// copy of the result.
void ThumbViewPaneWindow::UpdateScrollRange(bool toEnd) {
  const RECT client = ClientRect();
  m_scroll.SetRange(m_contentHeight, client.bottom - client.top, toEnd);
  SCROLLINFO info = {sizeof info,        SIF_RANGE | SIF_PAGE | SIF_POS, 0, m_scroll.RangeEnd(),
                     static_cast<UINT>(m_scroll.Page()), m_scroll.Position(), 0};
  if (m_hwnd) SetScrollInfo(m_hwnd, SB_VERT, &info, TRUE);
}

LRESULT ThumbViewPaneWindow::OnSize(UINT, WPARAM, LPARAM, bool&) {
  if (m_items.empty()) return 0;
  const RECT client = ClientRect();
  const int width = client.right - client.left;
  // A new height alone changes only the scroll range. A new width moves items to other rows, so
  // the first visible item is remembered to scroll back to its row.
  if (width != m_lastWidth) {
    const size_t firstVisible = m_visible.m_first;
    ComputeColumns(width);
    LayOut();
    // If item 12 was first with 4 columns and there are now 5, row 2 with items 10 to 14 goes to
    // the top.
    const int row = m_columns > 0 ? static_cast<int>(firstVisible / m_columns) : 0;
    m_scroll.MoveTo(RowScrollTop(m_rowHeights, row));
  }
  UpdateScrollRange(false);
  m_lastWidth = width;
  InvalidateRect(m_hwnd, nullptr, TRUE);
  return 0;
}

// Reports the background as erased, because PaintContent fills the whole client itself; erasing
// first would flicker.
LRESULT ThumbViewPaneWindow::OnEraseBackground(UINT, WPARAM, LPARAM, bool&) { return 1; }

LRESULT ThumbViewPaneWindow::OnVScroll(UINT, WPARAM wParam, LPARAM, bool&) {
  if (!m_activeLook) SetFocus(m_hwnd);
  Scroll(LOWORD(wParam), 0);
  return 0;
}

LRESULT ThumbViewPaneWindow::OnMouseWheel(UINT, WPARAM wParam, LPARAM, bool&) {
  const short delta = static_cast<short>(HIWORD(wParam));
  // Only the sign of the delta counts: one message scrolls by one cell, whether it brings 120 or
  // 240.
  Scroll(kScrollByPixels, delta > 0 ? -m_layout.Cell() : m_layout.Cell());
  return 0;
}

void ThumbViewPaneWindow::Scroll(int code, int delta) {
  if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
    // The message carries just 16 bits of the track position, so a content higher than 65535
    // pixels needs the full value from the scroll bar.
    SCROLLINFO info = {sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(m_hwnd, SB_VERT, &info);
    delta = info.nTrackPos;
  }
  if (!m_scroll.Step(code, delta, m_visible, m_rowHeights)) return;
  SetScrollPos(m_hwnd, SB_VERT, m_scroll.Position(), TRUE);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  // Paints at once, so that m_visible is up to date before the next step; a page step takes its
  // length from it.
  UpdateWindow(m_hwnd);
}

LRESULT ThumbViewPaneWindow::OnSetCursor(UINT, WPARAM, LPARAM, bool&) {
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

// Handles two kinds of message: a zero lParam says that the loaders have nothing left to do, any
// other stands for a record with one finished or failed thumbnail.
LRESULT ThumbViewPaneWindow::OnThumbnailReady(UINT message, WPARAM, LPARAM lParam, bool&) {
  if (lParam == 0) {
    // The loaders ran dry: thumbnails far from the visible rows go.
    for (size_t i = 0; i < m_items.size(); ++i)
      if (i < m_keepFirst || i >= m_keepEnd) m_items[i]->DropBitmap();
    SendSelectionChanged(static_cast<LPARAM>(SelectedCount()));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return 0;
  }
  std::unique_ptr<ThumbnailRecord> record = winkit::TakeRecord<ThumbnailRecord>(m_hwnd, message, lParam);
  if (!record) return 0;  // not one of our loaders' records
  ThumbItem* item = nullptr;
  size_t index = 0;
  // Only the kept range is searched. A record whose item has been removed or scrolled far away
  // finds no match, and its bitmap goes with the record.
  for (size_t i = m_keepFirst; i < m_keepEnd && i < m_items.size(); ++i) {
    if (m_items[i]->PictureId() == record->m_pictureId) {
      item = m_items[i].get();
      index = i;
      break;
    }
  }
  // An item that already has a bitmap keeps it, and a late second result is ignored.
  if (item && !item->m_bitmap) {
    if (record->m_bitmap) {
      item->SetBitmap(record->TakeBitmap());
      item->m_failed = false;
      // Drawn directly instead of invalidated: a full paint would clear and refill the loader's
      // requests for each thumbnail that arrives.
      if (index >= m_visible.m_first && index < m_visible.m_end) DrawItemNow(*item);
    } else {
      // The mark keeps later paints from asking again, and it lets CheckFirstScreen count the item
      // as done.
      item->m_failed = true;
    }
  }
  CheckFirstScreen();
  return 0;
}

// Called after each paint and each record. The first call that finds every visible item loaded or
// failed takes the time since SetAlbum; after that the cleared flag ends it early until another
// album is bound.
void ThumbViewPaneWindow::CheckFirstScreen() {
  if (!m_firstScreenPending || m_visible.m_end <= m_visible.m_first) return;
  for (size_t i = m_visible.m_first; i < m_visible.m_end; ++i)
    if (!m_items[i]->m_bitmap && !m_items[i]->m_failed) return;
  m_firstScreenPending = false;
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // Ticks become milliseconds: 500000 ticks at a frequency of 10000000 give 50. The factor 1000.0
  // makes the division a floating point one.
  const double ms = (now.QuadPart - m_boundAt.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
  m_firstScreenMs = ms;
  KEL_LogModule* log = ThumbLog();
  if (log && log->level >= 3)
    KEL_LogPrint("thumbview: first screen of %u thumbnails painted %.1f ms after the album was bound\n",
                 static_cast<unsigned>(m_visible.m_end - m_visible.m_first), ms);
}

LRESULT ThumbViewPaneWindow::OnShowPicture(WORD, WORD, HWND, bool&) {
  if (m_items.empty()) return 0;
  // The id is -1 when there is no anchor. The receiver gets a pointer to this local variable, so
  // it must not keep it after the call.
  int64 id = m_selection.AnchorPictureId();
  winkit::SendPointer(GetParent(GetParent(m_hwnd)), WM_SHOWPICTURE, 0, &id);
  return 0;
}

LRESULT ThumbViewPaneWindow::OnSelectAll(WORD, WORD, HWND, bool&) {
  m_selection.SelectAll();
  InvalidateRect(m_hwnd, nullptr, FALSE);
  // All items have just been marked, so the item count is the selection count.
  SendSelectionChanged(static_cast<LPARAM>(m_items.size()));
  return 0;
}

void ThumbViewPaneWindow::SetAlbum(repos::IAlbum* album) {
  // Binding the same album again only repaints; the list of pictures is not read anew.
  if (KEL::CompareIdentity(album, m_album.Get()) == 0) {
    InvalidateRect(m_hwnd, nullptr, TRUE);
    UpdateWindow(m_hwnd);
    return;
  }
  QueryPerformanceCounter(&m_boundAt);
  // The requests are dropped before FreeItems releases the items whose pictures they name.
  m_loader.Clear();
  m_album = kelcore::InterfacePtr<repos::IAlbum>(album);
  FreeItems();
  m_rowHeights.clear();
  m_scroll.MoveTo(0);
  PictureList pictures;
  if (album) {
    uint32 count = 0;
    repos::IPicture** array = nullptr;
    if (album->GetPictures(m_showsShared ? repos::kPicturesShared : repos::kPicturesUnshared, &count, &array) >= 0 &&
        array) {
      pictures.reserve(count);
      // Each reference in the array passes to the list through Adopt, so afterwards only the
      // memory of the array itself is left to free.
      for (uint32 i = 0; i < count; ++i) pictures.push_back(kelcore::InterfacePtr<repos::IPicture>::Adopt(array[i]));
      KEL_Free(array);
    }
  }
  for (const auto& picture : pictures) m_items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(picture.Get())));
  // Has to follow the filling of the list: the anchor 0 left by FreeItems would now point at the
  // first item.
  m_selection.Reset();
  const RECT client = ClientRect();
  ComputeColumns(client.right - client.left);
  LayOut();
  UpdateScrollRange(false);
  // Set before UpdateWindow, whose paint already runs CheckFirstScreen. An empty list has no first
  // screen to time, and -1 stands for a time not yet measured.
  m_firstScreenPending = !m_items.empty();
  m_firstScreenMs = -1;
  InvalidateRect(m_hwnd, nullptr, TRUE);
  UpdateWindow(m_hwnd);
}

void ThumbViewPaneWindow::AddPictures(const PictureList& pictures) {
  // Taken before the list grows, it tells the selection which items are new. They come selected,
  // and the grid scrolls to its end to show them.
  const size_t first = m_items.size();
  for (const auto& picture : pictures)
    if (picture) m_items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(picture.Get())));
  m_selection.Appended(first);
  const RECT client = ClientRect();
  ComputeColumns(client.right - client.left);
  LayOut();
  UpdateScrollRange(true);
  // A hidden grid must not take the focus.
  if (IsWindowVisible(m_hwnd) && GetFocus() != m_hwnd) SetFocus(m_hwnd);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  UpdateWindow(m_hwnd);
}

void ThumbViewPaneWindow::RemovePictures(const PictureList& pictures) {
  std::vector<int64> ids;
  for (const auto& picture : pictures) {
    int64 id = -1;
    // Pictures that are null or give no id are left out.
    if (picture && picture->GetId(&id) >= 0) ids.push_back(id);
  }
  RemovePictureIds(ids);
}

void ThumbViewPaneWindow::RemovePictureIds(const std::vector<int64>& pictureIds) {
  // Read before the first erase, since the anchor is an index and would point at another item
  // afterwards.
  const int64 anchorId = m_selection.AnchorPictureId();
  for (int64 id : pictureIds) {
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i]->PictureId() != id) continue;
      m_items.erase(m_items.begin() + i);
      // The selection drops the same index from its band marks, so the rest stay matched to their
      // items. At most one item goes for each id in the list.
      m_selection.Erased(i);
      break;
    }
  }
  // The old indices no longer fit the shorter list. Empty ranges keep OnThumbnailReady and
  // CheckFirstScreen off it until the next paint computes new ones.
  m_keepFirst = m_keepEnd = 0;
  m_visible = VisibleRange();
  m_selection.Refind(anchorId);
  // The columns depend on the width, which has not changed, so only a list that became empty needs
  // them set again.
  if (m_items.empty()) ComputeColumns(0);
  LayOut();
  UpdateScrollRange(false);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  UpdateWindow(m_hwnd);
}

// Requests nothing itself: the repaint finds the items without bitmap or failure mark and asks the
// loader for those in or near view.
void ThumbViewPaneWindow::ReloadThumbnails(const std::vector<int64>& pictureIds) {
  bool any = false;
  for (auto& item : m_items) {
    if (std::find(pictureIds.begin(), pictureIds.end(), item->PictureId()) == pictureIds.end()) continue;
    item->DropBitmap();
    item->m_failed = false;
    any = true;
  }
  if (any) InvalidateRect(m_hwnd, nullptr, TRUE);
}

void ThumbViewPaneWindow::MoveSelectionToOtherList() {
  if (!m_items.empty() && SelectedCount() == 0) return;
  // The pictures changed so far, as plain pointers; the items hold the references.
  std::vector<repos::IPicture*> touched;
  try {
    kelcore::InterfacePtr<repos::IRepository> repository(m_host.Repository());
    if (!repository) KEL::ThrowComError(KEL_E_POINTER);
    kelcore::InterfacePtr<repos::IRepositoryTransaction> transaction;
    KEL::CheckResult(repository->BeginTransaction(transaction.Receive()));
    if (!transaction) KEL::ThrowComError(KEL_E_POINTER);
    for (auto& item : m_items) {
      if (!item->m_selected || !item->m_picture) continue;
      // Noted before the first change, so a picture whose SetShare or Commit fails is also updated
      // in the error path.
      touched.push_back(item->m_picture.Get());
      KEL::CheckResult(item->m_picture->SetShare(m_showsShared ? 0 : 1));
      KEL::CheckResult(item->m_picture->Commit());
    }
    // Reached only when every picture was changed without an error, because CheckResult leaves the
    // loop by throwing. The items stay in this grid's list; the method changes only their
    // pictures.
    KEL::CheckResult(transaction->Commit());
  } catch (...) {
    KEL::ReportException("tovemo", "changing the share state of the selected pictures");
    // The copies keep no share state that the repository does not hold.
    for (repos::IPicture* picture : touched) picture->Update();
    // What failed: the shared grid unshares, the unshared grid shares.
    const std::wstring text = winkit::LoadResourceString(m_showsShared ? IDS_UNSHARE_FAILED : IDS_SHARE_FAILED);
    const std::wstring caption = winkit::LoadResourceString(IDS_PROGRAM_TITLE);
    MessageBoxW(m_hwnd, text.c_str(), caption.c_str(), MB_ICONERROR);
  }
}

}  // namespace tovemo
