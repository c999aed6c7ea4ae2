// Drag and drop between two grids on screen, the rubber band and its
// autoscroll, as a user does them with the mouse (messages at real points;
// the drop target is found with WindowFromPoint).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "skinpak/resource_ids.h"
#include "thumb_messages.h"
#include "thumb_test_support.h"
#include "thumb_view_pane_window.h"
#include "winkit/window.h"

namespace thumbtest {
namespace {

using tovemo::ThumbViewPaneWindow;

// Closes the first message box of a thread, remembering its text and caption.
class MessageBoxCatcher {
 public:
  // Watching starts at once, on a second thread, because the caller will be stuck inside the modal
  // box and cannot close it itself.
  explicit MessageBoxCatcher(DWORD thread) : m_thread([this, thread] { Watch(thread); }) {}
  // The flag ends the polling loop if no box ever came. The join has to follow, since destroying a
  // std::thread that is still joinable terminates the program.
  ~MessageBoxCatcher() {
    m_stop = true;
    m_thread.join();
  }
  // Check this before reading the text or the caption: they are complete once it returns true.
  bool Seen() const { return m_seen; }
  std::wstring Text() const { return m_text; }
  std::wstring Caption() const { return m_caption; }

 private:
  // Callback for EnumThreadWindows: returning FALSE ends the enumeration at the first match.
  // #32770 is the window class Windows gives to dialogs, message boxes included.
  static BOOL CALLBACK Find(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  void Watch(DWORD thread) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0. After 15 seconds the
    // watch gives up and m_seen stays false.
    while (!m_stop && GetTickCount() - start < 15000) {
      HWND box = nullptr;
      EnumThreadWindows(thread, &MessageBoxCatcher::Find, reinterpret_cast<LPARAM>(&box));
      if (box) {
        wchar_t text[512] = {};
        // 0xFFFF is the control id of the static text in a message box.
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        m_text = text;
        m_caption = winkit::WindowText(box);
        // Set after both strings and before the box is closed, so whoever sees the flag, or
        // returns from the box, finds the strings written.
        m_seen = true;
        // Posted rather than sent, so this thread does not wait for the one that runs the box.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(20);
    }
  }

  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_seen{false};
  std::wstring m_text, m_caption;
  // Declared last because members are initialised in this order: the thread may touch the flags
  // and strings as soon as it starts.
  std::thread m_thread;
};

// Two partnered grids show one album, split by the share flag. The mouse helpers use SendMessage,
// so a grid has handled each message when the helper returns; only what arrives later, such as
// repository changes and thumbnails, needs the loop pumped.
class DragTest : public RepositoryFixture {
 protected:
  // The shared grid above the unshared one, each 600 x 250, in one window.
  void MakeGrids(int pictures, int sharedCount) {
    for (int i = 0; i < pictures; ++i)
      WriteJpeg(L"d" + std::to_wstring(100 + i) + L".jpg", 160, 120, 0xFF3070B0u + 0x101010u * (i % 8));
    m_album = MakeAlbum();
    auto all = Pictures(m_album.Get(), repos::kPicturesAll);
    // The flags are set before the grids get the album, so each one starts with its own part.
    // sharedCount must not exceed the number of pictures.
    for (int i = 0; i < sharedCount; ++i) SetShare(all[i].Get(), true);
    // Topmost: another program's window over these points would take the drop.
    RECT frameRect = {0, 0, 660, 600};
    ASSERT_TRUE(m_frame.Create(nullptr, &frameRect, L"drag", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_TOPMOST));
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL;
    RECT top = {0, 0, 620, 250}, bottom = {0, 260, 620, 510};
    ASSERT_TRUE(m_shared.Create(m_frame.Handle(), &top, L"", style));
    ASSERT_TRUE(m_unshared.Create(m_frame.Handle(), &bottom, L"", style));
    // Partners are linked by window handle, so both grids must have been created by now.
    m_shared.SetPartner(m_unshared.Handle());
    m_unshared.SetPartner(m_shared.Handle());
    m_shared.SetAlbum(m_album.Get());
    m_unshared.SetAlbum(m_album.Get());
    testsupport::PumpUntil(m_loop, [&] { return Loaded(m_shared) && Loaded(m_unshared); }, 20000);
  }

  // An empty grid counts as loaded, otherwise MakeGrids(4, 0) would wait out its timeout on the
  // shared grid. A grid with items but no visible range is not ready yet, and a failed thumbnail
  // counts as finished.
  static bool Loaded(ThumbViewPaneWindow& grid) {
    if (grid.ItemCount() == 0) return true;
    const tovemo::VisibleRange& range = grid.Visible();
    if (range.m_end <= range.m_first) return false;
    for (size_t i = range.m_first; i < range.m_end; ++i)
      if (!grid.Item(i).m_bitmap && !grid.Item(i).m_failed) return false;
    return true;
  }

  // A point of `to` in the client coordinates of `from`.
  static POINT Into(ThumbViewPaneWindow& from, ThumbViewPaneWindow& to, POINT point) {
    // The result may lie outside the client area of `from`, just as the coordinates do that a
    // window receives while it holds the capture.
    MapWindowPoints(to.Handle(), from.Handle(), &point, 1);
    return point;
  }

  void Press(ThumbViewPaneWindow& grid, POINT point, WPARAM keys = 0) {
    SendMessageW(grid.Handle(), WM_LBUTTONDOWN, MK_LBUTTON | keys, PointParam(point));
  }
  void Move(ThumbViewPaneWindow& grid, POINT point, WPARAM keys = 0) {
    SendMessageW(grid.Handle(), WM_MOUSEMOVE, MK_LBUTTON | keys, PointParam(point));
  }
  void Release(ThumbViewPaneWindow& grid, POINT point) {
    SendMessageW(grid.Handle(), WM_LBUTTONUP, 0, PointParam(point));
  }

  std::vector<size_t> Selected(ThumbViewPaneWindow& grid) {
    std::vector<size_t> out;
    for (size_t i = 0; i < grid.ItemCount(); ++i)
      if (grid.Item(i).m_selected) out.push_back(i);
    return out;
  }

  // Destroying the frame takes both child grids with it, while the host and repository they use
  // still exist.
  void TearDown() override {
    if (m_frame.IsWindow()) DestroyWindow(m_frame.Handle());
    RepositoryFixture::TearDown();
  }

  kelcore::InterfacePtr<repos::IAlbum> m_album;
  RecorderWindow m_frame;
  ThumbViewPaneWindow m_shared{m_host, true};
  ThumbViewPaneWindow m_unshared{m_host, false};
};

TEST_F(DragTest, DraggingTheSelectionOntoThePartnerMovesItInOneChange) {
  MakeGrids(6, 5);
  ASSERT_EQ(m_shared.ItemCount(), 5u);
  ASSERT_EQ(m_unshared.ItemCount(), 1u);
  SetFocus(m_shared.Handle());
  const POINT first = CentreOf(m_shared.Item(1).m_cell, 0);
  const POINT second = CentreOf(m_shared.Item(2).m_cell, 0);
  Press(m_shared, first);
  Release(m_shared, first);
  Press(m_shared, second, MK_CONTROL);
  // Sent by hand because Release passes no key state, and Ctrl is still down here.
  SendMessageW(m_shared.Handle(), WM_LBUTTONUP, MK_CONTROL, PointParam(second));
  ASSERT_EQ(Selected(m_shared), (std::vector<size_t>{1, 2}));
  const int64 ids[] = {m_shared.Item(1).PictureId(), m_shared.Item(2).PictureId()};

  ChangeRecorder changes;
  ASSERT_EQ(m_repository->AddListener(&changes), KEL_OK);
  // A press without Ctrl on an item already selected keeps the whole selection, so both pictures
  // travel.
  Press(m_shared, second);
  Move(m_shared, POINT{second.x + 1, second.y});  // one pixel starts the drag
  EXPECT_TRUE(m_shared.IsDragging());
  EXPECT_TRUE(m_shared.HasDragWindow());
  EXPECT_EQ(GetCapture(), m_shared.Handle());
  // The unshared grid starts 260 pixels lower in the frame, so its point (300, 120) becomes (300,
  // 380) for the source.
  const POINT target = Into(m_shared, m_unshared, POINT{300, 120});
  Move(m_shared, target);
  Release(m_shared, target);
  EXPECT_FALSE(m_shared.IsDragging());
  EXPECT_FALSE(m_shared.HasDragWindow());
  EXPECT_NE(GetCapture(), m_shared.Handle());
  EXPECT_EQ(GetFocus(), m_unshared.Handle());
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return !changes.Deltas().empty(); }, 20000));
  // Keeps pumping after the first change so that a second one, if the move were split by picture,
  // would be recorded and fail the count.
  testsupport::PumpFor(m_loop, 300);
  ASSERT_EQ(m_repository->RemoveListener(&changes), KEL_OK);
  EXPECT_EQ(changes.Deltas().size(), 1u);
  EXPECT_EQ(ShareOf(m_repository.Get(), ids[0]), 0);
  EXPECT_EQ(ShareOf(m_repository.Get(), ids[1]), 0);
  EXPECT_EQ(ShareOf(m_repository.Get(), m_shared.Item(0).PictureId()), 1);
  // The focus moved to the partner: the source lost its look and selection.
  EXPECT_FALSE(m_shared.HasActiveLook());
  EXPECT_TRUE(Selected(m_shared).empty());
  EXPECT_TRUE(m_unshared.HasActiveLook());
}

TEST_F(DragTest, ReleasingAnywhereButThePartnerOnlyEndsTheDrag) {
  MakeGrids(4, 0);
  ChangeRecorder changes;
  ASSERT_EQ(m_repository->AddListener(&changes), KEL_OK);
  const POINT point = CentreOf(m_unshared.Item(0).m_cell, 0);
  Press(m_unshared, point);
  Move(m_unshared, POINT{point.x + 20, point.y + 5});
  ASSERT_TRUE(m_unshared.IsDragging());
  Release(m_unshared, POINT{point.x + 20, point.y + 5});  // over the source itself
  EXPECT_FALSE(m_unshared.IsDragging());
  Press(m_unshared, point);
  Move(m_unshared, POINT{point.x + 3, point.y});
  Release(m_unshared, POINT{-500, -500});  // outside every window of the program
  // Gives a late change time to arrive; without it the empty list would prove little.
  testsupport::PumpFor(m_loop, 300);
  ASSERT_EQ(m_repository->RemoveListener(&changes), KEL_OK);
  EXPECT_TRUE(changes.Deltas().empty());
  EXPECT_EQ(ShareOf(m_repository.Get(), m_unshared.Item(0).PictureId()), 0);
}

TEST_F(DragTest, LosingTheCaptureEndsTheDrag) {
  MakeGrids(3, 0);
  const POINT point = CentreOf(m_unshared.Item(0).m_cell, 0);
  Press(m_unshared, point);
  Move(m_unshared, POINT{point.x + 4, point.y + 4});
  ASSERT_TRUE(m_unshared.IsDragging());
  // Windows sends WM_CAPTURECHANGED to the grid before SetCapture returns, so the state can be
  // checked right away.
  SetCapture(m_frame.Handle());
  EXPECT_FALSE(m_unshared.IsDragging());
  EXPECT_FALSE(m_unshared.HasDragWindow());
  ReleaseCapture();
  // The rubber band ends the same way.
  Press(m_unshared, POINT{3, 3});
  ASSERT_TRUE(m_unshared.IsBanding());
  SendMessageW(m_unshared.Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(m_unshared.IsBanding());
  EXPECT_NE(GetCapture(), m_unshared.Handle());
}

TEST_F(DragTest, AFailedDropShowsTheProgramsMessage) {
  MakeGrids(3, 0);
  m_host.SetRepository(nullptr);  // a missing repository fails the transaction
  const POINT point = CentreOf(m_unshared.Item(0).m_cell, 0);
  Press(m_unshared, point);
  Move(m_unshared, POINT{point.x + 2, point.y});
  const POINT target = Into(m_unshared, m_shared, POINT{200, 100});
  // Must exist before the release: the message box is modal, and Release returns only once it has
  // been closed.
  MessageBoxCatcher catcher(GetCurrentThreadId());
  Release(m_unshared, target);
  ASSERT_TRUE(catcher.Seen());
  EXPECT_EQ(catcher.Text(), winkit::LoadResourceString(IDS_SHARE_FAILED));  // the unshared grid shares
  EXPECT_EQ(catcher.Caption(), winkit::LoadResourceString(IDS_PROGRAM_TITLE));
  // The drag still ended and the target still took the focus.
  EXPECT_FALSE(m_unshared.IsDragging());
  EXPECT_EQ(GetFocus(), m_shared.Handle());
}

TEST_F(DragTest, ABandWithCtrlKeepsWhatWasSelectedBefore) {
  MakeGrids(8, 0);
  const POINT firstItem = CentreOf(m_unshared.Item(0).m_cell, 0);
  Press(m_unshared, firstItem);
  Release(m_unshared, firstItem);
  ASSERT_EQ(Selected(m_unshared), (std::vector<size_t>{0}));
  // From empty space above the second row across items 5 and 6.
  const RECT five = m_unshared.Item(5).m_cell, six = m_unshared.Item(6).m_cell;
  // Four pixels above item 5 is the gap between the rows; a press on the item itself would not
  // start a band.
  const POINT start = {five.left + 10, five.top - 4};
  Press(m_unshared, start, MK_CONTROL);
  ASSERT_TRUE(m_unshared.IsBanding());
  Move(m_unshared, POINT{six.left + 20, six.top + 20}, MK_CONTROL);
  EXPECT_EQ(Selected(m_unshared), (std::vector<size_t>{0, 5, 6}));
  // The selection is worked out anew on each move: item 6 drops out again, while item 0, selected
  // before the band, stays.
  Move(m_unshared, POINT{five.left + 20, five.top + 20}, MK_CONTROL);  // the band leaves item 6
  EXPECT_EQ(Selected(m_unshared), (std::vector<size_t>{0, 5}));
  Release(m_unshared, POINT{five.left + 20, five.top + 20});
  EXPECT_EQ(Selected(m_unshared), (std::vector<size_t>{0, 5}));
  // Without Ctrl the band starts from nothing.
  Press(m_unshared, start);
  Move(m_unshared, POINT{six.left + 20, six.top + 20});
  Release(m_unshared, POINT{six.left + 20, six.top + 20});
  EXPECT_EQ(Selected(m_unshared), (std::vector<size_t>{5, 6}));
}

TEST_F(DragTest, ABandBelowTheGridScrollsItUntilTheContentEnds) {
  MakeGrids(40, 0);
  ASSERT_GT(m_unshared.ContentHeight(), 1000);
  RECT client;
  GetClientRect(m_unshared.Handle(), &client);
  Press(m_unshared, POINT{3, 3});
  const POINT below = {100, client.bottom + 30};
  Move(m_unshared, below);
  POINT screen = below;
  ClientToScreen(m_unshared.Handle(), &screen);
  // Puts the real cursor where the sent move claims it is, so that a position taken from the
  // system agrees with the message.
  SetCursorPos(screen.x, screen.y);
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return m_unshared.ScrollPosition() > 0; }, 3000));
  // It goes on to the end of the content and stops there.
  const int end = m_unshared.ContentHeight() - client.bottom;
  EXPECT_TRUE(testsupport::PumpUntil(m_loop, [&] { return m_unshared.ScrollPosition() == end; }, 10000));
  // The band (x 3 to 100) now reaches the last row: its first column only.
  EXPECT_TRUE(m_unshared.Item(36).m_selected);
  EXPECT_FALSE(m_unshared.Item(39).m_selected);
  Release(m_unshared, below);
  EXPECT_FALSE(m_unshared.IsBanding());
}

}  // namespace
}  // namespace thumbtest
