// The program's view makers with the real view frames: ui's information
// views hosted with skinpak's pages over a real repository, the pager, the
// palette, the operations under the progress dialog and the cover dialog,
// and the thumbnail tab; all published by the wiring as the application
// host's frame services and withdrawn again.
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "album_info_pane.h"
#include "album_view_frame.h"
#include "application.h"
#include "application_services.h"
#include "category_view_frame.h"
#include "frames_test_support.h"
#include "hosted_view.h"
#include "one_call_operations.h"
#include "own_windows.h"
#include "progress_dialog.h"
#include "picture_info_pane.h"
#include "repository_fixture.h"
#include "skinpak/frames_ids.h"
#include "kelaux/path.h"
#include "thumbnail_tab_view.h"
#include "ui.h"
#include "ui/exports.h"
#include "ui_palette.h"
#include "view_services.h"
#include "view_wiring.h"
#include "winkit/ax_host.h"
#include "winkit/com_ptr.h"

using testsupport::PumpPending;

namespace {

// The folder of the test program, with its closing backslash: C:\out\tests.exe gives C:\out\. A
// path without a backslash gives an empty string, since npos + 1 is 0.
std::wstring BinFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Takes over the BSTR and frees it, so the caller must not use it again. Null gives an empty
// string, and SysStringLen keeps characters after an embedded null.
std::wstring Take(BSTR text) {
  std::wstring result = text ? std::wstring(text, SysStringLen(text)) : L"";
  SysFreeString(text);
  return result;
}

// The name in a ui resource wrapper (IResourceDispatch's name).
template <class D>
std::wstring NameIn(D* dispatch) {
  // The two markers keep a missing object apart from one that has no resource interface, which a
  // failed comparison then prints.
  if (!dispatch) return L"<none>";
  IResourceDispatch* resource = nullptr;
  if (FAILED(dispatch->QueryInterface(IID_IResourceDispatch, reinterpret_cast<void**>(&resource)))) return L"<?>";
  BSTR name = nullptr;
  resource->get_name(&name);
  resource->Release();
  return Take(name);
}

// UTF-16 never needs more units than UTF-8 has bytes, so the first size is enough and the text is
// cut to the real length afterwards. A two-byte "é" starts with 2 units and ends with 1. Empty or
// failing input gives an empty string.
std::wstring Wide(const std::string& utf8) {
  std::wstring text(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0],
                                    static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// COM promises equal pointers for one object only when both are asked for IUnknown. Other
// interface pointers of the same object may differ. Null equals only null.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  IUnknown* ia = nullptr;
  IUnknown* ib = nullptr;
  a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ia));
  b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ib));
  const bool same = ia && ia == ib;
  if (ia) ia->Release();
  if (ib) ib->Release();
  return same;
}

bool HasPage(UINT id) {
  // GetModuleHandleW does not load the DLL. If it is not in the process yet, the null handle makes
  // FindResourceW search the test program instead.
  return FindResourceW(GetModuleHandleW(L"skinpak.dll"), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(23)) != nullptr;
}

// A screenshot for a person to look at, when TOVEMO_SCREENSHOTS names a folder.
void Screenshot(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  // The call returns 0 when the variable is not set, and then no picture is written.
  if (!GetEnvironmentVariableW(L"TOVEMO_SCREENSHOTS", folder, MAX_PATH)) return;
  frames_test::SaveScreenshot(std::wstring(folder) + L"\\" + name);
}

// Runs `step` every 20 ms from this thread's timer (inside modal loops
// too) until it answers true; after `ms` it ends every dialog of the
// thread so nothing hangs.
class Ticker {
 public:
  // A timer without a window gets its id from the system, and any message loop on this thread runs
  // its callback, a dialog's modal loop included. No tick can come before the entry in All() is
  // made, because nothing pumps messages in between.
  Ticker(std::function<bool()> step, DWORD ms)
      : m_step(std::move(step)), m_deadline(GetTickCount() + ms), m_timer(SetTimer(nullptr, 0, 20, &OnTick)) {
    All()[m_timer] = this;
  }
  // KillTimer does not remove a tick that is already queued. With the entry erased, such a tick
  // finds no ticker and is dropped.
  ~Ticker() {
    KillTimer(nullptr, m_timer);
    All().erase(m_timer);
  }
  bool Done() const { return m_done; }

 private:
  // The timer callback has no parameter for user data, so the timer's id is the way back to the
  // object.
  static std::map<UINT_PTR, Ticker*>& All() {
    static std::map<UINT_PTR, Ticker*> all;
    return all;
  }
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = All().find(id);
    if (found == All().end() || found->second->m_done) return;
    Ticker* ticker = found->second;
    // The signed difference stays right when the tick count wraps to 0. With a deadline of 0x10
    // and a count of 0xFFFFFFF0 it is -32, so the time is not up yet.
    if (static_cast<LONG>(GetTickCount() - ticker->m_deadline) > 0) {
      // Past the deadline the step is no longer called. Each further tick ends the next dialog it
      // finds, so nested ones close one after another, and m_done stays false to show the timeout.
      if (HWND dialog = testwindows::FindOwnDialog()) EndDialog(dialog, -2);
      return;
    }
    ticker->m_done = ticker->m_step();
  }
  std::function<bool()> m_step;
  DWORD m_deadline;
  UINT_PTR m_timer;
  bool m_done = false;
};

// An operation that ends with a given code.
class EndingOperation final : public tovemo::OneCallOperation {
 public:
  explicit EndingOperation(qvresult code) : m_code(code) {}
  KEL_METHOD Run(IProgressMonitor*) override {
    ++runs;
    return m_code;
  }
  // Public, so that the test can check that the operation ran exactly once.
  int runs = 0;

 private:
  qvresult m_code;
};

// Builds the application as the views need it: palette, resource module, repository and its
// dispatch wrapper first, then the wiring that publishes the view makers.
class Wiring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_repository.Ready());
    m_palette.LoadFixedColours();
    m_palette.LoadSystemColoursAndFonts(nullptr);
    m_app.SetPalette(&m_palette);
    m_app.SetResourceModulePath(BinFolder() + L"skinpak.dll");
    m_app.SetRepository(m_repository.Repository());
    winkit::ComPtr<IRepositoryDispatch> dispatch;
    ASSERT_EQ(UICreateRepositoryDispatch(dispatch.Receive()), S_OK);
    // The dispatch object wraps the same repository that the application got directly, so the
    // pages and the frames work on the same data.
    ASSERT_EQ(dispatch->put_Handle(m_repository.Repository()), S_OK);
    m_app.SetRepositoryDispatch(dispatch.Get());
    m_app.SetLocalConnectionHost(SysAllocString(L"127.0.0.1:4711"));
    m_wiring.reset(new tovemo::ViewWiring(m_app.Services()));
    ASSERT_TRUE(m_wiring->Publish());
    m_parent = frames_test::TestParent(760, 420);
  }
  // The order matters: the windows go first, pumping lets outstanding messages run, and only then
  // is the count of live views meaningful. The wiring is released last, after the views it made.
  void TearDown() override {
    DestroyWindow(m_parent);
    PumpPending(50);
    EXPECT_EQ(m_wiring->LiveViews(), 0u) << "a hosted view outlived its window";
    m_wiring.reset();
  }
  RECT Client() const {
    RECT rect;
    GetClientRect(m_parent, &rect);
    return rect;
  }

  // Members are destroyed in reverse order. The application is declared after the repository and
  // the palette it was given, so it goes before them.
  frames_test::SeededRepository m_repository{4};
  tovemo::UiPalette m_palette;
  tovemo::Application m_app;
  std::unique_ptr<tovemo::ViewWiring> m_wiring;
  HWND m_parent = nullptr;
};

TEST_F(Wiring, PublishingMakesEachPieceTheProgramsAndWithdrawingTakesThemBack) {
  EXPECT_EQ(m_app.Services().FrameServices(), m_wiring.get());
  // Only one wiring at a time.
  tovemo::ViewWiring second(m_app.Services());
  // Publishing does not push out a wiring that is already in place. It fails, and the first one
  // stays.
  EXPECT_FALSE(second.Publish());
  EXPECT_EQ(m_app.Services().FrameServices(), m_wiring.get());

  m_wiring->Withdraw();
  EXPECT_EQ(m_app.Services().FrameServices(), nullptr);
  // The outputs start as values that are not null, so the checks below prove that a failed call
  // clears them and does not merely leave them alone.
  HWND host = reinterpret_cast<HWND>(1);
  IUnknown* view = reinterpret_cast<IUnknown*>(1);
  tovemo::HostedViewRequest request = {tovemo::InfoViewKind::kCategory, 10004, m_parent, 1};
  EXPECT_EQ(tovemo::MakeInfoView(m_app.Services(), request, &host, &view), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(view, nullptr);
  // Without a maker a pane cannot be made, so neither can its frame.
  tovemo::CategoryViewFrame frame(m_app.Services());
  RECT rect = Client();
  EXPECT_EQ(frame.Create(m_parent, &rect, nullptr, WS_CHILD | WS_VISIBLE), nullptr);

  // The second wiring may take over now.
  EXPECT_TRUE(second.Publish());
  EXPECT_EQ(m_app.Services().FrameServices(), &second);
  // The application outlives this local wiring, so it is withdrawn before it goes out of scope.
  second.Withdraw();
}

TEST_F(Wiring, TheCategoryFrameHostsUisCategoryViewWithTheApplicationsRepositoryAndPage) {
  tovemo::CategoryViewFrame frame(m_app.Services());
  RECT rect = Client();
  ASSERT_NE(frame.Create(m_parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS), nullptr);
  HWND host = frame.Pane().HostWindow();
  ASSERT_NE(host, nullptr);
  wchar_t className[64] = {};
  GetClassNameW(host, className, 64);
  EXPECT_STREQ(className, winkit::kAxHostClass);
  EXPECT_EQ(m_wiring->LiveViews(), 1u);

  ICategoryInfoView* view = nullptr;
  ASSERT_EQ(winkit::AxGetControl(host, IID_ICategoryInfoView, reinterpret_cast<void**>(&view)), S_OK);
  BSTR url = nullptr;
  ASSERT_EQ(view->get_URL(&url), S_OK);
  EXPECT_EQ(Take(url), L"res://" + BinFolder() + L"skinpak.dll/10004");
  IRepositoryDispatch* repository = nullptr;
  ASSERT_EQ(view->get_Repository(&repository), S_OK);
  // The view may hand back another interface pointer of the same object, so identity is compared
  // and not the plain pointers.
  EXPECT_TRUE(SameObject(repository, m_app.RepositoryDispatch()));
  if (repository) repository->Release();
  BSTR connection = nullptr;
  ASSERT_EQ(view->get_RepositoryHost(&connection), S_OK);
  EXPECT_EQ(Take(connection), L"127.0.0.1:4711");

  // The frame's category reaches the page through the pane (its tab is the
  // current one).
  ASSERT_TRUE(frame.SetResource(m_repository.Category()));
  PumpPending(300);
  ICategoryDispatch* shown = nullptr;
  ASSERT_EQ(view->get_category(&shown), S_OK);
  EXPECT_EQ(NameIn(shown), Wide(frames_test::NameOf(m_repository.Category())));
  if (shown) shown->Release();
  // The test's own reference is given back before the window is destroyed, as it could otherwise
  // keep the view alive beyond it.
  view->Release();
  UpdateWindow(m_parent);
  PumpPending(300);
  Screenshot(L"category_frame.bmp");

  DestroyWindow(frame.Handle());
  PumpPending(50);
  EXPECT_EQ(m_wiring->LiveViews(), 0u);
}

TEST_F(Wiring, TheAlbumPaneShowsTheAlbumAndThePagerSwitchesItsPageOnce) {
  tovemo::AlbumInfoPane pane(m_app.Services());
  RECT rect = Client();
  ASSERT_NE(pane.Create(m_parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), nullptr);
  // This pane stands alone, with no frame to make it the current tab, so the test sends the
  // activation itself before it sets the album.
  SendMessageW(pane.Handle(), tovemo::WM_ACTIVATEVIEW, 0, 0);
  ASSERT_TRUE(pane.SetResource(m_repository.Album()));
  PumpPending(300);
  HWND host = pane.HostWindow();
  IAlbumInfoView* view = nullptr;
  ASSERT_EQ(winkit::AxGetControl(host, IID_IAlbumInfoView, reinterpret_cast<void**>(&view)), S_OK);
  IAlbumDispatch* shown = nullptr;
  ASSERT_EQ(view->get_album(&shown), S_OK);
  EXPECT_EQ(NameIn(shown), L"Summer");
  if (shown) shown->Release();
  UpdateWindow(m_parent);
  PumpPending(300);
  Screenshot(L"album_pane.bmp");

  const std::wstring base = L"res://" + BinFolder() + L"skinpak.dll/";
  // Asks the view each time, so a switch is checked by what is really shown and not only by the
  // return value.
  auto urlNow = [&] {
    BSTR url = nullptr;
    view->get_URL(&url);
    return Take(url);
  };
  EXPECT_EQ(urlNow(), base + L"10003");
  // The result is 1 when the page is already shown and 0 when it was switched. The sequence 10003,
  // 10004, 10004 therefore gives 1, 0, 1.
  EXPECT_EQ(tovemo::ShowInfoViewPage(m_app.Services(), host, 10003), 1) << "the page shown already";
  EXPECT_EQ(tovemo::ShowInfoViewPage(m_app.Services(), host, 10004), 0);
  EXPECT_EQ(urlNow(), base + L"10004");
  EXPECT_EQ(tovemo::ShowInfoViewPage(m_app.Services(), host, 10004), 1);
  // A window that is not a hosted view of the program.
  EXPECT_EQ(tovemo::ShowInfoViewPage(m_app.Services(), m_parent, 10003), E_INVALIDARG);
  view->Release();
  DestroyWindow(pane.Handle());
  PumpPending(50);
}

TEST_F(Wiring, TheAlbumFrameTakesTheThumbnailViewAndThePicturePaneSwitchesPages) {
  if (!HasPage(tovemo::kPictureInfoPage) || !HasPage(tovemo::kPictureLargePage)) {
    GTEST_SKIP() << "skinpak.dll has no picture pages (10005, 10006) yet: the picture pane cannot be made";
  }
  tovemo::AlbumViewFrame frame(m_app.Services());
  RECT rect = Client();
  ASSERT_NE(frame.Create(m_parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS), nullptr);
  ASSERT_NE(frame.ThumbnailWindow(), nullptr);
  // The cast checks the concrete type, so a different thumbnail view put in by the maker would be
  // noticed.
  EXPECT_NE(dynamic_cast<tovemo::ThumbnailTabView*>(frame.Thumbnails()), nullptr);
  ASSERT_TRUE(frame.SetResource(m_repository.Album()));
  PumpPending(300);

  tovemo::PictureInfoPane& pane = frame.PicturePane();
  HWND host = pane.HostWindow();
  IPictureInfoView* view = nullptr;
  ASSERT_EQ(winkit::AxGetControl(host, IID_IPictureInfoView, reinterpret_cast<void**>(&view)), S_OK);
  auto urlNow = [&] {
    BSTR url = nullptr;
    view->get_URL(&url);
    return Take(url);
  };
  const std::wstring base = L"res://" + BinFolder() + L"skinpak.dll/";
  EXPECT_EQ(urlNow(), base + L"10005");
  // The command is sent and not posted, so the page has changed by the time the URL is read on the
  // next line.
  SendMessageW(pane.Handle(), WM_COMMAND, ID_INFO_PAGE_2, 0);
  EXPECT_EQ(urlNow(), base + L"10006");
  SendMessageW(pane.Handle(), WM_COMMAND, ID_INFO_PAGE_1, 0);
  EXPECT_EQ(urlNow(), base + L"10005");
  view->Release();
  frame.SelectTab(pane.Handle());
  UpdateWindow(m_parent);
  PumpPending(300);
  Screenshot(L"album_frame.bmp");
  // The window goes before its object (the thumbnail view stops its loaders).
  DestroyWindow(frame.Handle());
  PumpPending(50);
}

TEST_F(Wiring, OperationsRunUnderTheProgressDialogAndOnlyFailuresAreReported) {
  struct Case {
    qvresult code;
    bool reported;
  };
  // Success and cancelling by the user both end silently. Only the real failure code may bring up
  // a message.
  const Case cases[] = {{KEL_OK, false}, {static_cast<qvresult>(0x80040005), true}, {KEL_E_CANCELLED, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    kelcore::InterfacePtr<EndingOperation> operation(new EndingOperation(c.code));
    // Declared before the ticker, because the ticker's step writes to it for as long as the timer
    // lives.
    std::wstring reported;
    Ticker ticker(
        [&] {
          HWND dialog = testwindows::FindOwnDialog();
          if (!dialog) return false;
          // A dialog with a progress bar is the progress dialog itself. The step leaves it alone
          // and waits for a message dialog, which has no such control.
          if (GetDlgItem(dialog, tovemo::ProgressDialog::kBarId)) return false;
          wchar_t text[256] = {};
          GetWindowTextW(GetDlgItem(dialog, 0xFFFF), text, 256);
          reported = text;
          // Posted, so that the step returns and the ticker is marked as done before the dialog
          // starts to close.
          PostMessageW(dialog, WM_COMMAND, IDOK, 0);
          return true;
        },
        10000);
    m_app.Services().FrameServices()->RunRepositoryOperation(operation.Get(), m_parent);
    // Gives the ticker, which fires every 20 ms, a few more ticks to catch a message that appears
    // only after the call has returned.
    PumpPending(100);
    EXPECT_EQ(operation->runs, 1);
    EXPECT_EQ(!reported.empty(), c.reported) << frames_test::Utf8(reported);
  }
}

TEST_F(Wiring, TheCoverCommandRunsTheCoverPictureDialogForTheAlbum) {
  bool shown = false;
  HWND owner = nullptr;
  Ticker ticker(
      [&] {
        HWND dialog = testwindows::FindOwnDialog();
        if (!dialog) return false;
        shown = true;
        // The owner must be read while the dialog exists, as the call below returns only after it
        // has closed.
        owner = GetWindow(dialog, GW_OWNER);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
      10000);
  m_app.Services().FrameServices()->RunCoverPictureDialog(m_repository.Album(), m_parent);
  EXPECT_TRUE(shown);
  EXPECT_EQ(owner, m_parent);
  // Shows that the step cancelled the dialog, and that it was not ended by the ticker's deadline.
  EXPECT_TRUE(ticker.Done());
  // Without an album nothing opens.
  shown = false;
  m_app.Services().FrameServices()->RunCoverPictureDialog(nullptr, m_parent);
  EXPECT_FALSE(shown);
}

}  // namespace

namespace {

// The application is the one implementation behind the host the windows
// and dialogs get: what it holds now, emptied at shutdown.
TEST_F(Wiring, TheHostGivesTheApplicationsPiecesAsItGetsThemAndNoneAfterShutdown) {
  tovemo::ApplicationServices& services = m_app.Services();
  EXPECT_EQ(services.Repository(), m_repository.Repository());
  EXPECT_EQ(&services.Palette(), &m_palette);
  EXPECT_EQ(&services.AccountSettings(), &m_app.GetSettings());
  // The services object is its own view environment. The cast gives the address of that base,
  // which is what Views returns.
  EXPECT_EQ(services.Views(), static_cast<tovemo::ViewEnvironment*>(&services));
  EXPECT_EQ(services.OwnVersion(), tovemo::Application::kVersion);
  EXPECT_EQ(Take(services.ResourceUrl(10004)), L"res://" + BinFolder() + L"skinpak.dll/10004");

  HWND window = frames_test::TestParent(100, 100);
  m_app.SetApplicationWindow(window);
  EXPECT_EQ(services.ApplicationWindow(), window);
  EXPECT_EQ(services.Node(), nullptr);

  // The repository and the window still exist at this point. Shutdown only has to make the
  // application forget them, so that a late caller gets null and not an old pointer.
  m_app.Shutdown();
  EXPECT_EQ(services.ApplicationWindow(), nullptr);
  EXPECT_EQ(services.Node(), nullptr);
  EXPECT_EQ(services.Repository(), nullptr);
  EXPECT_EQ(m_app.RepositoryDispatch(), nullptr);
  // The test made this window, so the test destroys it, after the application has let go of it.
  DestroyWindow(window);
}

// Before the application has a palette (or after it withdrew it) the
// windows paint with one of the host's own, filled from the system once.
TEST(ApplicationHost, WithoutTheApplicationsPaletteTheWindowsGetOneOfTheHostsOwn) {
  tovemo::Application app;
  // Kept as a reference, so the checks can tell whether later calls return this very object and
  // not an equal copy.
  tovemo::UiPalette& own = app.Services().Palette();
  EXPECT_EQ(&app.Services().Palette(), &own) << "made once and kept";
  // A second palette, loaded the same way, gives the expected values, so the test holds under any
  // system colours and fonts.
  tovemo::UiPalette system;
  system.LoadFixedColours();
  system.LoadSystemColoursAndFonts(nullptr);
  for (int colour : {1, 34, 36, 37}) EXPECT_EQ(own.Colour(colour), system.Colour(colour)) << colour;
  EXPECT_EQ(own.Metrics(0).tmHeight, system.Metrics(0).tmHeight);

  tovemo::UiPalette published;
  // A palette from the application takes precedence at once. It is not filled here, because only
  // its address is compared.
  app.SetPalette(&published);
  EXPECT_EQ(&app.Services().Palette(), &published);
  // Null withdraws the palette before the local object goes away. The host then returns the same
  // own palette as before, so a reference taken earlier remains good.
  app.SetPalette(nullptr);
  EXPECT_EQ(&app.Services().Palette(), &own);
}

}  // namespace
