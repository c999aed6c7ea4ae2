// The navigator page of the resource module in the navigator view, over a
// repository the page reads by name: its tree, selection by the view and
// by keyboard, expanding, renaming in place, and names that are markup.
#include <gtest/gtest.h>

#include <winkit/ax_host.h>
#include <winkit/event_sink.h>

#include "ui/exports.h"
#include "view_test_support.h"

namespace {

// The ids under which the sink records the view's events; Count compares them with the id of each
// call.
constexpr DISPID kAction = 0x1F6;
constexpr DISPID kSelChange = 0x1F8;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring SkinpakPage(int id) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.rfind(L'\\'));
  return L"res://" + folder + L"\\skinpak.dll/" + std::to_wstring(id);
}

class NavigatorPage : public ::testing::Test {
 protected:
  // The data is complete before the view sees it, and the repository is set before the URL and
  // Load, so the page finds its categories when it starts. A failed ASSERT here skips the test
  // body, but TearDown still runs.
  void SetUp() override {
    main.SetText(L"id", L"0");
    main.SetText(L"name", L"All pictures");
    holiday.SetText(L"id", L"5");
    holiday.SetText(L"name", L"Holiday");
    // The tree is category 0 with album 5, category 3 with albums 7 and 8, and category 4, which
    // is given no albums list at all.
    main.SetList(L"albums", {&holiday});
    family.SetText(L"id", L"3");
    family.SetText(L"name", L"Family");
    hostile.SetText(L"id", L"7");
    hostile.SetText(L"name", L"<img src=x onerror=\"window.external.notifyAction(666)\">");
    summer.SetText(L"id", L"8");
    summer.SetText(L"name", L"Summer & sea");
    family.SetList(L"albums", {&hostile, &summer});
    empty.SetText(L"id", L"4");
    empty.SetText(L"name", L"Empty");
    repositoryScript.SetList(L"categories", {&main, &family, &empty});
    repository.script = &repositoryScript;

    WNDCLASSW wc = {};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NavigatorPageFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(0, L"NavigatorPageFrame", L"Navigator", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30,
                            260, 240, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    host = CreateWindowExW(0, winkit::kAxHostClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 260,
                           240, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_EQ(UICreateRepositoryNavigatorView(&view), S_OK);
    ASSERT_EQ(winkit::AxAttachControl(view, host), S_OK);
    // The event interface is set on the sink before it is advised, because a connection point asks
    // the sink for that interface. Advising before the load means that events raised by loading
    // are counted too.
    sink.events = DIID__IRepositoryNavigatorViewEvents;
    ASSERT_EQ(winkit::AdviseSink(view, DIID__IRepositoryNavigatorViewEvents, &sink, &cookie), S_OK);
    ASSERT_EQ(view->put_Repository(&repository), S_OK);
    BSTR url = SysAllocString(SkinpakPage(10001).c_str());
    ASSERT_EQ(view->put_URL(url), S_OK);
    SysFreeString(url);
    ASSERT_EQ(view->Load(), S_OK);
  }
  // Either pointer can be null after a SetUp that stopped early. The window goes first so that the
  // host lets go of the control; only then can the fixture's reference be the last one.
  void TearDown() override {
    if (frame) DestroyWindow(frame);
    if (view) {
      EXPECT_EQ(view->Release(), 0u);
    }
  }
  // The windows are nested as host, control, page. They are looked up afresh on each call, and the
  // result is null while the control has no window.
  HWND PageWindow() const {
    HWND control = FindWindowExW(host, nullptr, L"TovemoRepositoryViewWindow", nullptr);
    return control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
  }
  // Follows the path of a container's message loop: the control is offered the key as an
  // accelerator first, and the page window gets it only if the answer is not S_OK. SendMessageW
  // returns after the key has been handled, so the tests can check the selection at once.
  void Key(UINT key) {
    IOleInPlaceActiveObject* active = nullptr;
    ASSERT_EQ(view->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)), S_OK);
    MSG message = {PageWindow(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    // What the page does not take as an accelerator is dispatched.
    if (active->TranslateAccelerator(&message) != S_OK) SendMessageW(PageWindow(), WM_KEYDOWN, key, 0);
    SendMessageW(PageWindow(), WM_KEYUP, key, 0);
    active->Release();
  }
  // Gives type:category:album. In the tests 0 is no selection, 1 a category and 2 an album, so
  // 2:-1:8 is album 8. The ids start at 0 here, so a -1 must have been written by the view.
  std::wstring Selection() {
    RepositorySelectionTypeEnum type = _RepositorySelection_None;
    LONGLONG category = 0, album = 0;
    view->get_SelectionType(&type);
    view->get_CurrentCategoryId(&category);
    view->get_CurrentAlbumId(&album);
    return std::to_wstring(type) + L":" + std::to_wstring(category) + L":" + std::to_wstring(album);
  }
  size_t Count(DISPID id) {
    size_t n = 0;
    for (const TestDispatch::Call& call : sink.calls) n += call.id == id;
    return n;
  }
  // Starts at -1, which is none of the expected values, so a getter that writes nothing is
  // noticed.
  LONG ExpandStatus() {
    LONG status = -1;
    view->get_ExpandStatus(&status);
    return status;
  }
  // The call has to succeed for an id the tree lacks as well; the answer is then false.
  bool Expanded(LONGLONG id) {
    VARIANT_BOOL open = VARIANT_FALSE;
    EXPECT_EQ(view->IsCategoryExpanded(id, &open), S_OK);
    return open == VARIANT_TRUE;
  }

  // The view is released in TearDown, before these fields are destroyed, so the objects it reads
  // outlive it.
  PropertyDispatch main, holiday, family, hostile, summer, empty, repositoryScript;
  FakeRepository repository;
  TestDispatch sink;
  DWORD cookie = 0;
  HWND frame = nullptr;
  HWND host = nullptr;
  IRepositoryNavigatorView* view = nullptr;
};

TEST_F(NavigatorPage, TheViewSelectsWhatTheTreeHolds) {
  EXPECT_EQ(Selection(), L"0:-1:-1");
  EXPECT_EQ(view->SelectAlbum(8), S_OK);
  // The category stays at -1 although album 8 lies in category 3: only the selected item itself is
  // reported.
  EXPECT_EQ(Selection(), L"2:-1:8");
  EXPECT_EQ(view->SelectCategory(0), S_OK);
  EXPECT_EQ(Selection(), L"1:0:-1");
  // One event for each of the two selections, and none from loading the page.
  EXPECT_EQ(Count(kSelChange), 2u);
  // An id the tree does not hold changes nothing.
  EXPECT_EQ(view->SelectAlbum(99), S_OK);
  EXPECT_EQ(Selection(), L"1:0:-1");
  EXPECT_EQ(Count(kSelChange), 2u);
}

TEST_F(NavigatorPage, TheKeyboardMovesTheSelectionThroughTheTree) {
  // Rows: All pictures, Holiday, Family, <hostile>, Summer & sea, Empty.
  ASSERT_EQ(view->SelectCategory(0), S_OK);
  // Six steps down from category 0. The last value is repeated because Down on the last row stays
  // there and does not wrap round to the first.
  const wchar_t* expected[] = {L"2:-1:5", L"1:3:-1", L"2:-1:7", L"2:-1:8", L"1:4:-1", L"1:4:-1"};
  for (const wchar_t* step : expected) {
    Key(VK_DOWN);
    EXPECT_EQ(Selection(), step);
  }
  Key(VK_HOME);
  EXPECT_EQ(Selection(), L"1:0:-1");
  // Left on an open category closes it; Down then skips its album.
  Key(VK_LEFT);
  EXPECT_FALSE(Expanded(0));
  Key(VK_DOWN);
  EXPECT_EQ(Selection(), L"1:3:-1");
  // Category 3 is already open, so Right must neither close it nor move the selection; otherwise
  // the next Down would not arrive at album 7.
  Key(VK_RIGHT);
  Key(VK_DOWN);
  EXPECT_EQ(Selection(), L"2:-1:7");
  // Left on an album goes to its category.
  Key(VK_LEFT);
  EXPECT_EQ(Selection(), L"1:3:-1");
}

TEST_F(NavigatorPage, ExpandingIsReportedAsTheExpandStatus) {
  EXPECT_EQ(ExpandStatus(), 2);  // all open: they can be collapsed
  EXPECT_TRUE(Expanded(3));
  EXPECT_EQ(view->ExpandAllCategories(VARIANT_FALSE), S_OK);
  // All categories are closed now. Opening only category 3 afterwards gives 3, the status for a
  // mixture of open and closed.
  EXPECT_EQ(ExpandStatus(), 1);
  EXPECT_FALSE(Expanded(3));
  EXPECT_EQ(view->ExpandCategory(3, VARIANT_TRUE), S_OK);
  EXPECT_EQ(ExpandStatus(), 3);
  EXPECT_TRUE(Expanded(3));
  EXPECT_FALSE(Expanded(0));
  EXPECT_FALSE(Expanded(42));
  // Selecting an album of a closed category opens it.
  EXPECT_EQ(view->SelectAlbum(5), S_OK);
  EXPECT_TRUE(Expanded(0));
}

TEST_F(NavigatorPage, RenamingInPlaceWritesTheNameAndCommits) {
  ASSERT_EQ(view->SelectAlbum(5), S_OK);
  ASSERT_EQ(view->Rename(), S_OK);
  HWND field = nullptr;
  // The edit field is polled for as a child window of the page. The condition stores each lookup
  // in field, so after a timeout it is null and the assertion below stops the test before it is
  // used.
  testsupport::PumpUntil([&] { return (field = FindWindowExW(PageWindow(), nullptr, L"Edit", nullptr)) != nullptr; },
                         2000);
  ASSERT_NE(field, nullptr);
  SetWindowTextW(field, L"Holiday 2026");
  Key(VK_RETURN);
  // The whole list is compared: one write of the name, then one commit, in that order and with
  // nothing else.
  EXPECT_EQ(holiday.puts, (std::vector<std::wstring>{L"name=Holiday 2026", L"commit"}));
  // Escape leaves the name as it was.
  ASSERT_EQ(view->Rename(), S_OK);
  testsupport::PumpUntil([&] { return (field = FindWindowExW(PageWindow(), nullptr, L"Edit", nullptr)) != nullptr; }, 2000);
  if (field) SetWindowTextW(field, L"Thrown away");
  Key(VK_ESCAPE);
  // Still the two entries of the first rename, so Escape neither wrote nor committed.
  EXPECT_EQ(holiday.puts.size(), 2u);
}

TEST_F(NavigatorPage, NamesThatAreMarkupShowAsText) {
  UpdateWindow(PageWindow());
  // Waits the full time, as an error handler would run only after the image had failed to load.
  testsupport::PumpUntil([] { return false; }, 500);
  // Markup in a name would have made an image whose error handler calls out.
  EXPECT_EQ(Count(kAction), 0u);
  // The row with the markup name can still be selected by its id like the others.
  EXPECT_EQ(view->SelectAlbum(7), S_OK);
  EXPECT_EQ(Selection(), L"2:-1:7");
  // A pause for a look at the screen when asked for.
  if (GetEnvironmentVariableW(L"VIEW_PAUSE", nullptr, 0)) testsupport::PumpUntil([] { return false; }, 4000);
}

}  // namespace
