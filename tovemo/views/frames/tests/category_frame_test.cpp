// The resource listener and the category frame with its information pane
// over a real repository: binding by id, the caption following a rename,
// a removal unbinding, the update command and the view's album action.
#include <windows.h>

#include <gtest/gtest.h>

#include "category_view_frame.h"
#include "fake_views.h"
#include "frames_test_support.h"
#include "repository_fixture.h"
#include "test_dpi.h"
#include "skinpak/frames_ids.h"
#include "winkit/posted_records.h"

using testsupport::PumpPending;

namespace {

// A listener that counts its callbacks and can fail the binding.
class CountingListener : public tovemo::AlbumListener {
 public:
  CountingListener() : tovemo::AlbumListener(frames_test::Host()) {}
  HWND GetWindow() override { return nullptr; }
  int sets = 0;
  std::vector<uint32> changes;
  bool fail = false;

 protected:
  void OnResourceSet() override {
    ++sets;
    // The count goes up before the throw, so a refused callback is still counted. SetResource is
    // expected to catch the exception and return false.
    if (fail) throw std::runtime_error("refused");
  }
  void OnResourceChanged(repos::IResourceDelta* delta) override {
    // Starts at zero so that a failed GetChangeFlags records no flags instead of an indeterminate
    // value.
    uint32 flags = 0;
    delta->GetChangeFlags(&flags);
    changes.push_back(flags);
  }
};

// The application window: records WM_OPENALBUM's id.
class AppWindow : public winkit::WindowImpl<AppWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoFramesTestApp", 0, 0}; }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
    if (message != tovemo::WM_OPENALBUM) return false;
    const int64_t* id = winkit::AcceptSentPointer<const int64_t>(window, message, lParam);
    // The id is copied while the message is being handled, so nothing points into the sender's
    // data afterwards. A pointer that is not accepted is recorded as -2, which keeps it apart from
    // a message that never came.
    opened.push_back(id ? *id : -2);
    result = 0;
    return true;
  }
  std::vector<int64_t> opened;
};

// Members are destroyed in reverse order, so the frame goes before the services, the operations
// and the repository declared above it. Keep that order when adding members.
class CategoryFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs and must cope with windows
    // that were not created.
    ASSERT_TRUE(m_repository.Ready());
    frames_test::Host().SetRepository(m_repository.Repository());
    frames_test::Host().SetFrameServices(&m_services);
    m_parent = frames_test::TestParent(600, 300);
    RECT rect = {0, 0, 600, 300};
    ASSERT_NE(m_frame.Create(m_parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS), nullptr);
    ASSERT_NE(m_app.Create(nullptr, nullptr, L"app", WS_POPUP), nullptr);
    frames_test::Host().SetApplicationWindow(m_app.Handle());
  }
  void TearDown() override {
    // The windows go first, while the host still has its services and repository, so the frame can
    // shut down normally. Only then are the host's pointers cleared, since they refer to members
    // that die with this test.
    DestroyWindow(m_parent);
    DestroyWindow(m_app.Handle());
    PumpPending(50);
    frames_test::Host().SetFrameServices(nullptr);
    frames_test::Host().SetApplicationWindow(nullptr);
    frames_test::Host().SetRepository(nullptr);
  }
  // The repository's next change set, reaching the frame and its pane
  // through their own listeners.
  void Deliver() { ASSERT_TRUE(m_repository.Changes().Settle()); }

  frames_test::SeededRepository m_repository{2};
  frames_test::RecordingOperations m_operations;
  frames_test::FakeViewServices m_services{frames_test::Host(), nullptr, &m_operations};
  HWND m_parent = nullptr;
  tovemo::CategoryViewFrame m_frame{frames_test::Host()};
  AppWindow m_app;
};

}  // namespace

TEST(ResourceListener, SameRecordsAreFoundByIdAndAFailingBindingLeavesItUnbound) {
  frames_test::SeededRepository seeded(1);
  ASSERT_TRUE(seeded.Ready());
  EXPECT_TRUE(tovemo::IsSameResource(nullptr, nullptr));
  EXPECT_FALSE(tovemo::IsSameResource(seeded.Album(), nullptr));
  EXPECT_FALSE(tovemo::IsSameResource(nullptr, seeded.Album()));
  kelcore::InterfacePtr<repos::IAlbum> other = seeded.CreateAlbum(seeded.PictureFolder(), "Other");
  ASSERT_TRUE(other);
  EXPECT_FALSE(tovemo::IsSameResource(seeded.Album(), other.Get()));  // another id
  // Creating the second album queued its own change sets. They are drained until Next returns
  // nothing, or the Next call after the rename below could return one of them instead.
  while (seeded.Changes().Next(800)) {
  }

  CountingListener listener;
  EXPECT_TRUE(listener.SetResource(seeded.Album()));
  EXPECT_EQ(listener.sets, 1);
  int64 id = -1;
  seeded.Album()->GetId(&id);
  kelcore::InterfacePtr<repos::IAlbum> copy;
  ASSERT_EQ(seeded.Repository()->GetAlbum(id, copy.Receive()), KEL_OK);
  // The copy must be a different object with the same id, otherwise the next call would pass on
  // pointer equality alone and prove nothing about ids.
  ASSERT_NE(copy.Get(), seeded.Album());
  EXPECT_TRUE(listener.SetResource(copy.Get()));  // the same record: nothing
  EXPECT_EQ(listener.sets, 1);
  // The listener keeps the object it was first given and does not swap in the equal copy.
  EXPECT_EQ(listener.Resource(), seeded.Album());

  // A change of the album: Update, then the change callback with its delta.
  frames_test::Text name("Winter");
  // The rename goes through the copy, not through the object the listener holds. The listener's
  // resource can therefore only read "Winter" later if it was reloaded.
  copy->SetName(name.Get());
  ASSERT_EQ(copy->Commit(), KEL_OK);
  kelcore::InterfacePtr<repos::IRepositoryDelta> delta = seeded.Changes().Next();
  ASSERT_TRUE(delta);
  listener.HandleRepositoryChange(delta.Get());
  ASSERT_EQ(listener.changes.size(), 1u);
  EXPECT_TRUE(listener.changes[0] & repos::kChangeName);
  EXPECT_EQ(frames_test::NameOf(listener.Resource()), "Winter");  // reloaded
  // A null delta is ignored: no callback runs and the count stays at one.
  listener.HandleRepositoryChange(nullptr);
  EXPECT_EQ(listener.changes.size(), 1u);

  listener.fail = true;
  EXPECT_FALSE(listener.SetResource(nullptr));  // unbinding runs the callback too
  EXPECT_EQ(listener.Resource(), nullptr);
  // The callback throws after the album was offered, and the listener must end up holding nothing,
  // not a half-bound album.
  EXPECT_FALSE(listener.SetResource(copy.Get()));
  EXPECT_EQ(listener.Resource(), nullptr);
}

TEST_F(CategoryFrameTest, OneTabWithTheInfoPaneItsToolbarAndTheViewMadeOnPage10004) {
  tovemo::ViewHeaderWindow& header = m_frame.Header();
  ASSERT_EQ(header.TabCount(), 1);
  EXPECT_EQ(header.Tab(0).text, L"Category");
  EXPECT_EQ(m_frame.CurrentView(), m_frame.Pane().Handle());
  EXPECT_EQ(header.FrameToolbar(), m_frame.Toolbar());
  // TB_COMMANDTOINDEX gives -1 for an unknown command, so index 0 shows both that the button
  // exists and that it comes first.
  EXPECT_EQ(SendMessageW(m_frame.Toolbar(), TB_COMMANDTOINDEX, ID_CATEGORY_UPDATE, 0), 0);
  ASSERT_FALSE(frames_test::ShownPages().empty());
  EXPECT_EQ(frames_test::ShownPages().back(), 10004u);
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kCategory);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Advised());
  EXPECT_TRUE(m_frame.Pane().Active());  // the first tab is current at once
  // Activation has already given the view a resource once or more, so binding is measured from
  // this baseline.
  int putsAtActivation = view->resourcePuts;

  ASSERT_TRUE(m_frame.SetResource(m_repository.Category()));
  EXPECT_EQ(header.Caption(), L"Holidays");
  int64 id = -1;
  m_repository.Category()->GetId(&id);
  EXPECT_EQ(view->LastResourceId(), id);
  // Exactly one more put: binding must not load the page twice, for instance once for the frame
  // and once for the pane.
  EXPECT_EQ(view->resourcePuts, putsAtActivation + 1);

  // The picture is saved only when the environment variable is set. Painting is forced and
  // messages are pumped first so the image holds finished windows.
  if (getenv("TOVEMO_FRAMES_SCREENSHOTS")) {
    UpdateWindow(m_parent);
    PumpPending(100);
    frames_test::SaveScreenshot(L"category-frame.bmp");
  }
}

TEST_F(CategoryFrameTest, TheHeaderShowsBehindItsToolbarAtTheSystemDpi) {
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  UpdateWindow(m_parent);
  PumpPending(100);
  frames_test::ExpectHeaderBehindToolbar(m_frame.Header().Handle(), m_frame.Toolbar());
}

// Does not use the fixture, whose SetUp installs services and requires creation to succeed. With
// no services the view cannot be made, and Create must report that as a null window.
TEST(CategoryFrame, WithoutAViewMakerTheFrameIsNotCreated) {
  frames_test::Host().SetFrameServices(nullptr);
  HWND parent = frames_test::TestParent();
  tovemo::CategoryViewFrame frame(frames_test::Host());
  RECT rect = {0, 0, 300, 200};
  EXPECT_EQ(frame.Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE), nullptr);
  DestroyWindow(parent);
}

TEST_F(CategoryFrameTest, TheCaptionFollowsARenameOnlyAndARemovalUnbinds) {
  m_frame.SetResource(m_repository.Category());
  frames_test::Text brief("Trips of the year");
  m_repository.Category()->SetBrief(brief.Get());
  ASSERT_EQ(m_repository.Category()->Commit(), KEL_OK);
  // A marker put in by hand. If the brief's change set refreshed the caption, "Holidays" would
  // replace it; if only names count, it survives the delivery.
  m_frame.SetCaption(L"unchanged");
  Deliver();
  EXPECT_EQ(m_frame.Header().Caption(), L"unchanged");  // not a name change

  frames_test::Text name("Travels");
  m_repository.Category()->SetName(name.Get());
  ASSERT_EQ(m_repository.Category()->Commit(), KEL_OK);
  Deliver();
  EXPECT_EQ(m_frame.Header().Caption(), L"Travels");

  ASSERT_EQ(m_repository.Category()->Delete(repos::kDeleteKeepAlbums, 0, 0, nullptr), KEL_OK);
  Deliver();
  EXPECT_EQ(m_frame.Resource(), nullptr);
  EXPECT_EQ(m_frame.Pane().Resource(), nullptr);
  EXPECT_EQ(m_frame.Header().Caption(), L"");
  EXPECT_EQ(frames_test::LastView(tovemo::InfoViewKind::kCategory)->LastResourceId(), -1);
  // LastResourceId also gives -1 when an object was put but its id could not be read, so this
  // second check is what proves that no category was passed.
  EXPECT_TRUE(frames_test::LastView(tovemo::InfoViewKind::kCategory)->LastPutWasNone());
}

TEST_F(CategoryFrameTest, AnUnboundPageIsGivenNoCategoryNotAnEmptyOne) {
  // Shown before anything is bound, the page says no category is selected.
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kCategory);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(m_frame.Pane().Active());
  // Without at least one put, the next check would say nothing about what the page was told.
  ASSERT_GE(view->resourcePuts, 1);
  EXPECT_TRUE(view->LastPutWasNone());
  m_frame.SetResource(m_repository.Category());
  EXPECT_FALSE(view->LastPutWasNone());
  m_frame.SetResource(nullptr);
  EXPECT_TRUE(view->LastPutWasNone());
}

TEST_F(CategoryFrameTest, ThePageIsLoadedAgainWhenAnAlbumIsMadeOrRemovedInTheCategory) {
  m_frame.SetResource(m_repository.Category());
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kCategory);
  ASSERT_NE(view, nullptr);
  uint32 albums = 0;
  ASSERT_EQ(m_repository.Category()->GetAlbumCount(&albums), KEL_OK);
  ASSERT_EQ(albums, 1u);

  int puts = view->resourcePuts;
  testsupport::TempFolder folder;
  kelcore::InterfacePtr<repos::IAlbum> made = m_repository.CreateAlbum(folder.Path(), "Autumn");
  ASSERT_TRUE(made);
  Deliver();
  // Only an increase is required, because making an album may reach the pane as more than one
  // change.
  EXPECT_GT(view->resourcePuts, puts);
  int64 id = -1;
  m_repository.Category()->GetId(&id);
  EXPECT_EQ(view->LastResourceId(), id);
  // What the page reads through the wrapper is the new count.
  ASSERT_EQ(m_frame.Pane().Resource()->GetAlbumCount(&albums), KEL_OK);
  EXPECT_EQ(albums, 2u);

  // A pane whose tab is not current only marks itself, and catches up when shown.
  SendMessageW(m_frame.Pane().Handle(), tovemo::WM_DEACTIVATEVIEW, 0, 0);
  // The baseline is taken after deactivation, so whatever that message itself causes is not
  // counted.
  puts = view->resourcePuts;
  ASSERT_EQ(made->Delete(nullptr), KEL_OK);
  Deliver();
  EXPECT_EQ(view->resourcePuts, puts);
  EXPECT_TRUE(m_frame.Pane().Dirty());
  SendMessageW(m_frame.Pane().Handle(), tovemo::WM_ACTIVATEVIEW, 0, 0);
  // However many changes arrived while the pane was hidden, showing it costs one load, which also
  // clears the dirty mark.
  EXPECT_EQ(view->resourcePuts, puts + 1);
  EXPECT_FALSE(m_frame.Pane().Dirty());
}

TEST_F(CategoryFrameTest, WithTheProgramInactiveTheCategoryOperationIsOwnedByTheTopLevelWindow) {
  m_frame.SetResource(m_repository.Category());
  SetActiveWindow(nullptr);  // as when another program has the focus
  // Checks the premise: were a window of this thread still active, it could be chosen as owner and
  // the fallback would go untested.
  ASSERT_EQ(GetActiveWindow(), nullptr);
  SendMessageW(m_frame.Header().Handle(), WM_COMMAND, MAKEWPARAM(ID_CATEGORY_UPDATE, BN_CLICKED),
               reinterpret_cast<LPARAM>(m_frame.Toolbar()));
  EXPECT_EQ(m_operations.owners, std::vector<HWND>({m_parent}));
}

TEST_F(CategoryFrameTest, TheToolbarCommandRunsTheCategoryOperationOnceAndNothingUnbound) {
  HWND toolbar = m_frame.Toolbar();
  // The same WM_COMMAND a click on the button sends to the toolbar's parent. It goes to the
  // header, which has to pass it on for the frame to act.
  SendMessageW(m_frame.Header().Handle(), WM_COMMAND, MAKEWPARAM(ID_CATEGORY_UPDATE, BN_CLICKED),
               reinterpret_cast<LPARAM>(toolbar));
  EXPECT_TRUE(m_operations.results.empty());  // no category bound
  m_frame.SetResource(m_repository.Category());
  SendMessageW(m_frame.Header().Handle(), WM_COMMAND, MAKEWPARAM(ID_CATEGORY_UPDATE, BN_CLICKED),
               reinterpret_cast<LPARAM>(toolbar));
  // One run of the category operation (its view task) against the repository.
  EXPECT_EQ(m_operations.results, std::vector<qvresult>({KEL_OK}));
}

TEST_F(CategoryFrameTest, TheViewsAlbumActionOpensAnAlbumOnlyForAValidId) {
  frames_test::FakeViewRecord* view = frames_test::LastView(tovemo::InfoViewKind::kCategory);
  ASSERT_NE(view, nullptr);
  struct Case {
    long action;
    VARIANT argument;
  };
  auto text = [](const wchar_t* value) {
    VARIANT v;
    v.vt = VT_BSTR;
    // The string belongs to the variant and is freed by VariantClear in the loop below.
    v.bstrVal = SysAllocString(value);
    return v;
  };
  VARIANT number;
  number.vt = VT_I4;
  number.lVal = 17;
  VARIANT none;
  VariantInit(&none);
  // With action 502, the text "42" and the integer 17 each open an album. "-3", "abc", the empty
  // text and an empty variant are refused, and "43" is ignored because its action is 501. So seven
  // events leave 42 and 17, in that order.
  Case cases[] = {{502, text(L"42")}, {502, text(L"-3")}, {502, text(L"abc")}, {502, text(L"")},
                  {502, none},        {501, text(L"43")}, {502, number}};
  for (Case& c : cases) {
    // Refused arguments and other actions still answer S_OK: the sink ignores them without
    // reporting an error to the view.
    EXPECT_EQ(view->FireAction(c.action, c.argument), S_OK);
    VariantClear(&c.argument);
  }
  EXPECT_EQ(m_app.opened, std::vector<int64_t>({42, 17}));
}

TEST_F(CategoryFrameTest, WithoutARunnerTheCommandRunsTheOperationUnderTheProgressDialog) {
  // The pane has its view already; without the host's services the
  // command has no runner.
  frames_test::Host().SetFrameServices(nullptr);
  m_frame.SetResource(m_repository.Category());
  // A new picture in the album's folder: the category's view task finds it.
  EXPECT_TRUE(testsupport::WriteBmp(m_repository.PictureFolder() + L"\\new.bmp", 20, 20, RGB(1, 2, 3)));
  // The file is on disk but nothing has scanned the folder yet, so the count is still the two
  // seeded pictures.
  uint32 before = 0;
  m_repository.Album()->GetPictureCount(repos::kPicturesAll, &before);
  EXPECT_EQ(before, 2u);
  // SendMessage returns only when the command has been handled, dialog included, so the new count
  // can be read straight away without pumping.
  SendMessageW(m_frame.Header().Handle(), WM_COMMAND, MAKEWPARAM(ID_CATEGORY_UPDATE, BN_CLICKED),
               reinterpret_cast<LPARAM>(m_frame.Toolbar()));
  // The modal dialog has closed: the operation finished.
  uint32 after = 0;
  m_repository.Album()->GetPictureCount(repos::kPicturesAll, &after);
  EXPECT_EQ(after, 3u);
}
