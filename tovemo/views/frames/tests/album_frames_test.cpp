// The album frames: the container choosing the frame by the album's folder
// and switching after a relocation, the album frame's tabs, picture and
// mode messages, the location frame's panel and the folder walk, and the
// picture pane's modes, share buttons and view events.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "album_commands.h"
#include "album_view_frame_container.h"
#include "fake_views.h"
#include "frames_test_support.h"
#include "test_dpi.h"
#include "kelhelpers/components.h"
#include "repository_fixture.h"
#include "skinpak/frames_ids.h"
#include "winkit/posted_records.h"

using testsupport::PumpPending;

namespace {

std::wstring g_chosenFolder;
int g_browses = 0;
HWND g_browseOwner = nullptr;
// Takes the place of the folder browser: it answers whatever the test put in g_chosenFolder, and
// an empty string counts as the user cancelling. The owner window and the number of calls are kept
// for the checks.
bool ChooseTestFolder(HWND owner, const std::wstring&, const std::wstring& start, std::wstring& chosen) {
  ++g_browses;
  g_browseOwner = owner;
  chosen = g_chosenFolder;
  return !chosen.empty();
}

// Runs the container with its two frames on a seeded repository of six pictures, with fake views
// and an operations object that records what it was asked to do. Tests drive it by window messages
// or by the fake views' events, call Deliver to let a committed change reach the listeners, and
// read the result from the frames and the records.
class AlbumFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_repository.Ready());
    frames_test::Host().SetRepository(m_repository.Repository());
    frames_test::Host().SetFrameServices(&m_services);
    tovemo::SetFolderChooser(&ChooseTestFolder);
    m_parent = frames_test::TestParent(640, 420);
    RECT rect = {0, 0, 640, 420};
    ASSERT_NE(m_container.Create(m_parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
              nullptr);
  }
  void TearDown() override {
    // The windows go first and their remaining messages are pumped while the chooser, services and
    // repository are still set; only then are the host's pointers to this fixture's members
    // cleared.
    DestroyWindow(m_parent);
    PumpPending(50);
    tovemo::SetFolderChooser(nullptr);
    frames_test::Host().SetFrameServices(nullptr);
    frames_test::Host().SetRepository(nullptr);
  }
  // The next change set, reaching every album listener through its own
  // registration with the repository.
  void Deliver() { ASSERT_TRUE(m_repository.Changes().Settle()); }
  tovemo::AlbumViewFrame& Frame() { return m_container.ViewFrame(); }
  tovemo::PictureInfoPane& Pane() { return m_container.ViewFrame().PicturePane(); }

  // Members are destroyed in reverse order, so the container goes before the services and
  // repository it works with, and the services before the operations they point to.
  frames_test::SeededRepository m_repository{6};
  frames_test::RecordingOperations m_operations;
  frames_test::FakeViewServices m_services{frames_test::Host(), &frames_test::MakeFakeThumbnails, &m_operations};
  HWND m_parent = nullptr;
  tovemo::AlbumViewFrameContainerWindow m_container{frames_test::Host()};
};

}  // namespace

TEST_F(AlbumFramesTest, TheAlbumFrameHasThreeTabsTheBreadcrumbAndTheIcon) {
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  EXPECT_EQ(m_container.ShownFrame(), Frame().Handle());
  EXPECT_FALSE(IsWindowVisible(m_container.LocationFrame().Handle()));
  tovemo::ViewHeaderWindow& header = Frame().Header();
  ASSERT_EQ(header.TabCount(), 3);
  EXPECT_EQ(header.Tab(0).text, L"Thumbnails");
  EXPECT_EQ(header.Tab(1).text, L"Picture");
  EXPECT_EQ(header.Tab(2).text, L"Album");
  EXPECT_EQ(Frame().CurrentView(), Frame().ThumbnailWindow());
  EXPECT_FALSE(IsWindowVisible(Pane().Handle()));
  EXPECT_FALSE(IsWindowVisible(Frame().AlbumPane().Handle()));
  EXPECT_EQ(SendMessageW(header.FrameToolbar(), TB_BUTTONCOUNT, 0, 0), 2);

  ASSERT_TRUE(m_container.SetResource(m_repository.Album()));
  EXPECT_EQ(header.Caption(), L"Holidays > Summer");
  // The album's icon at the system DPI, the caption beside it.
  HDC screen = GetDC(nullptr);
  // The icon is 16 pixels at 96 DPI; at 144 DPI this gives 16 * 144 / 96 = 24, the least distance
  // from the icon's left edge to the caption.
  const int icon = MulDiv(16, GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
  EXPECT_GE(header.IconPosition().x, 0);
  EXPECT_GE(header.CaptionRect().left, header.IconPosition().x + icon);
  EXPECT_EQ(m_container.LocationFrame().Header().Caption(), L"Holidays > Summer");
  int64 id = -1;
  m_repository.Album()->GetId(&id);
  // The thumbnails are the current tab, so they get the album at once, and exactly once.
  EXPECT_EQ(frames_test::LastThumbnails()->albums, std::vector<int64_t>({id}));
  // The panes not current only remember the album.
  EXPECT_TRUE(Frame().AlbumPane().Dirty());
  EXPECT_EQ(Pane().Bar().Count(), 0);

  // Binding another album keeps the current tab.
  Frame().SelectTab(Frame().AlbumPane().Handle());
  EXPECT_EQ(frames_test::LastView(tovemo::InfoViewKind::kAlbum)->LastResourceId(), id);
  kelcore::InterfacePtr<repos::IAlbum> other = m_repository.CreateAlbum(m_repository.PictureFolder(), "Autumn");
  ASSERT_TRUE(other);
  m_repository.Changes().Clear();
  m_container.SetResource(other.Get());
  EXPECT_EQ(Frame().CurrentView(), Frame().AlbumPane().Handle());
  EXPECT_EQ(header.Caption(), L"Holidays > Autumn");
  int64 otherId = -1;
  other->GetId(&otherId);
  EXPECT_EQ(frames_test::LastView(tovemo::InfoViewKind::kAlbum)->LastResourceId(), otherId);
}

// Checks both ways the album page catches up with a committed change: at once while its tab is
// current, and at the next selection while it is hidden. The count of resources put to the fake
// view tells a reload from a mere mark.
TEST_F(AlbumFramesTest, TheAlbumPageIsLoadedAgainWhenTheAlbumChanges) {
  ASSERT_TRUE(m_container.SetResource(m_repository.Album()));
  Frame().SelectTab(Frame().AlbumPane().Handle());
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kAlbum);
  ASSERT_NE(view, nullptr);
  int64 id = -1;
  m_repository.Album()->GetId(&id);
  m_repository.Changes().Clear();
  // The edits go through an album fetched by id, not through the pane's bound object, which has to
  // pick up the change from the repository.
  kelcore::InterfacePtr<repos::IAlbum> copy;
  ASSERT_EQ(m_repository.Repository()->GetAlbum(id, copy.Receive()), KEL_OK);

  int puts = view->resourcePuts;
  frames_test::Text name("Late summer");
  copy->SetName(name.Get());
  ASSERT_EQ(copy->Commit(), KEL_OK);
  Deliver();
  // One change set gives one reload. The album listener updates its bound album before it calls
  // OnResourceChanged, so the page already reads the new name.
  EXPECT_EQ(view->resourcePuts, puts + 1);
  EXPECT_EQ(view->LastResourceId(), id);
  EXPECT_EQ(frames_test::NameOf(Frame().AlbumPane().Resource()), "Late summer");  // what the page reads

  // Out of sight the pane only marks itself, and catches up when shown.
  Frame().SelectTab(Frame().ThumbnailWindow());
  puts = view->resourcePuts;
  frames_test::Text brief("By the sea");
  copy->SetBrief(brief.Get());
  ASSERT_EQ(copy->Commit(), KEL_OK);
  Deliver();
  EXPECT_EQ(view->resourcePuts, puts);
  EXPECT_TRUE(Frame().AlbumPane().Dirty());
  Frame().SelectTab(Frame().AlbumPane().Handle());
  EXPECT_EQ(view->resourcePuts, puts + 1);
  EXPECT_FALSE(Frame().AlbumPane().Dirty());
}

TEST_F(AlbumFramesTest, TheHeaderShowsBehindTheFramesAndThePictureTabsToolbars) {
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  // Wide enough for the tabs and both toolbars at 144 DPI too.
  SetWindowPos(m_parent, nullptr, 0, 0, 1040, 460, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(m_container.Handle(), nullptr, 0, 0, 1000, 420, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(m_container.SetResource(m_repository.Album()));
  tovemo::ViewHeaderWindow& header = Frame().Header();
  // The header and toolbar must be on screen before the helper looks at them, hence the update and
  // the pump before each check.
  UpdateWindow(m_parent);
  PumpPending(100);
  {
    SCOPED_TRACE("the frame's toolbar");
    frames_test::ExpectHeaderBehindToolbar(header.Handle(), header.FrameToolbar());
  }
  Frame().SelectTab(Pane().Handle());
  ASSERT_NE(header.ViewToolbar(), nullptr);
  UpdateWindow(m_parent);
  PumpPending(100);
  {
    SCOPED_TRACE("the picture tab's toolbar");
    frames_test::ExpectHeaderBehindToolbar(header.Handle(), header.ViewToolbar());
  }
}

TEST_F(AlbumFramesTest, ShowPictureSelectsThePictureTabAndTheBarsItem) {
  m_container.SetResource(m_repository.Album());
  std::vector<kelcore::InterfacePtr<repos::IPicture>> pictures = m_repository.Pictures();
  int64 id = -1;
  pictures[4]->GetId(&id);
  // The message carries a pointer to the id, sent through SendPointer. All six pictures are listed
  // in the repository's order, so pictures[4] becomes item 4 of the bar.
  winkit::SendPointer(Frame().Handle(), tovemo::WM_SHOWPICTURE, 0, &id);
  EXPECT_EQ(Frame().CurrentView(), Pane().Handle());
  EXPECT_TRUE(Pane().Active());
  ASSERT_EQ(Pane().Bar().Count(), 6);  // the album reached the bar at activation
  EXPECT_EQ(Pane().Bar().Current(), 4);

  int64 none = -1;
  winkit::SendPointer(Frame().Handle(), tovemo::WM_SHOWPICTURE, 0, &none);
  EXPECT_EQ(Pane().Bar().Current(), 4);
  SendMessageW(Frame().Handle(), tovemo::WM_SHOWPICTURE, 0, reinterpret_cast<LPARAM>(&id));  // not announced
  EXPECT_EQ(Pane().Bar().Current(), 4);

  SendMessageW(Frame().Handle(), tovemo::WM_SHOWTHUMBNAILS, 0, 0);
  EXPECT_EQ(Frame().CurrentView(), Frame().ThumbnailWindow());
}

TEST_F(AlbumFramesTest, ThePicturePaneListsAllPicturesAtFirstActivationAndCyclesItsModes) {
  m_container.SetResource(m_repository.Album());
  HWND toolbar = Pane().Toolbar();
  ASSERT_NE(toolbar, nullptr);
  // No mode is in force before the first activation; the all-pictures mode only waits in
  // PendingMode and is applied when the tab is selected.
  EXPECT_EQ(Pane().Mode(), 0u);
  EXPECT_EQ(Pane().PendingMode(), static_cast<UINT>(ID_PICTURES_ALL));
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, ID_INFO_PAGE_1, 0));
  Frame().SelectTab(Pane().Handle());
  EXPECT_EQ(Pane().Mode(), static_cast<UINT>(ID_PICTURES_ALL));
  EXPECT_EQ(Pane().Bar().PictureType(), repos::kPicturesAll);
  EXPECT_EQ(Pane().Bar().Count(), 6);
  EXPECT_EQ(Frame().Header().ViewToolbar(), toolbar);
  EXPECT_TRUE(IsWindowVisible(toolbar));
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kPicture);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->pictureTypes, std::vector<unsigned long>({3}));

  // 33302 three times: shared, unshared, all; each relabels the button and rebuilds.
  struct Step {
    UINT mode;
    uint32 type;
    const wchar_t* label;
    // The seeded pictures are all unshared, so the shared list is empty and the other two hold all
    // six.
    int count;
  } steps[] = {{ID_PICTURES_SHARED, 1, L"Shared Pictures", 0},
               {ID_PICTURES_UNSHARED, 2, L"Unshared Pictures", 6},
               {ID_PICTURES_ALL, 3, L"All Pictures", 6}};
  for (const Step& step : steps) {
    // The command goes to the frame, which passes it on to the pane. Its id is the same in each
    // round; the next mode follows from the current one.
    SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_PICTURES_DROPDOWN, 0), 0);
    EXPECT_EQ(Pane().Mode(), step.mode);
    EXPECT_EQ(Pane().Bar().PictureType(), step.type);
    EXPECT_EQ(Pane().Bar().Count(), step.count) << step.mode;
    wchar_t label[64] = {};
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = label;
    info.cchText = 64;
    SendMessageW(toolbar, TB_GETBUTTONINFOW, ID_PICTURES_DROPDOWN, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(label, step.label);
  }
  // The leading 3 is from the activation, the rest from the three steps, so each step reached the
  // view exactly once.
  EXPECT_EQ(view->pictureTypes, std::vector<unsigned long>({3, 1, 2, 3}));
  // The same mode again: nothing.
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_PICTURES_ALL, 0), 0);
  // Asking for the mode already in force leaves the count at 4, so the view gets nothing new.
  EXPECT_EQ(view->pictureTypes.size(), 4u);
  // Both picture views were told every mode command.
  std::vector<WORD>& thumbnails = frames_test::LastThumbnails()->commands;
  EXPECT_EQ(std::count(thumbnails.begin(), thumbnails.end(), WORD(ID_PICTURES_DROPDOWN)), 3);

  // The second page, once.
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_INFO_PAGE_2, 0), 0);
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_INFO_PAGE_2, 0), 0);
  std::vector<UINT>& pages = frames_test::ShownPages();
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 10006u), 1);

  // The button is wide enough for its label after each change.
  RECT button = {};
  SendMessageW(toolbar, TB_GETRECT, ID_PICTURES_DROPDOWN, reinterpret_cast<LPARAM>(&button));
  RECT bar = {};
  GetWindowRect(toolbar, &bar);
  // TB_GETRECT answers in the toolbar's client coordinates, so the button's right edge is held
  // against the toolbar's width, not its screen position.
  EXPECT_GT(button.right - button.left, 40);
  EXPECT_LE(button.right, bar.right - bar.left);

  // Screenshots are taken only when this variable is set. Thumbnails from the loader threads come
  // back as posted messages, so the loop has to pump while it waits, for about ten seconds at
  // most.
  if (getenv("TOVEMO_FRAMES_SCREENSHOTS")) {
    DWORD start = GetTickCount();
    while (Pane().Bar().Tiles().MappedCount() < 6 && GetTickCount() - start < 10000) {
      PumpPending(50);
      Sleep(20);
    }
    UpdateWindow(m_parent);
    PumpPending(300);
    frames_test::SaveScreenshot(L"album-frame.bmp");
  }
}

TEST_F(AlbumFramesTest, ShareButtonsFollowTheCurrentPictureAndTheCommandsStoreTheShare) {
  m_container.SetResource(m_repository.Album());
  Frame().SelectTab(Pane().Handle());
  HWND toolbar = Pane().Toolbar();
  // An unshared current picture: share enabled, unshare not.
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_SHARE_SELECTED, 0));
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_UNSHARE_SELECTED, 0));
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kPicture);
  EXPECT_EQ(view->LastResourceId(), Pane().Bar().ItemId(0));

  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_SHARE_SELECTED, 0), 0);
  kelcore::InterfacePtr<repos::IPicture> stored;
  // The share is read from a picture fetched by id, so this checks what was stored and not what
  // the pane shows.
  ASSERT_EQ(m_repository.Repository()->GetPicture(Pane().Bar().ItemId(0), stored.Receive()), KEL_OK);
  int32 shared = 0;
  stored->GetShare(&shared);
  EXPECT_EQ(shared, 1);
  Deliver();  // the change comes back through the repository: the buttons flip
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_SHARE_SELECTED, 0));
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_UNSHARE_SELECTED, 0));

  // In the shared mode only that one is listed; unsharing it empties the bar.
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_PICTURES_UNSHARED, 0), 0);
  EXPECT_EQ(Pane().Bar().Count(), 5);
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_PICTURES_SHARED, 0), 0);
  ASSERT_EQ(Pane().Bar().Count(), 1);
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_UNSHARE_SELECTED, 0), 0);
  Deliver();
  // The unshared picture no longer fits the shared list, so the change set removes the last item
  // from the bar.
  EXPECT_EQ(Pane().Bar().Count(), 0);
  // With no current picture both buttons are off and the view is given no resource, which the
  // record shows as -1.
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_SHARE_SELECTED, 0));
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_UNSHARE_SELECTED, 0));
  EXPECT_EQ(view->LastResourceId(), -1);
}

TEST_F(AlbumFramesTest, ViewEventsShowThumbnailsAndTheContextMenuNeedsThePictureImage) {
  m_container.SetResource(m_repository.Album());
  Frame().SelectTab(Pane().Handle());
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kPicture);
  VARIANT none;
  VariantInit(&none);
  // Action 503 asks for the thumbnails; the pane passes it to the frame, which changes the tab.
  // The argument is an empty VARIANT, as VariantInit leaves it.
  EXPECT_EQ(view->FireAction(503, none), S_OK);
  EXPECT_EQ(Frame().CurrentView(), Frame().ThumbnailWindow());
  // Off the picture image: no menu (a menu would block this thread).
  EXPECT_EQ(view->FireContextMenu(10, 10, false), S_OK);

  frames_test::FakeViewRecord* album = frames_test::LastView(tovemo::InfoViewKind::kAlbum);
  Frame().SelectTab(Frame().AlbumPane().Handle());
  // Action 2001 runs the cover-picture operation once, on the album the pane is bound to, here
  // Summer.
  EXPECT_EQ(album->FireAction(2001, none), S_OK);
  EXPECT_EQ(m_operations.covers, std::vector<std::string>({"Summer"}));
  EXPECT_EQ(album->FireAction(503, none), S_OK);
  EXPECT_EQ(Frame().CurrentView(), Frame().ThumbnailWindow());
}

TEST_F(AlbumFramesTest, AMissingFolderShowsTheLocationFrameAndRelocatingRestoresTheAlbumFrame) {
  testsupport::TempFolder moved;
  std::wstring missing = moved.Path() + L"\\gone";
  CreateDirectoryW(missing.c_str(), nullptr);
  EXPECT_TRUE(testsupport::WriteBmp(missing + L"\\a.bmp", 40, 30, RGB(10, 200, 10)));
  kelcore::InterfacePtr<repos::IAlbum> album = m_repository.CreateAlbum(missing, "Lost");
  ASSERT_TRUE(album);
  // The folder goes missing only after the album was made. The file is deleted first because
  // RemoveDirectoryW fails on a folder that is not empty.
  DeleteFileW((missing + L"\\a.bmp").c_str());
  ASSERT_TRUE(RemoveDirectoryW(missing.c_str()));
  m_repository.Changes().Clear();

  m_container.SetResource(album.Get());
  EXPECT_EQ(m_container.ShownFrame(), m_container.LocationFrame().Handle());
  EXPECT_TRUE(IsWindowVisible(m_container.LocationFrame().Handle()));
  EXPECT_FALSE(IsWindowVisible(Frame().Handle()));
  tovemo::AlbumLocationFrame& location = m_container.LocationFrame();
  ASSERT_EQ(location.Header().TabCount(), 1);
  EXPECT_EQ(location.Header().Tab(0).text, L"Folder");
  wchar_t label[512] = {};
  GetDlgItemTextW(location.Panel().Handle(), IDC_ALBUM_LOCATION_LABEL, label, 512);
  // The label ends with the missing path itself, so the user can see which folder is meant.
  EXPECT_EQ(std::wstring(label), L"The folder of this album cannot be found: " + missing);
  // The browser opens at the nearest folder that exists.
  EXPECT_EQ(tovemo::StartFolderOf(album.Get()), moved.Path() + L"\\");

  if (getenv("TOVEMO_FRAMES_SCREENSHOTS")) {
    UpdateWindow(m_parent);
    PumpPending(200);
    frames_test::SaveScreenshot(L"location-frame.bmp");
  }

  // The panel's button: the folder chooser, then the relocation; the
  // location change switches the container back.
  g_chosenFolder = m_repository.PictureFolder();
  // Sent as the button itself would send it, with the control's handle as lParam. SendMessageW
  // returns after the handler, so the chooser and the operation have run by the next check.
  SendMessageW(location.Panel().Handle(), WM_COMMAND, MAKEWPARAM(ID_ALBUM_CHANGE_LOCATION, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(location.Panel().Handle(), ID_ALBUM_CHANGE_LOCATION)));
  EXPECT_EQ(g_browses, 1);
  EXPECT_EQ(m_operations.results, std::vector<qvresult>({KEL_OK}));  // the relocation ran
  Deliver();
  EXPECT_EQ(m_container.ShownFrame(), Frame().Handle());
  EXPECT_TRUE(IsWindowVisible(Frame().Handle()));
  EXPECT_FALSE(IsWindowVisible(location.Handle()));

  // Cancelled browser: nothing runs. The location check runs its operation.
  g_chosenFolder.clear();
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_ALBUM_CHANGE_LOCATION, 0), 0);
  EXPECT_EQ(m_operations.results.size(), 1u);
  SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_ALBUM_CHECK_LOCATION, 0), 0);
  EXPECT_EQ(m_operations.results, std::vector<qvresult>({KEL_OK, KEL_OK}));
}

TEST(AlbumFolderWalk, StopsAtTheFirstExistingFolderAndAtRoots) {
  testsupport::TempFolder base;
  // Three missing levels lead back to the base and an existing folder is its own answer, both with
  // a trailing backslash; a drive or share that cannot be found gives an empty string.
  struct Case {
    std::wstring path;
    std::wstring expected;
  } cases[] = {
      {base.Path() + L"\\a\\b\\c", base.Path() + L"\\"},
      {base.Path(), base.Path() + L"\\"},
      {L"Q:\\no\\such\\drive", L""},
      {L"\\\\nohost\\noshare\\folder", L""},
  };
  for (const Case& c : cases) {
    qvWStringContainer path;
    KEL_WStringAlloc(&path, c.path.c_str(), KEL_STRING_MEASURE, 0);
    kelcore::InterfacePtr<qvILocalFile> file;
    ASSERT_EQ(KEL_NewFile(&path, 0, file.Receive()), KEL_OK) << frames_test::Utf8(c.path);
    KEL_WStringFree(&path);
    // The clock starts after the file object is made, so the limit applies to the walk alone and
    // to each path on its own; an unreachable share must not hold it up for ten seconds.
    DWORD start = GetTickCount();
    EXPECT_EQ(tovemo::FirstExistingFolder(file.Get()), c.expected) << frames_test::Utf8(c.path);
    EXPECT_LT(GetTickCount() - start, 10000u);
  }
}

// Runs the location check, the relocation and the cover picture under two activation states. Each
// must get the same owner: the program's active window if there is one, otherwise the top-level
// window that holds the frame.
TEST_F(AlbumFramesTest, TheFramesBoxesAreOwnedByTheActiveWindowElseByTheTopLevelWindow) {
  m_container.SetResource(m_repository.Album());
  Frame().SelectTab(Frame().AlbumPane().Handle());
  frames_test::FakeViewRecord* album = frames_test::LastView(tovemo::InfoViewKind::kAlbum);
  ASSERT_NE(album, nullptr);
  VARIANT none;
  VariantInit(&none);
  // A choice is needed so that the relocation runs after the browser and records its owner.
  g_chosenFolder = m_repository.PictureFolder();  // relocating to where it is
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* name;
    HWND active;    // null: no window of the program active
    HWND expected;  // the owner every box gets
  };
  const Case cases[] = {{"inactive program", nullptr, m_parent}, {"another window active", other, other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetActiveWindow(c.active);
    ASSERT_EQ(GetActiveWindow(), c.active);
    m_operations.owners.clear();
    // A handle neither case expects, so an owner left from the round before cannot pass for a new
    // one.
    g_browseOwner = reinterpret_cast<HWND>(1);
    SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_ALBUM_CHECK_LOCATION, 0), 0);
    SendMessageW(Frame().Handle(), WM_COMMAND, MAKEWPARAM(ID_ALBUM_CHANGE_LOCATION, 0), 0);
    EXPECT_EQ(album->FireAction(2001, none), S_OK);  // the cover picture
    EXPECT_EQ(g_browseOwner, c.expected);
    // In order: the location check, the relocation and the cover picture. The browser's owner is
    // checked on its own above.
    EXPECT_EQ(m_operations.owners, std::vector<HWND>({c.expected, c.expected, c.expected}));
  }
  // Not a child of m_parent, so TearDown would leave it open.
  DestroyWindow(other);
}
