// The picture bar over a real repository: listing an album, the loaders
// filling tiles, selection and scrolling by keys and buttons, the album's
// changes, the context menu's picture, and the loaded-picture channel.
#include <windows.h>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "frames_test_support.h"
#include "pictures.h"
#include "process_cpu.h"
#include "picture_bar_window.h"
#include "repository_fixture.h"
#include "ui_palette.h"
#include "winkit/posted_records.h"

using testsupport::PumpPending;

namespace {

// A parent that counts the bar's selection notifications.
class BarParent : public winkit::WindowImpl<BarParent> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoFramesTestBarParent", 0, COLOR_BTNFACE + 1}; }
  bool ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == tovemo::kPictureBarSelectionChanged) {
      ++selectionChanges;
      result = 0;
      return true;
    }
    return false;
  }
  int selectionChanges = 0;
};

bool WaitFor(const std::function<bool()>& done, DWORD limit = 20000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limit) return false;
    PumpPending(20);
    Sleep(5);
  }
  return true;
}

class PictureBarTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_repository.Ready()); }
  void TearDown() override {
    if (m_window) DestroyWindow(m_window);
    PumpPending(50);
    frames_test::Host().SetRepository(nullptr);
  }
  // The bar in a visible top-level parent, `width` pixels wide.
  void MakeBar(int width) {
    frames_test::Host().SetRepository(m_repository.Repository());
    RECT frame = {20, 20, 20 + width + 16, 20 + 54 + 40};
    m_window = m_parent.Create(nullptr, &frame, L"picture bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
    ASSERT_NE(m_window, nullptr);
    RECT rect = {0, 0, width, 54};
    ASSERT_NE(m_bar.Create(m_window, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 77),
              nullptr);
    UpdateWindow(m_window);
  }
  void Key(UINT key) { SendMessageW(m_bar.Handle(), WM_KEYDOWN, key, 0); }

  frames_test::SeededRepository m_repository{8};
  BarParent m_parent;
  tovemo::PictureBarWindow m_bar{frames_test::Host()};
  HWND m_window = nullptr;
};

}  // namespace

TEST_F(PictureBarTest, AnAlbumIsListedAndTheLoadersFillTheVisibleTiles) {
  MakeBar(200);  // four slots
  EXPECT_EQ(m_bar.Count(), 0);
  EXPECT_EQ(m_bar.Current(), -1);
  EXPECT_FALSE(IsWindowEnabled(m_bar.LeftButton().Handle()));
  EXPECT_FALSE(IsWindowEnabled(m_bar.RightButton().Handle()));
  EXPECT_TRUE(m_bar.Loader().Running());

  ASSERT_TRUE(m_bar.SetResource(m_repository.Album()));
  EXPECT_EQ(m_bar.Count(), 8);
  EXPECT_EQ(m_bar.Current(), 0);
  EXPECT_EQ(m_bar.FirstVisible(), 0);
  EXPECT_EQ(m_parent.selectionChanges, 1);
  EXPECT_FALSE(IsWindowEnabled(m_bar.LeftButton().Handle()));
  EXPECT_TRUE(IsWindowEnabled(m_bar.RightButton().Handle()));
  std::vector<kelcore::InterfacePtr<repos::IPicture>> pictures = m_repository.Pictures();
  ASSERT_EQ(pictures.size(), 8u);
  int64 firstId = -1;
  pictures[0]->GetId(&firstId);
  EXPECT_EQ(m_bar.ItemId(0), firstId);

  // Painting asks for the four visible thumbnails; the two loaders build them.
  UpdateWindow(m_bar.Handle());
  ASSERT_TRUE(WaitFor([&] { return m_bar.Tiles().MappedCount() == 4; }));
  for (int i = 0; i < 4; ++i) EXPECT_GE(m_bar.Tiles().Find(m_bar.ItemId(i)), 1) << i;
  EXPECT_EQ(m_bar.Tiles().Find(m_bar.ItemId(4)), -1);  // not visible, not asked for
  EXPECT_EQ(winkit::PostedRecordCount(), 0u);

  // The thumbnail is in its slot: a slot's centre shows the picture's colour.
  PumpPending(50);
  RECT slot = m_bar.Layout().Slot(1, m_bar.Geometry());
  HDC dc = GetDC(m_bar.Handle());
  COLORREF centre = GetPixel(dc, (slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2);
  ReleaseDC(m_bar.Handle(), dc);
  EXPECT_GT(GetGValue(centre), 120);  // p01 is green
  EXPECT_LT(GetRValue(centre), 90);

  if (getenv("TOVEMO_FRAMES_SCREENSHOTS")) {
    frames_test::SaveScreenshot(std::wstring(L"picture-bar.bmp"));
  }
  // The same album again (another object for the same record): no rebuild.
  kelcore::InterfacePtr<repos::IAlbum> again;
  int64 albumId = -1;
  m_repository.Album()->GetId(&albumId);
  ASSERT_EQ(m_repository.Repository()->GetAlbum(albumId, again.Receive()), KEL_OK);
  EXPECT_TRUE(m_bar.SetResource(again.Get()));
  EXPECT_EQ(m_parent.selectionChanges, 1);
}

TEST_F(PictureBarTest, KeysSelectAndScrollButtonsStepAndTheEndsClamp) {
  MakeBar(200);
  m_bar.SetResource(m_repository.Album());
  ASSERT_EQ(m_bar.VisibleSlots(), 4);
  Key(VK_END);
  EXPECT_EQ(m_bar.Current(), 7);
  EXPECT_EQ(m_bar.FirstVisible(), 4);  // scrolled into view
  EXPECT_TRUE(IsWindowEnabled(m_bar.LeftButton().Handle()));
  EXPECT_FALSE(IsWindowEnabled(m_bar.RightButton().Handle()));
  Key(VK_HOME);
  EXPECT_EQ(m_bar.Current(), 0);
  EXPECT_EQ(m_bar.FirstVisible(), 0);

  // Ctrl+End shows the last four without changing the current item.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  Key(VK_END);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(m_bar.Current(), 0);
  EXPECT_EQ(m_bar.FirstVisible(), 4);

  // The scroll message: left and right by one, clamped; other directions nothing.
  SendMessageW(m_bar.Handle(), tovemo::WM_PICTUREBARSCROLL, 0, 0);
  EXPECT_EQ(m_bar.FirstVisible(), 3);
  SendMessageW(m_bar.Handle(), tovemo::WM_PICTUREBARSCROLL, 1, 0);
  EXPECT_EQ(m_bar.FirstVisible(), 3);
  SendMessageW(m_bar.Handle(), tovemo::WM_PICTUREBARSCROLL, 2, 0);
  SendMessageW(m_bar.Handle(), tovemo::WM_PICTUREBARSCROLL, 2, 0);
  EXPECT_EQ(m_bar.FirstVisible(), 4);  // no further than count - slots
  m_bar.ScrollTo(0);
  EXPECT_EQ(m_bar.FirstVisible(), 0);

  // A click on a slot makes its item current.
  RECT slot = m_bar.Layout().Slot(2, m_bar.Geometry());
  int before = m_parent.selectionChanges;
  SendMessageW(m_bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(slot.left + 5, slot.top + 5));
  EXPECT_EQ(m_bar.Current(), 2);
  EXPECT_EQ(m_parent.selectionChanges, before + 1);
  m_bar.SelectItem(2);  // the current one again: nothing
  EXPECT_EQ(m_parent.selectionChanges, before + 1);
}

TEST_F(PictureBarTest, HoldingAScrollButtonStepsAtOnceThenRepeatsUntilReleased) {
  MakeBar(120);  // two slots, eight items: six steps to the end
  m_bar.SetResource(m_repository.Album());
  HWND right = m_bar.RightButton().Handle();
  RECT button = {};
  GetWindowRect(right, &button);
  SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  SendMessageW(right, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(m_bar.FirstVisible(), 1);  // one step at once
  EXPECT_TRUE(m_bar.RightButton().PressedInside());
  UINT delay = tovemo::PictureBarButtonWindow::RepeatDelay();
  // Nothing more before the keyboard delay.
  PumpPending(delay / 2 > 50 ? delay / 2 - 50 : 0);
  EXPECT_EQ(m_bar.FirstVisible(), 1);
  ASSERT_TRUE(WaitFor([&] { return m_bar.FirstVisible() >= 3; }, delay + 5000));
  SendMessageW(right, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(m_bar.RightButton().PressedInside());
  int stopped = m_bar.FirstVisible();
  PumpPending(delay + 300);
  EXPECT_EQ(m_bar.FirstVisible(), stopped);
}

TEST_F(PictureBarTest, LosingTheCaptureMidPressEndsTheRepeat) {
  MakeBar(120);
  m_bar.SetResource(m_repository.Album());
  HWND right = m_bar.RightButton().Handle();
  RECT button = {};
  GetWindowRect(right, &button);
  SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  SendMessageW(right, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  ASSERT_EQ(m_bar.FirstVisible(), 1);
  SetCapture(m_window);  // another window takes the mouse
  EXPECT_FALSE(m_bar.RightButton().PressedInside());
  PumpPending(tovemo::PictureBarButtonWindow::RepeatDelay() + 600);
  EXPECT_EQ(m_bar.FirstVisible(), 1);
  ReleaseCapture();
}

TEST_F(PictureBarTest, SharingAPictureInTheSharedModeAppendsItAndRemovalsDropItems) {
  MakeBar(200);
  m_bar.SetPictureType(repos::kPicturesShared);
  m_bar.SetResource(m_repository.Album());
  EXPECT_EQ(m_bar.Count(), 0);  // nothing is shared yet
  EXPECT_EQ(m_bar.Current(), -1);

  std::vector<kelcore::InterfacePtr<repos::IPicture>> pictures = m_repository.Pictures();
  ASSERT_EQ(pictures[3]->SetShare(1), KEL_OK);
  ASSERT_EQ(pictures[3]->Commit(), KEL_OK);
  // The change reaches the bar through its own listener (a posted message).
  ASSERT_TRUE(m_repository.Changes().Settle());
  ASSERT_EQ(m_bar.Count(), 1);
  int64 id = -1;
  pictures[3]->GetId(&id);
  EXPECT_EQ(m_bar.ItemId(0), id);
  EXPECT_EQ(m_bar.Current(), 0);

  ASSERT_EQ(pictures[5]->SetShare(1), KEL_OK);
  ASSERT_EQ(pictures[5]->Commit(), KEL_OK);
  ASSERT_TRUE(m_repository.Changes().Settle());
  ASSERT_EQ(m_bar.Count(), 2);
  pictures[5]->GetId(&id);
  EXPECT_EQ(m_bar.ItemId(1), id);  // at the end

  // Unshared again: it leaves the shared list.
  ASSERT_EQ(pictures[3]->SetShare(0), KEL_OK);
  ASSERT_EQ(pictures[3]->Commit(), KEL_OK);
  ASSERT_TRUE(m_repository.Changes().Settle());
  ASSERT_EQ(m_bar.Count(), 1);
  EXPECT_EQ(m_bar.ItemId(0), id);
  EXPECT_EQ(m_bar.IndexOf(id), 0);
}

TEST_F(PictureBarTest, ARemovedAlbumUnbindsAndEmptiesTheBar) {
  MakeBar(200);
  m_bar.SetResource(m_repository.Album());
  ASSERT_EQ(m_bar.Count(), 8);
  ASSERT_EQ(m_repository.Album()->Delete(nullptr), KEL_OK);
  ASSERT_TRUE(m_repository.Changes().Settle());
  EXPECT_EQ(m_bar.Resource(), nullptr);
  EXPECT_EQ(m_bar.Count(), 0);
  EXPECT_EQ(m_bar.Current(), -1);
  EXPECT_EQ(m_bar.FirstVisible(), -1);
  EXPECT_FALSE(IsWindowEnabled(m_bar.RightButton().Handle()));
}

TEST_F(PictureBarTest, AForgedLoadedMessageIsIgnoredAndQueuedRecordsAreFreedAtDestroy) {
  MakeBar(200);
  m_bar.SetResource(m_repository.Album());
  // A record nobody posted through the channel: not taken, not freed, not drawn.
  tovemo::PictureLoadedRecord* forged = new tovemo::PictureLoadedRecord;
  forged->pictureId = m_bar.ItemId(0);
  SendMessageW(m_bar.Handle(), tovemo::WM_PICTURELOADED, 0, reinterpret_cast<LPARAM>(forged));
  SendMessageW(m_bar.Handle(), tovemo::WM_PICTURELOADED, 0, 0x12345678);
  EXPECT_EQ(forged->pictureId, m_bar.ItemId(0));  // still ours, untouched
  EXPECT_EQ(m_bar.Tiles().Find(m_bar.ItemId(0)), -1);
  delete forged;

  // Records posted but not yet taken when the bar goes away are freed with it.
  auto record = std::make_unique<tovemo::PictureLoadedRecord>();
  record->pictureId = m_bar.ItemId(1);
  HDC screen = GetDC(nullptr);
  record->bitmap = CreateCompatibleBitmap(screen, 36, 36);
  ReleaseDC(nullptr, screen);
  HBITMAP bitmap = record->bitmap;
  size_t before = winkit::PostedRecordCount();
  ASSERT_TRUE(winkit::PostRecord(m_bar.Handle(), tovemo::WM_PICTURELOADED, 0, std::move(record)));
  EXPECT_EQ(winkit::PostedRecordCount(), before + 1);
  DestroyWindow(m_window);
  m_window = nullptr;
  EXPECT_EQ(winkit::PostedRecordCount(), before);
  BITMAP info;
  EXPECT_EQ(GetObjectW(bitmap, sizeof(info), &info), 0);  // deleted with its record
  EXPECT_FALSE(m_bar.Loader().Running());
}

TEST_F(PictureBarTest, APostedRecordFillsTheTileAndAPostToAGoneWindowFreesTheBitmap) {
  MakeBar(200);
  m_bar.SetResource(m_repository.Album());
  m_bar.Loader().ClearRequests();
  auto record = std::make_unique<tovemo::PictureLoadedRecord>();
  record->pictureId = m_bar.ItemId(2);
  HDC screen = GetDC(nullptr);
  record->bitmap = CreateCompatibleBitmap(screen, 36, 36);
  HBITMAP lost = CreateCompatibleBitmap(screen, 36, 36);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(winkit::PostRecord(m_bar.Handle(), tovemo::WM_PICTURELOADED, 0, std::move(record)));
  ASSERT_TRUE(WaitFor([&] { return m_bar.Tiles().Find(m_bar.ItemId(2)) >= 1; }, 2000));
  // The bar's own loader may still be posting a thumbnail it was making:
  // stopped, it posts nothing while the count below is compared.
  m_bar.Loader().Stop();

  HWND gone = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  auto late = std::make_unique<tovemo::PictureLoadedRecord>();
  late->bitmap = lost;
  size_t before = winkit::PostedRecordCount();
  EXPECT_FALSE(winkit::PostRecord(gone, tovemo::WM_PICTURELOADED, 0, std::move(late)));
  EXPECT_EQ(winkit::PostedRecordCount(), before);
  BITMAP info;
  EXPECT_EQ(GetObjectW(lost, sizeof(info), &info), 0);
}

TEST_F(PictureBarTest, APictureWhoseThumbnailCannotBeMadeShowsTheEmptyTileAndIsNotAskedForAgain) {
  // Two good pictures and a JPEG whose header reads but whose data is cut.
  testsupport::TempFolder folder;
  EXPECT_TRUE(testsupport::WriteBmp(folder.Path() + L"\\a.bmp", 40, 30, RGB(10, 200, 10)));
  EXPECT_TRUE(testsupport::WriteBmp(folder.Path() + L"\\b.bmp", 40, 30, RGB(200, 10, 10)));
  std::vector<uint8_t> jpeg = enginetest::JpegBytes(640, 480, [](uint32_t x, uint32_t y) {
    return enginetest::Bgra(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x ^ y));
  });
  jpeg.resize(jpeg.size() / 3);
  enginetest::WriteBytes(folder.Path() + L"\\z-broken.jpg", jpeg);
  kelcore::InterfacePtr<repos::IAlbum> album = m_repository.CreateAlbum(folder.Path(), "Broken");
  ASSERT_TRUE(album);
  MakeBar(200);
  ASSERT_TRUE(m_bar.SetResource(album.Get()));
  ASSERT_EQ(m_bar.Count(), 3);
  const int64_t broken = m_bar.ItemId(2);
  UpdateWindow(m_bar.Handle());
  ASSERT_TRUE(WaitFor([&] { return m_bar.Tiles().MappedCount() == 2 && m_bar.Failed(broken); }));
  EXPECT_EQ(m_bar.Tiles().Find(broken), -1);
  EXPECT_FALSE(m_bar.Failed(m_bar.ItemId(0)));

  // Its slot shows the empty tile: the sheet's background.
  PumpPending(50);
  RECT slot = m_bar.Layout().Slot(2, m_bar.Geometry());
  HDC dc = GetDC(m_bar.Handle());
  COLORREF centre = GetPixel(dc, (slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2);
  ReleaseDC(m_bar.Handle(), dc);
  EXPECT_EQ(centre, frames_test::Host().Palette().Colour(37));
  if (getenv("TOVEMO_FRAMES_SCREENSHOTS")) frames_test::SaveScreenshot(std::wstring(L"picture-bar-broken.bmp"));

  // With it on screen the loaders and this thread go quiet.
  PumpPending(300);
  const double before = testprocess::ProcessCpuMs();
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 3000) {
    PumpPending(20);
    Sleep(5);
  }
  const double spent = testprocess::ProcessCpuMs() - before;
  printf("CPU of the process over 3 s with the broken picture on screen: %.0f ms\n", spent);
  EXPECT_LT(spent, 300.0);
  EXPECT_EQ(m_bar.Loader().PendingCount(), 0u);
  EXPECT_TRUE(m_bar.Failed(broken));

  // Another album forgets it; back on this one it is asked for once more.
  ASSERT_TRUE(m_bar.SetResource(m_repository.Album()));
  EXPECT_FALSE(m_bar.Failed(broken));
  ASSERT_TRUE(m_bar.SetResource(album.Get()));
  EXPECT_FALSE(m_bar.Failed(broken));
  UpdateWindow(m_bar.Handle());
  ASSERT_TRUE(WaitFor([&] { return m_bar.Failed(broken); }));

  // A repaint asks for nothing: with the loaders stopped a request would stay queued.
  m_bar.Loader().Stop();
  InvalidateRect(m_bar.Handle(), nullptr, TRUE);
  UpdateWindow(m_bar.Handle());
  EXPECT_EQ(m_bar.Loader().PendingCount(), 0u);
}
