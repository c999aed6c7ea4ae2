// The thumbnail view container in a frame of the test's own: the header
// toolbar it asks for, the display modes and the first split, the share
// commands, and the album's changes from the real repository.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "kelhelpers/strings.h"
#include "skinpak/resource_ids.h"
#include "thumb_messages.h"
#include "thumb_test_support.h"
#include "thumb_view_window.h"
#include "thumbnail_tab_view.h"
#include "view_messages.h"
#include "winkit/window.h"

namespace thumbtest {
namespace {

using tovemo::ThumbViewWindow;

// Each test gets a recorder frame and a view built on the fixture's host. The host belongs to the
// base class, so it is made before the view and outlives it.
class ContainerTest : public RepositoryFixture {
 protected:
  // A failed ASSERT in here leaves only this helper, and the calling test goes on. With `activate`
  // false the album is bound but the view is not activated.
  void MakeContainer(repos::IAlbum* album, bool activate = true) {
    RECT frameRect = {0, 0, 640, 640};
    ASSERT_TRUE(m_frame.Create(nullptr, &frameRect, L"album", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
    RECT rect = {0, 0, 600, 600};
    ASSERT_TRUE(m_view.Create(m_frame.Handle(), rect, 7));
    ShowWindow(m_view.Handle(), SW_SHOW);
    // Enabled and ButtonText read this toolbar, so there is no point in going on without it.
    ASSERT_TRUE(m_frame.m_headerToolbar);
    m_view.SetResource(album);
    if (activate) SendMessageW(m_view.Handle(), tovemo::WM_ACTIVATEVIEW, 0, 0);
    testsupport::PumpFor(m_loop, 50);
  }

  // A command that has no button reads as disabled too.
  bool Enabled(UINT command) {
    return SendMessageW(m_view.Toolbar(), TB_ISBUTTONENABLED, command, 0) != 0;
  }
  // Gives an empty string when the toolbar has no such button; the buffer holds 63 characters and
  // the closing null.
  std::wstring ButtonText(UINT command) {
    wchar_t text[64] = {};
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 64;
    SendMessageW(m_view.Toolbar(), TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
    return text;
  }
  void Command(UINT id) { SendMessageW(m_view.Handle(), WM_COMMAND, id, 0); }

  // The frame takes the view, its child window, down while the fixture's host and repository still
  // exist. The check is for tests that have already destroyed the frame themselves.
  void TearDown() override {
    if (m_frame.IsWindow()) DestroyWindow(m_frame.Handle());
    RepositoryFixture::TearDown();
  }

  RecorderWindow m_frame;
  ThumbViewWindow m_view{m_host};
};

// Follows the drop-down through one full round, then picks a mode directly by its own command.
TEST_F(ContainerTest, ModesStepFromTheDropDownAndTheFirstSplitIsAtThreeQuarters) {
  for (int i = 0; i < 4; ++i) WriteJpeg(L"v" + std::to_wstring(i) + L".jpg", 160, 120, 0xFF3070B0u);
  auto album = MakeAlbum();
  MakeContainer(album.Get());
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(m_view.Handle(), tovemo::WM_GETVIEWWINDOW, 0, 0)), m_view.Toolbar());
  EXPECT_EQ(m_view.Mode(), static_cast<UINT>(ID_PICTURES_ALL));
  // The view is 600 pixels high, so the bar starts at 450.
  EXPECT_EQ(m_view.SplitterPos(), 600 * 3 / 4);
  EXPECT_EQ(m_view.SinglePaneMode(), winkit::Splitter::kBothPanes);
  EXPECT_EQ(ButtonText(ID_PICTURES_DROPDOWN), winkit::LoadResourceString(IDS_PICTURES_ALL));
  EXPECT_GE(m_frame.m_headerChanged, 1);
  EXPECT_FALSE(Enabled(ID_SHARE_SELECTED));
  EXPECT_FALSE(Enabled(ID_UNSHARE_SELECTED));
  EXPECT_EQ(m_view.UnsharedGrid().ItemCount(), 4u);
  m_view.SetSplitterPos(300);  // the user moves the bar

  // The round that starts from "all". `single` is the pane left showing: 0 is the shared grid, 1
  // the unshared one.
  struct Step {
    UINT mode;
    int single;
    UINT caption;
  } steps[] = {
      {ID_PICTURES_SHARED, 0, IDS_PICTURES_SHARED},
      {ID_PICTURES_UNSHARED, 1, IDS_PICTURES_UNSHARED},
      {ID_PICTURES_ALL, winkit::Splitter::kBothPanes, IDS_PICTURES_ALL},
  };
  for (const Step& step : steps) {
    // Read before each command, so that every step has to report exactly one header change.
    const int changed = m_frame.m_headerChanged;
    Command(ID_PICTURES_DROPDOWN);
    EXPECT_EQ(m_view.Mode(), step.mode);
    EXPECT_EQ(m_view.SinglePaneMode(), step.single);
    EXPECT_EQ(ButtonText(ID_PICTURES_DROPDOWN), winkit::LoadResourceString(step.caption));
    EXPECT_EQ(m_frame.m_headerChanged, changed + 1);
  }
  EXPECT_EQ(m_view.SplitterPos(), 300);  // later applications keep the user's position
  // Goes straight from "all" to "unshared", without the drop-down's stop at "shared". The hidden
  // grid must not keep the focus.
  Command(ID_PICTURES_UNSHARED);
  EXPECT_FALSE(IsWindowVisible(m_view.SharedGrid().Handle()));
  EXPECT_TRUE(IsWindowVisible(m_view.UnsharedGrid().Handle()));
  EXPECT_EQ(GetFocus(), m_view.UnsharedGrid().Handle());
}

// Sends the selection messages by hand, with nothing really selected in the grids. wParam is the
// grid, 0 for unshared and 1 for shared; an lParam above 0 enables that grid's command if the mode
// allows it.
TEST_F(ContainerTest, ShareCommandsFollowTheSelectionAndTheMode) {
  for (int i = 0; i < 3; ++i) WriteJpeg(L"s" + std::to_wstring(i) + L".jpg", 160, 120, 0xFF3070B0u);
  auto album = MakeAlbum();
  MakeContainer(album.Get());
  const HWND view = m_view.Handle();
  SendMessageW(view, tovemo::WM_THUMBSELECTIONCHANGED, 0, 2);
  EXPECT_TRUE(Enabled(ID_SHARE_SELECTED));
  SendMessageW(view, tovemo::WM_THUMBSELECTIONCHANGED, 1, 1);
  EXPECT_TRUE(Enabled(ID_UNSHARE_SELECTED));
  SendMessageW(view, tovemo::WM_THUMBSELECTIONCHANGED, 0, 0);
  EXPECT_FALSE(Enabled(ID_SHARE_SELECTED));
  Command(ID_PICTURES_SHARED);  // shared only: the share command stays off
  SendMessageW(view, tovemo::WM_THUMBSELECTIONCHANGED, 0, 3);
  EXPECT_FALSE(Enabled(ID_SHARE_SELECTED));
  SendMessageW(view, tovemo::WM_THUMBSELECTIONCHANGED, 1, 3);
  EXPECT_TRUE(Enabled(ID_UNSHARE_SELECTED));
  Command(ID_PICTURES_UNSHARED);  // unshared only: the unshare command stays off
  SendMessageW(view, tovemo::WM_THUMBSELECTIONCHANGED, 1, 3);
  EXPECT_FALSE(Enabled(ID_UNSHARE_SELECTED));
  SendMessageW(view, tovemo::WM_THUMBSELECTIONCHANGED, 0, -1);  // an empty grid
  EXPECT_FALSE(Enabled(ID_SHARE_SELECTED));
}

// Takes the whole way round: a click selects, the command changes the picture in the repository,
// and only the repository's report moves it between the grids.
TEST_F(ContainerTest, ASharedPictureMovesToTheOtherGridWhenTheRepositoryReportsIt) {
  for (int i = 0; i < 3; ++i) WriteJpeg(L"m" + std::to_wstring(i) + L".jpg", 160, 120, 0xFF3070B0u);
  auto album = MakeAlbum();
  MakeContainer(album.Get());
  tovemo::ThumbViewPaneWindow& unshared = m_view.UnsharedGrid();
  ASSERT_EQ(unshared.ItemCount(), 3u);
  // The id is kept because the picture's position and grid both change.
  const int64 moved = unshared.Item(1).PictureId();
  // Select the second picture in the unshared grid and share it by command.
  const POINT point = CentreOf(unshared.Item(1).m_cell, 0);
  SendMessageW(unshared.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(point));
  SendMessageW(unshared.Handle(), WM_LBUTTONUP, 0, PointParam(point));
  EXPECT_TRUE(Enabled(ID_SHARE_SELECTED));
  Command(ID_SHARE_SELECTED);
  // The grids change when the repository reports the change to the view.
  EXPECT_EQ(m_view.SharedGrid().ItemCount(), 0u);
  // The report comes through the message loop, so the test has to pump; 20 seconds is only the
  // upper limit.
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return m_view.SharedGrid().ItemCount() == 1; }, 20000));
  // Gives late messages time to arrive, so that the counts below are final and not caught halfway
  // through the move.
  testsupport::PumpFor(m_loop, 200);
  ASSERT_EQ(unshared.ItemCount(), 2u);
  ASSERT_EQ(m_view.SharedGrid().ItemCount(), 1u);
  EXPECT_EQ(m_view.SharedGrid().Item(0).PictureId(), moved);
  EXPECT_TRUE(m_view.SharedGrid().Item(0).m_selected);  // added at the end, selected
  // An active view applies the change at once and has nothing left to catch up on.
  EXPECT_FALSE(m_view.IsDirty());
}

// An inactive view only notes that something has changed; the grids are brought up to date at the
// next activation.
TEST_F(ContainerTest, ChangesWhileInactiveMarkDirtyAndActivationRefreshes) {
  for (int i = 0; i < 2; ++i) WriteJpeg(L"i" + std::to_wstring(i) + L".jpg", 160, 120, 0xFF3070B0u);
  auto album = MakeAlbum();
  MakeContainer(album.Get());
  SendMessageW(m_view.Handle(), tovemo::WM_DEACTIVATEVIEW, 0, 0);
  // Deactivation alone does not make the view dirty, so the flag awaited below can only come from
  // the change.
  EXPECT_FALSE(m_view.IsDirty());
  auto pictures = Pictures(album.Get(), repos::kPicturesAll);
  // Changes the picture directly, without a command of the view.
  SetShare(pictures[0].Get(), true);
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return m_view.IsDirty(); }, 20000));
  SendMessageW(m_view.Handle(), tovemo::WM_ACTIVATEVIEW, 0, 0);
  EXPECT_FALSE(m_view.IsDirty());
  // Of the two pictures one is now shared, which leaves one in each grid.
  EXPECT_EQ(m_view.SharedGrid().ItemCount(), 1u);
  EXPECT_EQ(m_view.UnsharedGrid().ItemCount(), 1u);
}

// Two changes are waiting when the view starts on them: the first adds a1 and a2, the second
// removes a1. On handling the first, the view meets a picture that no longer exists and must still
// add a2.
TEST_F(ContainerTest, APictureTheRepositoryNoLongerHoldsIsSkippedAndTheRestApplied) {
  WriteJpeg(L"a0.jpg", 160, 120, 0xFF3070B0u);
  auto album = MakeAlbum();
  MakeContainer(album.Get());
  // A second listener next to the view: its list shows when both changes have been reported, and
  // keeps the first one for use at the end.
  ChangeRecorder changes;
  ASSERT_EQ(m_repository->AddListener(&changes), KEL_OK);
  WriteJpeg(L"a1.jpg", 160, 120, 0xFF70B030u);
  WriteJpeg(L"a2.jpg", 160, 120, 0xFFB03070u);
  ASSERT_EQ(album->RunLocationTask(nullptr), KEL_OK);
  // One of the two is gone again before the view handles the first change.
  ASSERT_TRUE(DeleteFileW((m_pictures / L"a1.jpg").c_str()));
  // No messages are pumped between the two scans, so the view has not yet handled the first change
  // when a1 goes.
  ASSERT_EQ(album->RunLocationTask(nullptr), KEL_OK);
  ASSERT_TRUE(testsupport::PumpUntil(m_loop, [&] { return changes.Deltas().size() >= 2; }, 20000));
  // The recorder is a local object, so it has to be taken off the repository before the test ends.
  // Its recorded changes stay readable.
  ASSERT_EQ(m_repository->RemoveListener(&changes), KEL_OK);
  testsupport::PumpFor(m_loop, 300);  // the view's own copies of the two changes
  std::vector<std::string> names;
  for (size_t i = 0; i < m_view.UnsharedGrid().ItemCount(); ++i) {
    KEL::LocalString name;
    m_view.UnsharedGrid().Item(i).m_picture->GetName(name.Ptr());
    names.push_back(std::string(name.Data(), name.Length()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a0", "a2"}));
  // Without a repository the handling fails with E_POINTER.
  kelcore::InterfacePtr<repos::IAlbumDelta> added;
  // Takes this album's part out of the first recorded change, to hand it to the view once more by
  // a direct call.
  ASSERT_EQ(changes.Deltas()[0]->GetAlbumDelta(IdOf(album.Get()), added.Receive()), KEL_OK);
  ASSERT_TRUE(added);
  m_host.SetRepository(nullptr);
  try {
    m_view.OnResourceChanged(added.Get());
    // Reached only if the call returns normally. An exception of another type is not caught here
    // and fails the test as well.
    ADD_FAILURE() << "no failure without a repository";
  } catch (const KEL::ComError& error) {
    EXPECT_EQ(error.Code(), KEL_E_POINTER);
  }
}

// Goes through the tab interface instead of MakeContainer, so the fixture's own m_view never gets
// a window here.
TEST_F(ContainerTest, TheAlbumFramesMakerGivesTheViewBoundToTheFramesAlbum) {
  for (int i = 0; i < 2; ++i) WriteJpeg(L"t" + std::to_wstring(i) + L".jpg", 160, 120, 0xFF3070B0u);
  auto album = MakeAlbum();
  RECT frameRect = {0, 0, 500, 500};
  ASSERT_TRUE(m_frame.Create(nullptr, &frameRect, L"album", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
  std::unique_ptr<tovemo::AlbumTabView> tab = tovemo::MakeThumbnailTabView(m_host);
  const HWND view = tab->CreateView(m_frame.Handle(), WS_CHILD);
  ASSERT_TRUE(view);
  EXPECT_EQ(winkit::WindowText(view), L"");
  wchar_t name[64] = {};
  GetClassNameW(view, name, 64);
  EXPECT_EQ(std::wstring(name), L"TovemoThumbViewWindow");
  EXPECT_TRUE(tab->SetAlbum(album.Get()));
  SendMessageW(view, tovemo::WM_ACTIVATEVIEW, 0, 0);
  // The cast relies on MakeThumbnailTabView giving a ThumbnailTabView; the base type has to be
  // left to reach the grids.
  auto& thumbnails = static_cast<tovemo::ThumbnailTabView&>(*tab).View();
  EXPECT_EQ(thumbnails.UnsharedGrid().ItemCount(), 2u);
  EXPECT_EQ(thumbnails.Mode(), static_cast<UINT>(ID_PICTURES_ALL));
  // Done while `tab`, which holds the view, is still alive; TearDown then finds no frame window to
  // destroy.
  DestroyWindow(m_frame.Handle());
}

}  // namespace
}  // namespace thumbtest
