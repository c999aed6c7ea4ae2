// One thumbnail grid as a real window over a real repository: thumbnails
// from the loaders, the corrupt-picture case, scrolling, selection with its
// status texts, the move of the selection in one change, and the posted
// records.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "kelcore.h"
#include "process_cpu.h"
#include "repos/repository.h"
#include "skinpak/resource_ids.h"
#include "thumb_messages.h"
#include "thumb_test_support.h"
#include "thumb_view_pane_window.h"
#include "winkit/posted_records.h"
#include "winkit/window.h"

namespace thumbtest {
namespace {

using tovemo::ThumbViewPaneWindow;

class GridTest : public RepositoryFixture {
 protected:
  // frame (grandparent, records WM_SHOWPICTURE) > parent (records the
  // selection) > grid with a client of `width` x `height`.
  void MakeGrid(bool shared, int width, int height) {
    m_grid.reset(new ThumbViewPaneWindow(m_host, shared));
    RECT frameRect = {20, 20, 20 + width + 40, 20 + height + 60};
    ASSERT_TRUE(m_frame.Create(nullptr, &frameRect, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN));
    RECT parentRect = {0, 0, width + 40, height + 40};
    ASSERT_TRUE(m_parent.Create(m_frame.Handle(), &parentRect, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
    RECT gridRect = {0, 0, width + GetSystemMetrics(SM_CXVSCROLL), height};
    ASSERT_TRUE(m_grid->Create(m_parent.Handle(), &gridRect, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL));
    m_width = width;
    m_height = height;
  }

  // Binds the album and sizes the grid so its client is exactly width x height.
  void Bind(repos::IAlbum* album) {
    m_grid->SetAlbum(album);
    RECT client;
    GetClientRect(m_grid->Handle(), &client);
    RECT window;
    GetWindowRect(m_grid->Handle(), &window);
    const int outerWidth = (window.right - window.left) + (m_width - client.right);
    const int outerHeight = (window.bottom - window.top) + (m_height - client.bottom);
    SetWindowPos(m_grid->Handle(), nullptr, 0, 0, outerWidth, outerHeight, SWP_NOMOVE | SWP_NOZORDER);
    testsupport::PumpFor(m_loop, 50);
  }

  bool AllVisibleLoaded() {
    const tovemo::VisibleRange& range = m_grid->Visible();
    if (range.m_end <= range.m_first) return false;
    for (size_t i = range.m_first; i < range.m_end; ++i)
      if (!m_grid->Item(i).m_bitmap && !m_grid->Item(i).m_failed) return false;
    return true;
  }

  void Click(size_t index, WPARAM keys = 0) {
    const POINT point = CentreOf(m_grid->Item(index).m_cell, m_grid->ScrollPosition());
    SendMessageW(m_grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | keys, PointParam(point));
    SendMessageW(m_grid->Handle(), WM_LBUTTONUP, keys, PointParam(point));
  }

  std::vector<size_t> Selected() {
    std::vector<size_t> out;
    for (size_t i = 0; i < m_grid->ItemCount(); ++i)
      if (m_grid->Item(i).m_selected) out.push_back(i);
    return out;
  }

  void TearDown() override {
    if (m_frame.IsWindow()) DestroyWindow(m_frame.Handle());
    m_grid.reset();
    RepositoryFixture::TearDown();
  }

  RecorderWindow m_frame;
  RecorderWindow m_parent;
  std::unique_ptr<ThumbViewPaneWindow> m_grid;
  int m_width = 0, m_height = 0;
};

TEST_F(GridTest, LoadersFillTheVisibleItemsAndACorruptPictureLeavesThemQuiet) {
  for (int i = 0; i < 10; ++i)
    WriteJpeg(L"p" + std::to_wstring(i) + L".jpg", i % 2 ? 480 : 640, i % 2 ? 640 : 427, 0xFF3080C0u + i * 0x1000);
  WriteCorruptJpeg(L"p5-cut.jpg", 640, 480);
  auto album = MakeAlbum();
  ASSERT_TRUE(album);
  MakeGrid(false, 600, 420);
  Bind(album.Get());
  ASSERT_EQ(m_grid->ItemCount(), 11u);
  EXPECT_EQ(m_grid->Columns(), 4);  // 600 pixels give 4 columns
  EXPECT_EQ(m_grid->ColumnSpacing(), 14);
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return AllVisibleLoaded(); }, 20000));
  size_t failed = 0;
  for (size_t i = m_grid->Visible().m_first; i < m_grid->Visible().m_end; ++i) {
    const tovemo::ThumbItem& item = m_grid->Item(i);
    if (item.m_failed) {
      ++failed;
      EXPECT_EQ(item.m_bitmap, nullptr);
      continue;
    }
    // The thumbnail has exactly the size it is drawn at: painting copies it 1:1.
    BITMAP info = {};
    ASSERT_TRUE(GetObjectW(item.m_bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, item.m_cell.right - item.m_cell.left - 12);
    EXPECT_EQ(info.bmHeight, item.m_cell.bottom - item.m_cell.top - 12);
  }
  EXPECT_EQ(failed, 1u);
  // With the corrupt picture on screen the loaders and the paint cycle go quiet.
  testsupport::PumpFor(m_loop, 700);
  const double before = testprocess::ProcessCpuMs();
  testsupport::PumpFor(m_loop, 1500);
  EXPECT_LT(testprocess::ProcessCpuMs() - before, 300.0);
  EXPECT_EQ(m_grid->PendingRequests(), 0u);
}

TEST_F(GridTest, ThumbnailsFarFromTheWindowAreDroppedWhenTheLoadersRunDry) {
  for (int i = 0; i < 120; ++i) WriteJpeg(L"s" + std::to_wstring(1000 + i) + L".jpg", 64, 48, 0xFF808080u + i);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 300);
  Bind(album.Get());
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return AllVisibleLoaded(); }, 20000));
  EXPECT_TRUE(m_grid->Item(0).m_bitmap);
  SendMessageW(m_grid->Handle(), WM_KEYDOWN, VK_END, 0);
  ASSERT_TRUE(testsupport::PumpUntil(
      m_loop, [&] { return AllVisibleLoaded() && m_grid->PendingRequests() == 0 && !m_grid->Item(0).m_bitmap; }, 20000))
      << "the first item keeps its thumbnail far from the visible rows";
  size_t live = 0;
  for (size_t i = 0; i < m_grid->ItemCount(); ++i) live += m_grid->Item(i).m_bitmap ? 1 : 0;
  // The visible rows and the six rows above them (and one item): bounded by
  // the window, not by the album.
  const tovemo::VisibleRange range = m_grid->Visible();
  EXPECT_LE(live, range.m_end - range.m_first + 6 * 4 + 1);
  EXPECT_LT(live, m_grid->ItemCount() / 2);
  EXPECT_TRUE(m_grid->Item(m_grid->ItemCount() - 1).m_bitmap);
}

TEST_F(GridTest, WheelAndKeysScrollWithinTheContent) {
  for (int i = 0; i < 40; ++i) WriteJpeg(L"w" + std::to_wstring(100 + i) + L".jpg", 80, 60, 0xFF406080u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 300);
  Bind(album.Get());
  const HWND grid = m_grid->Handle();
  const int end = m_grid->ContentHeight() - 300;
  ASSERT_GT(end, 400);
  struct Step {
    UINT message;
    WPARAM wParam;
    int expected;
  } steps[] = {
      {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0},        // up at the top: stays
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1)), 120},               // any delta down: one cell height
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 5)), 240},  // however large
      {WM_KEYDOWN, VK_DOWN, 250},
      {WM_KEYDOWN, VK_UP, 240},
      {WM_KEYDOWN, VK_END, end},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), end},  // never past content - page
      {WM_KEYDOWN, VK_HOME, 0},
      {WM_KEYDOWN, VK_LEFT, 0},
  };
  for (const Step& step : steps) {
    SendMessageW(grid, step.message, step.wParam, 0);
    EXPECT_EQ(m_grid->ScrollPosition(), step.expected) << step.message << " " << step.wParam;
    EXPECT_EQ(GetScrollPos(grid, SB_VERT), step.expected);
  }
  // Page Down moves by the visible rows but the last (rows of 60 + 32 here).
  const tovemo::VisibleRange range = m_grid->Visible();
  ASSERT_GE(range.m_endRow - range.m_firstRow, 2);
  SendMessageW(grid, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(m_grid->ScrollPosition(), (range.m_endRow - 1 - range.m_firstRow) * (60 + 32));
}

TEST_F(GridTest, ClicksWithCtrlAndShiftSelectAndReportStatusTexts) {
  for (int i = 0; i < 8; ++i) WriteJpeg(L"c" + std::to_wstring(i) + L".jpg", 200, 150, 0xFF20A040u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 400);
  Bind(album.Get());
  Click(1);
  EXPECT_EQ(Selected(), (std::vector<size_t>{1}));
  // One picture: its name, modification time, size and kilobytes.
  const std::wstring single = m_application.m_statusTexts.back();
  EXPECT_EQ(single.rfind(L"c1   ", 0), 0u) << std::string(single.begin(), single.end());
  EXPECT_NE(single.find(L" 200x150 "), std::wstring::npos);
  EXPECT_EQ(single.substr(single.size() - 3), L" kb");
  EXPECT_EQ(m_parent.m_selections.back().shared, 0u);
  EXPECT_EQ(m_parent.m_selections.back().count, 1);

  Click(3, MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<size_t>{1, 3}));
  EXPECT_EQ(m_application.m_statusTexts.back(), L"2 pictures selected");
  Click(6, MK_SHIFT);  // anchor 3: the closed range 3..6
  EXPECT_EQ(Selected(), (std::vector<size_t>{3, 4, 5, 6}));
  Click(0, MK_SHIFT);  // the anchor stays: 0..3, the other direction
  EXPECT_EQ(Selected(), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(m_parent.m_selections.back().count, 4);
  Click(3, MK_CONTROL);  // toggles off
  EXPECT_EQ(Selected(), (std::vector<size_t>{0, 1, 2}));
  // A press on empty space clears the selection.
  SendMessageW(m_grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageW(m_grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(m_application.m_statusTexts.back(), L"8 pictures");
}

TEST_F(GridTest, TheStatusTextCountsOnePictureInTheSingular) {
  for (int i = 0; i < 3; ++i) WriteJpeg(L"n" + std::to_wstring(i) + L".jpg", 200, 150, 0xFF20A040u);
  auto album = MakeAlbum();
  ASSERT_TRUE(album);
  auto pictures = Pictures(album.Get(), repos::kPicturesAll);
  ASSERT_EQ(pictures.size(), 3u);
  SetShare(pictures[0].Get(), true);
  MakeGrid(true, 400, 300);  // the windows around the grids below
  const struct {
    bool shared;
    const wchar_t* text;
  } cases[] = {{true, L"1 picture"}, {false, L"2 pictures"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shared ? "shared" : "unshared");
    ThumbViewPaneWindow grid(m_host, c.shared);
    RECT rect = {0, 0, 400, 300};
    ASSERT_TRUE(grid.Create(m_parent.Handle(), &rect, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL));
    grid.SetAlbum(album.Get());
    ASSERT_EQ(grid.ItemCount(), c.shared ? 1u : 2u);
    // A press on empty space reports the count.
    SendMessageW(grid.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(grid.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_FALSE(m_application.m_statusTexts.empty());
    EXPECT_EQ(m_application.m_statusTexts.back(), c.text);
    DestroyWindow(grid.Handle());
  }
}

TEST_F(GridTest, TheStatusTextPrintsFileSizesPast2GigabytesWhole) {
  WriteJpeg(L"big.jpg", 300, 200, 0xFF20A040u);
  // A JPEG with 3 GiB of trailing bytes (a sparse file): its header still reads.
  HANDLE file = CreateFileW((m_pictures / L"big.jpg").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = 3LL * 1024 * 1024 * 1024 + 5 * 1024;
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 400);
  Bind(album.Get());
  ASSERT_EQ(m_grid->ItemCount(), 1u);
  Click(0);
  const std::wstring status = m_application.m_statusTexts.back();
  EXPECT_NE(status.find(L" 300x200 3145733 kb"), std::wstring::npos) << std::string(status.begin(), status.end());
}

TEST_F(GridTest, PlainClickOnOneItemOfASelectionLeavesThatOneSelected) {
  for (int i = 0; i < 6; ++i) WriteJpeg(L"k" + std::to_wstring(i) + L".jpg", 100, 100, 0xFF902020u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 400);
  Bind(album.Get());
  SendMessageW(m_grid->Handle(), WM_COMMAND, ID_SELECT_ALL, 0);
  EXPECT_EQ(Selected().size(), 6u);
  EXPECT_EQ(m_parent.m_selections.back().count, 6);
  const POINT point = CentreOf(m_grid->Item(2).m_cell, 0);
  SendMessageW(m_grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(point));
  EXPECT_EQ(Selected().size(), 6u);  // the whole selection stays for a drag
  // Windows and Wine send a move at the press point after capture changes: no drag.
  SendMessageW(m_grid->Handle(), WM_MOUSEMOVE, MK_LBUTTON, PointParam(point));
  EXPECT_FALSE(m_grid->IsDragging());
  SendMessageW(m_grid->Handle(), WM_LBUTTONUP, 0, PointParam(point));
  EXPECT_EQ(Selected(), (std::vector<size_t>{2}));
}

TEST_F(GridTest, MovingTheSelectionFlipsTheShareFlagsInOneChange) {
  for (int i = 0; i < 4; ++i) WriteJpeg(L"m" + std::to_wstring(i) + L".jpg", 100, 80, 0xFF205090u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 400);
  Bind(album.Get());
  Click(1);
  Click(3, MK_CONTROL);
  ChangeRecorder changes;
  ASSERT_EQ(m_repository->AddListener(&changes), KEL_OK);
  m_grid->MoveSelectionToOtherList();
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return !changes.Deltas().empty(); }, 20000));
  testsupport::PumpFor(m_loop, 300);
  ASSERT_EQ(m_repository->RemoveListener(&changes), KEL_OK);
  auto deltas = changes.Deltas();
  ASSERT_EQ(deltas.size(), 1u);
  kelcore::InterfacePtr<repos::IAlbumDelta> albumDelta;
  ASSERT_EQ(deltas[0]->GetAlbumDelta(IdOf(album.Get()), albumDelta.Receive()), KEL_OK);
  ASSERT_TRUE(albumDelta);
  uint32 count = 0;
  repos::IPictureDelta** changed = nullptr;
  ASSERT_EQ(albumDelta->GetChangedPictureDeltas(&count, &changed), KEL_OK);
  EXPECT_EQ(count, 2u);
  for (uint32 i = 0; i < count; ++i) {
    uint32 flags = 0;
    EXPECT_EQ(changed[i]->GetChangeFlags(&flags), KEL_OK);
    EXPECT_TRUE(flags & repos::kPictureChangeShare);
    changed[i]->Release();
  }
  KEL_Free(changed);
  EXPECT_EQ(ShareOf(m_repository.Get(), m_grid->Item(1).PictureId()), 1);
  EXPECT_EQ(ShareOf(m_repository.Get(), m_grid->Item(3).PictureId()), 1);
  EXPECT_EQ(ShareOf(m_repository.Get(), m_grid->Item(0).PictureId()), 0);
  // The grid itself changes only when the container applies the change.
  EXPECT_EQ(m_grid->ItemCount(), 4u);
}

TEST_F(GridTest, ForgedLateAndUndeliveredThumbnailMessagesLeakNothing) {
  WriteJpeg(L"f0.jpg", 100, 80, 0xFF205090u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 400);
  Bind(album.Get());
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return AllVisibleLoaded(); }, 20000));
  // A paint before the first thumbnail came requested the picture again:
  // wait until that answer, too, has been posted and taken.
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] {
    MSG queued;
    return m_grid->LoadersIdle() &&
           !PeekMessageW(&queued, m_grid->Handle(), tovemo::WM_THUMBNAILREADY, tovemo::WM_THUMBNAILREADY, PM_NOREMOVE);
  }, 20000));
  const size_t baseline = winkit::PostedRecordCount();
  // A pointer nobody registered is ignored, not freed.
  std::unique_ptr<tovemo::ThumbnailRecord> forged(new tovemo::ThumbnailRecord);
  PostMessageW(m_grid->Handle(), tovemo::WM_THUMBNAILREADY, 0, reinterpret_cast<LPARAM>(forged.get()));
  // A record for a picture the grid does not hold: its bitmap is deleted.
  HBITMAP late = CreateBitmap(4, 4, 1, 32, nullptr);
  std::unique_ptr<tovemo::ThumbnailRecord> record(new tovemo::ThumbnailRecord);
  record->m_bitmap = late;
  record->m_pictureId = 987654;
  ASSERT_TRUE(winkit::PostRecord(m_grid->Handle(), tovemo::WM_THUMBNAILREADY, 0, std::move(record)));
  testsupport::PumpFor(m_loop, 100);
  EXPECT_EQ(GetObjectType(late), 0u);
  EXPECT_EQ(winkit::PostedRecordCount(), baseline);
  // Records still queued when the grid goes are freed with it.
  HBITMAP queued = CreateBitmap(4, 4, 1, 32, nullptr);
  record.reset(new tovemo::ThumbnailRecord);
  record->m_bitmap = queued;
  const HWND grid = m_grid->Handle();
  ASSERT_TRUE(winkit::PostRecord(grid, tovemo::WM_THUMBNAILREADY, 0, std::move(record)));
  DestroyWindow(grid);
  EXPECT_EQ(GetObjectType(queued), 0u);
  EXPECT_EQ(winkit::PostedRecordCount(), baseline);
  // The grid's message filter went with its window.
  EXPECT_FALSE(m_loop.RemoveMessageFilter(m_grid.get()));
  // A post to the window that is gone fails and frees the record and its bitmap.
  HBITMAP unsent = CreateBitmap(4, 4, 1, 32, nullptr);
  record.reset(new tovemo::ThumbnailRecord);
  record->m_bitmap = unsent;
  EXPECT_FALSE(winkit::PostRecord(grid, tovemo::WM_THUMBNAILREADY, 0, std::move(record)));
  EXPECT_EQ(GetObjectType(unsent), 0u);
  EXPECT_EQ(winkit::PostedRecordCount(), baseline);
  testsupport::PumpFor(m_loop, 50);
}

TEST_F(GridTest, AcceleratorsGoThroughTheLoopsFilter) {
  for (int i = 0; i < 3; ++i) WriteJpeg(L"a" + std::to_wstring(i) + L".jpg", 100, 80, 0xFF205090u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 400);
  Bind(album.Get());
  Click(0);
  // Enter shows the anchor's picture through the album frame (the grandparent).
  MSG enter = {m_grid->Handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(m_loop.PreTranslateMessage(&enter));
  ASSERT_EQ(m_frame.m_shownPictures.size(), 1u);
  EXPECT_EQ(m_frame.m_shownPictures[0], m_grid->Item(0).PictureId());
  // A message to another window is not the grid's.
  MSG other = {m_parent.Handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(m_loop.PreTranslateMessage(&other));
  // A double-click on empty space shows nothing; on an item its picture.
  SendMessageW(m_grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(m_frame.m_shownPictures.size(), 1u);
  SendMessageW(m_grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(CentreOf(m_grid->Item(2).m_cell, 0)));
  ASSERT_EQ(m_frame.m_shownPictures.size(), 2u);
  EXPECT_EQ(m_frame.m_shownPictures[1], m_grid->Item(2).PictureId());
}

TEST_F(GridTest, ShowPictureWithoutAnchorSendsNone) {
  WriteJpeg(L"n0.jpg", 100, 80, 0xFF205090u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 400);
  Bind(album.Get());
  SendMessageW(m_grid->Handle(), WM_COMMAND, ID_SHOW_PICTURE, 0);
  ASSERT_EQ(m_frame.m_shownPictures.size(), 1u);
  EXPECT_EQ(m_frame.m_shownPictures[0], -1);
}

TEST_F(GridTest, ResizingKeepsTheRowOfTheFirstVisibleItemAtTheTop) {
  for (int i = 0; i < 60; ++i) WriteJpeg(L"r" + std::to_wstring(100 + i) + L".jpg", 120, 90, 0xFF205090u);
  auto album = MakeAlbum();
  MakeGrid(false, 600, 300);
  Bind(album.Get());
  for (int i = 0; i < 3; ++i) SendMessageW(m_grid->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  const size_t firstVisible = m_grid->Visible().m_first;
  ASSERT_GT(firstVisible, 0u);
  RECT window;
  GetWindowRect(m_grid->Handle(), &window);
  SetWindowPos(m_grid->Handle(), nullptr, 0, 0, 330, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_NE(m_grid->Columns(), 4);
  const int row = static_cast<int>(firstVisible) / m_grid->Columns();
  EXPECT_EQ(m_grid->ScrollPosition(), 20 + row * (90 + 32));
}

}  // namespace
}  // namespace thumbtest
