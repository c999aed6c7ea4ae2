// RepositoryView in a real host window: its page loaded from a resource,
// page functions called by name, window.external from script, the events,
// the image URLs with their checks, and the page's repaint after a change.
#include <gtest/gtest.h>

#include <winkit/doc_host_ui_handler.h>

#include "own_windows.h"
#include "ui/exports.h"
#include "view_test_support.h"

namespace {

// Ids that the event sink records for the view's two events tested here.
constexpr DISPID kAction = 0x1F6;
constexpr DISPID kContextMenu = 0x1F7;

// A view with its page loaded, the test's external dispatch (with `first`
// and `second`) and a repository.
class LoadedView : public ::testing::Test {
 protected:
  // The external dispatch, repository and host are in place before the URL, because setting the
  // URL runs the page's script and that script calls `first` while loading. The event sink is
  // advised last, so the tests start with an empty list of events.
  void SetUp() override {
    ASSERT_EQ(hosted.attached, S_OK);
    external.names = {L"first", L"second"};
    ASSERT_EQ(hosted.view->put_ExternalDispatch(&external), S_OK);
    ASSERT_EQ(hosted.view->put_Repository(&repository), S_OK);
    BSTR host = SysAllocString(L"127.0.0.1:4321");
    ASSERT_EQ(hosted.view->put_RepositoryHost(host), S_OK);
    SysFreeString(host);
    BSTR url = SysAllocString(PageUrl(100).c_str());
    ASSERT_EQ(hosted.view->put_URL(url), S_OK);
    SysFreeString(url);
    ASSERT_EQ(hosted.Advise(&events, &cookie), S_OK);
  }

  // The caller owns the returned reference and must release it. The result is null if the view
  // does not offer the interface.
  winkit::IDocHostUIHandlerDispatch* Handler() {
    winkit::IDocHostUIHandlerDispatch* handler = nullptr;
    hosted.view->QueryInterface(winkit::IID_IDocHostUIHandlerDispatch, reinterpret_cast<void**>(&handler));
    return handler;
  }

  // Takes the way a browser control takes to find window.external: from the view to its UI
  // handler, then GetExternal. The references used on the way are released; the one returned is
  // the caller's. If a step gives nothing, the result is null.
  IRepositoryViewUI* ExternalObject() {
    winkit::IDocHostUIHandlerDispatch* handler = Handler();
    IDispatch* object = nullptr;
    if (handler) {
      handler->GetExternal(&object);
      handler->Release();
    }
    IRepositoryViewUI* ui = nullptr;
    if (object) {
      object->QueryInterface(IID_IRepositoryViewUI, reinterpret_cast<void**>(&ui));
      object->Release();
    }
    return ui;
  }

  TestDispatch external;
  TestDispatch events;
  FakeRepository repository;
  DWORD cookie = 0;
  // Last, so it goes first: the view calls the objects above until it is torn down.
  HostedView hosted;
};

TEST_F(LoadedView, PageFunctionsAreCalledByNameWithTheirArguments) {
  // Script's plus shows that argument order and types survive: the number 2 and the string x join
  // to 2x, while two numbers add up to 42. Numbers turned into strings would give 402.
  EXPECT_EQ(PageText(hosted.view, L"func_sum", {Int(2), Bstr(L"x")}), L"2x");
  EXPECT_EQ(PageText(hosted.view, L"func_sum", {Int(40), Int(2)}), L"42");
  VARIANT text = Bstr(L"album");
  EXPECT_EQ(hosted.view->Load(text), S_OK);
  VariantClear(&text);
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_EQ(hosted.view->Load(empty), S_OK);
  // The page lists what each Load passed to it: the string first, then an empty VARIANT, which
  // script sees as undefined.
  EXPECT_EQ(PageText(hosted.view, L"func_loaded"), L"album,undefined");
  // A function the page does not define: the lookup's failure.
  EXPECT_EQ(PageText(hosted.view, L"func_absent"), L"<0x80020006>");
  // A page function that throws fails the call; nothing is shown.
  EXPECT_LT(CallPage(hosted.view, L"func_throw", {}, nullptr), 0);
  EXPECT_EQ(testwindows::FindOwnDialog(), nullptr);
}

TEST_F(LoadedView, ThePageReachesItsExternalObjectWithNumbersAndStrings) {
  // The parts are separated by bars: the repository host, a type name, an album cover URL and a
  // picture URL with its size. The %24 in the paths is an encoded dollar sign.
  EXPECT_EQ(PageText(hosted.view, L"func_external"),
            L"127.0.0.1:4321|object|http://127.0.0.1:4321/%24local/a/42/c4|"
            L"http://127.0.0.1:4321/%24local/p/7/c1/100x80|");
  // `first` is the external dispatch's: once at load, once from func_external.
  ASSERT_EQ(external.calls.size(), 2u);
  EXPECT_EQ(external.calls[0].id, 1);
  EXPECT_EQ(external.calls[0].args, std::vector<std::wstring>{L"1"});
  EXPECT_EQ(external.calls[1].args, std::vector<std::wstring>{L"3"});
  // notifyAction fires Action with the number and the page's values by reference.
  ASSERT_EQ(PageText(hosted.view, L"func_act"), L"undefined");
  ASSERT_EQ(events.calls.size(), 1u);
  EXPECT_EQ(events.calls[0].id, kAction);
  // The & marks a value that came by reference, in line with the VT_BYREF types checked next: the
  // string text and the number 7 from the page.
  EXPECT_EQ(events.calls[0].args, (std::vector<std::wstring>{L"201", L"&text", L"&7"}));
  EXPECT_EQ(events.calls[0].types, (std::vector<VARTYPE>{VT_I4, VT_BYREF | VT_VARIANT, VT_BYREF | VT_VARIANT}));
  EXPECT_EQ(PageText(hosted.view, L"func_bad_id"), L"refused");
}

TEST_F(LoadedView, TheSameUrlLoadsOnceAndAnotherReplacesThePage) {
  BSTR same = SysAllocString(PageUrl(100).c_str());
  EXPECT_EQ(hosted.view->put_URL(same), S_OK);
  SysFreeString(same);
  // Still the single call made during SetUp, so the page's script did not run a second time.
  EXPECT_EQ(external.calls.size(), 1u);
  BSTR other = SysAllocString(PageUrl(101).c_str());
  EXPECT_EQ(hosted.view->put_URL(other), S_OK);
  EXPECT_EQ(PageText(hosted.view, L"func_which"), L"other");
  ASSERT_EQ(external.calls.size(), 2u);
  // Page 101 calls `first` with 2 while loading, where page 100 passes 1; this shows which page's
  // script ran.
  EXPECT_EQ(external.calls[1].args, std::vector<std::wstring>{L"2"});
  BSTR url = nullptr;
  ASSERT_EQ(hosted.view->get_URL(&url), S_OK);
  // VarBstrCmp reports equality as VARCMP_EQ, which is 1 and not S_OK, so the usual check for S_OK
  // would be wrong here.
  EXPECT_EQ(VarBstrCmp(url, other, LOCALE_USER_DEFAULT, 0), static_cast<HRESULT>(VARCMP_EQ));
  SysFreeString(url);
  SysFreeString(other);
  EXPECT_EQ(hosted.view->put_URL(nullptr), E_INVALIDARG);
  EXPECT_EQ(hosted.view->put_RepositoryHost(nullptr), E_INVALIDARG);
  BSTR missing = SysAllocString(PageUrl(999).c_str());
  // The DLL is there but the resource is not; the failure comes back from put_URL itself and not
  // later through an event.
  EXPECT_EQ(hosted.view->put_URL(missing), INET_E_RESOURCE_NOT_FOUND);
  SysFreeString(missing);
}

TEST_F(LoadedView, ImageUrlsAreBuiltOnlyFromDecimalIdsAndKnownKinds) {
  IRepositoryViewUI* ui = ExternalObject();
  ASSERT_NE(ui, nullptr);
  // A null path marks a case that must fail and hand back no URL.
  struct Case {
    bool album;
    VARIANT id;
    long kind;
    HRESULT result;
    const wchar_t* path;
  };
  // Album kinds run from 0 to 3 and picture kinds from 0 to 5, so 4, 6 and negative values lie
  // just outside. Album kind 3 gives c4, as the path counts from one. Ids must be strings of
  // digits no larger than 9223372036854775807, the largest signed 64-bit number; one more is
  // refused, and so are a sign, a space, an empty string and a number VARIANT. The smallest long
  // is written as a subtraction because 2147483648 itself does not fit in a long.
  const Case cases[] = {
      {true, Bstr(L"42"), 3, S_OK, L"/%24local/a/42/c4"},
      {true, Bstr(L"42"), 0, S_OK, L"/%24local/a/42/c1"},
      {true, Int(42), 3, DISP_E_TYPEMISMATCH, nullptr},
      {true, Bstr(L"42"), 4, E_INVALIDARG, nullptr},
      {true, Bstr(L"42"), -1, E_INVALIDARG, nullptr},
      {false, Bstr(L"7"), 5, S_OK, L"/%24local/p/7/o"},
      {false, Bstr(L"9223372036854775807"), 2, S_OK, L"/%24local/p/9223372036854775807/b1"},
      {false, Bstr(L"7"), 6, E_INVALIDARG, nullptr},
      {false, Bstr(L"7"), -2147483647 - 1, E_INVALIDARG, nullptr},
      {false, Bstr(L"../1"), 0, E_INVALIDARG, nullptr},
      {false, Bstr(L"1\r\nHost: x"), 0, E_INVALIDARG, nullptr},
      {false, Bstr(L"-1"), 0, E_INVALIDARG, nullptr},
      {false, Bstr(L""), 0, E_INVALIDARG, nullptr},
      {false, Bstr(L" 7"), 0, E_INVALIDARG, nullptr},
      {false, Bstr(L"9223372036854775808"), 0, E_INVALIDARG, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.id) + L" kind " + std::to_wstring(c.kind));
    // Starts as a pointer that is not null, so a failing call passes only if it clears the result
    // itself.
    BSTR url = reinterpret_cast<BSTR>(1);
    HRESULT hr = c.album ? ui->getAlbumCoverUrl(c.id, static_cast<AlbumCoverTypeEnum>(c.kind), &url)
                         : ui->getPictureImageUrl(c.id, static_cast<PictureImageTypeEnum>(c.kind), &url);
    EXPECT_EQ(hr, c.result);
    if (c.path) {
      EXPECT_EQ(std::wstring(url ? url : L""), std::wstring(L"http://127.0.0.1:4321") + c.path);
    } else {
      EXPECT_EQ(url, nullptr);
    }
    SysFreeString(url);
    // The cases are const, so a copy of the VARIANT is cleared. The copy shares the string with
    // the case, whose id must not be used after this.
    VARIANT id = c.id;
    VariantClear(&id);
  }
  VARIANT id = Bstr(L"12");
  BSTR url = nullptr;
  // Width comes before height in both the arguments and the path: 64 and 48 end in 64x48. The
  // uneven sizes here and below would show the two being swapped.
  EXPECT_EQ(ui->getCustomAlbumCoverUrl(id, 64, 48, &url), S_OK);
  EXPECT_STREQ(url, L"http://127.0.0.1:4321/%24local/a/12/cc/64x48");
  SysFreeString(url);
  EXPECT_EQ(ui->getCustomPictureImageUrl2(id, 4096, 1, &url), S_OK);
  EXPECT_STREQ(url, L"http://127.0.0.1:4321/%24local/p/12/c2/4096x1");
  SysFreeString(url);
  EXPECT_EQ(ui->getSmallThumbnailPictureImageUrl(id, &url), S_OK);
  EXPECT_STREQ(url, L"http://127.0.0.1:4321/%24local/p/12/b2");
  SysFreeString(url);
  // This method takes no kind and gives c4, the same path part as getAlbumCoverUrl with kind 3.
  EXPECT_EQ(ui->getTinyAlbumCoverUrl(id, &url), S_OK);
  EXPECT_STREQ(url, L"http://127.0.0.1:4321/%24local/a/12/c4");
  SysFreeString(url);
  EXPECT_EQ(ui->getLargeAlbumCoverUrl(id, nullptr), E_POINTER);
  VariantClear(&id);
  ui->Release();
}

TEST_F(LoadedView, AClickOnALinkReachesTheExternalObject) {
  HWND page = hosted.PageWindow();
  ASSERT_NE(page, nullptr);
  // Mouse messages carry client coordinates, so the point goes into them without conversion. Both
  // button messages are sent because a click consists of press and release.
  POINT link = hosted.CentreOf(L"go");
  SendMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(link.x, link.y));
  SendMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(link.x, link.y));
  ASSERT_EQ(events.calls.size(), 1u);
  EXPECT_EQ(events.calls[0].id, kAction);
  EXPECT_EQ(events.calls[0].args, (std::vector<std::wstring>{L"202", L"&clicked", L"&3"}));
}

TEST_F(LoadedView, AChangeOfTheDomIsRepaintedOnScreen) {
  // The test compares colours on the screen, so the frame is brought to the front where other
  // windows do not cover it.
  SetForegroundWindow(hosted.frame);
  UpdateWindow(hosted.PageWindow());
  testsupport::PumpUntil([] { return false; }, 300);
  POINT status = hosted.CentreOf(L"status");
  status.y += 10;
  EXPECT_EQ(hosted.ScreenPixel(status), RGB(0xD0, 0xD8, 0xE0));
  hosted.Capture(L"view_before");
  ASSERT_EQ(PageText(hosted.view, L"func_mark"), L"undefined");
  // The test neither invalidates nor updates the window after func_mark, so the new colour can
  // only come from the page asking for its own repaint. Pumping messages lets that paint happen,
  // with a limit of 2000.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return hosted.ScreenPixel(status) == RGB(0x2E, 0x8B, 0x57); }, 2000));
  hosted.Capture(L"view_after");
}

TEST_F(LoadedView, ThePageCannotCreateObjectsOfTheMachine) {
  // The page reports its attempts in one string separated by commas, so a change in any part fails
  // the comparison.
  EXPECT_EQ(PageText(hosted.view, L"func_probe"), L"undefined,undefined,refused");
}

TEST_F(LoadedView, HostileNamesShowAsText) {
  // Three ways for a name to break out: an element with an error handler, a closing tag followed
  // by a script, and an entity mixed with tags.
  const wchar_t* names[] = {L"<img src=x onerror=\"window.external.notifyAction(666)\">",
                            L"</div><script>window.external.notifyAction(667)</script>",
                            L"a & b &amp; <b>c</b>"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PageText(hosted.view, L"func_show", {Bstr(name)}), L"undefined");
    EXPECT_EQ(PageText(hosted.view, L"func_check", {Bstr(name)}), L"1:3:true:true:1:0:1");
    // The text read back must equal the raw name. In the third name &amp; has to stay five
    // characters; had the name been parsed as markup, it would read back as a single & and the b
    // tags would be gone. The global eval is called by name like the page's own functions.
    EXPECT_EQ(PageText(hosted.view, L"eval", {Bstr(L"document.getElementById('name').innerText")}), name);
  }
  UpdateWindow(hosted.PageWindow());
  // Gives a late error handler time to run before the events are searched for an action.
  testsupport::PumpUntil([] { return false; }, 200);
  for (const TestDispatch::Call& call : events.calls) EXPECT_NE(call.id, kAction);
}

TEST_F(LoadedView, ContextMenusOfThePage) {
  HWND page = hosted.PageWindow();
  POINT image = hosted.CentreOf(L"image");
  // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages, so the point is
  // converted first. The event is expected to pass the same screen position on.
  ClientToScreen(page, &image);
  SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(image.x, image.y));
  ASSERT_EQ(events.calls.size(), 1u);
  EXPECT_EQ(events.calls[0].id, kContextMenu);
  EXPECT_EQ(events.calls[0].args[0], std::to_wstring(image.x));
  EXPECT_EQ(events.calls[0].args[1], std::to_wstring(image.y));
  EXPECT_EQ(events.calls[0].types[2], VT_DISPATCH);
  // The element is the page's image.
  IDispatch* document = nullptr;
  ASSERT_EQ(hosted.view->get_Document(&document), S_OK);
  ASSERT_NE(document, nullptr);
  document->Release();

  // The text field shows its own menu: no event.
  winkit::IDocHostUIHandlerDispatch* handler = Handler();
  ASSERT_NE(handler, nullptr);
  // Starts as a failure so that the S_FALSE below must have been written by the call. The return
  // value only says that the call worked; the decision is in answer, where S_FALSE leaves the menu
  // to the page and S_OK says the host has dealt with it.
  HRESULT answer = E_FAIL;
  EXPECT_EQ(handler->ShowContextMenu(winkit::kContextMenuControl, 10, 10, nullptr, nullptr, &answer), S_OK);
  EXPECT_EQ(answer, S_FALSE);
  EXPECT_EQ(handler->ShowContextMenu(winkit::kContextMenuVerticalScroll, 10, 10, nullptr, nullptr, &answer), S_OK);
  EXPECT_EQ(answer, S_FALSE);
  EXPECT_EQ(events.calls.size(), 1u);
  // Without an element the one at the point stands in, else the document.
  POINT status = hosted.CentreOf(L"status");
  ClientToScreen(page, &status);
  EXPECT_EQ(handler->ShowContextMenu(winkit::kContextMenuDefault, status.x, status.y, nullptr, nullptr, &answer), S_OK);
  EXPECT_EQ(answer, S_OK);
  ASSERT_EQ(events.calls.size(), 2u);
  EXPECT_EQ(events.calls[1].types[2], VT_DISPATCH);
  // Starts at 7 so that the zero expected below must have been written by GetHostInfo.
  DWORD flags = 0, doubleClick = 7;
  EXPECT_EQ(handler->GetHostInfo(&flags, &doubleClick), S_OK);
  EXPECT_EQ(flags, 0x40005u);
  EXPECT_EQ(doubleClick, 0u);
  handler->Release();
}

TEST_F(LoadedView, F5SynchronisesAndCtrlF5DoesNothing) {
  IOleInPlaceActiveObject* active = nullptr;
  ASSERT_EQ(hosted.view->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)), S_OK);
  MSG f5 = {hosted.PageWindow(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  // S_OK means the view has used the key itself, so a container would not dispatch it any further.
  // The action event arrives before the call returns.
  EXPECT_EQ(active->TranslateAccelerator(&f5), S_OK);
  ASSERT_EQ(events.calls.size(), 1u);
  EXPECT_EQ(events.calls[0].args[0], L"21");
  // Changes the key table of this thread: the high bit, 0x80, marks a key as held down. This makes
  // Ctrl count as pressed without any real input.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(active->TranslateAccelerator(&f5), S_FALSE);
  // Ctrl is let go again, otherwise the Tab and letter keys below would be seen as Ctrl
  // combinations.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(events.calls.size(), 1u);
  // Tab goes to the page, which moves its focus through its links and fields.
  MSG tab = {hosted.PageWindow(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_EQ(active->TranslateAccelerator(&tab), S_OK);
  EXPECT_EQ(PageText(hosted.view, L"eval", {Bstr(L"document.activeElement.id")}), L"go");
  // A second Tab goes on from the link to the text field, so the focus moves one element at a
  // time.
  EXPECT_EQ(active->TranslateAccelerator(&tab), S_OK);
  EXPECT_EQ(PageText(hosted.view, L"eval", {Bstr(L"document.activeElement.id")}), L"field");
  MSG other = {hosted.PageWindow(), WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  // S_FALSE leaves an ordinary letter to the container, which then dispatches it to the page as
  // normal typing.
  EXPECT_EQ(active->TranslateAccelerator(&other), S_FALSE);
  active->Release();
}

TEST_F(LoadedView, RepositoryChangesReachThePageUntilItStopsFollowing) {
  EXPECT_TRUE(repository.HasSinks());
  // The view is connected to the repository, but the page has set no callback yet, so this change
  // must not appear in the list read below.
  repository.FireChange(L"ignored");
  ASSERT_EQ(PageText(hosted.view, L"func_follow"), L"undefined");
  repository.FireChange(L"one");
  repository.FireChange(L"two");
  EXPECT_EQ(PageText(hosted.view, L"func_changes"), L"one,two");
  ASSERT_EQ(PageText(hosted.view, L"func_unfollow"), L"undefined");
  repository.FireChange(L"three");
  EXPECT_EQ(PageText(hosted.view, L"func_changes"), L"one,two");
  IRepositoryViewUI* ui = ExternalObject();
  ASSERT_NE(ui, nullptr);
  VARIANT number = Int(5);
  // A number cannot be called, so it is refused. The check after it shows that the refused value
  // was not stored either.
  EXPECT_EQ(ui->put_onRepositoryChange(number), DISP_E_TYPEMISMATCH);
  VARIANT callback;
  ASSERT_EQ(ui->get_onRepositoryChange(&callback), S_OK);
  // With no callback set, the property reads as a null object and not as an empty VARIANT.
  EXPECT_EQ(callback.vt, VT_DISPATCH);
  EXPECT_EQ(callback.pdispVal, nullptr);
  ui->Release();
  // Another repository: the view follows it instead.
  FakeRepository second;
  ASSERT_EQ(hosted.view->put_Repository(&second), S_OK);
  EXPECT_FALSE(repository.HasSinks());
  EXPECT_TRUE(second.HasSinks());
  // The second repository is a local object and is destroyed before the fixture's view, so the
  // view has to let go of it here.
  ASSERT_EQ(hosted.view->put_Repository(nullptr), S_OK);
  EXPECT_FALSE(second.HasSinks());
}

// Carries the view to the thread and the results back. The view is borrowed without a reference of
// its own, and the results start as E_FAIL so that a thread that did nothing cannot pass for a
// refused call.
struct CrossThreadWork {
  IRepositoryView* view;
  HRESULT url = E_FAIL;
  HRESULT load = E_FAIL;
};

// The plain interface pointer is used without COM marshalling, so both calls enter the view on
// this thread. After a refusal url is still null, which SysFreeString accepts.
DWORD WINAPI CallFromOtherThread(void* data) {
  CrossThreadWork* w = static_cast<CrossThreadWork*>(data);
  BSTR url = nullptr;
  w->url = w->view->get_URL(&url);
  SysFreeString(url);
  VARIANT empty;
  VariantInit(&empty);
  w->load = w->view->Load(empty);
  return 0;
}

TEST_F(LoadedView, CallsFromAnotherThreadAreRefused) {
  CrossThreadWork work{hosted.view};
  HANDLE thread = CreateThread(nullptr, 0, &CallFromOtherThread, &work, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // This thread pumps no messages while it waits, so the refusal must be given on the calling
  // thread; a call handed over to this thread would run into the limit of ten seconds. The results
  // are read only after the other thread has ended.
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(work.url, RPC_E_WRONG_THREAD);
  EXPECT_EQ(work.load, RPC_E_WRONG_THREAD);
  // The page's list of loads is empty, so the refused Load did not get through to the script.
  EXPECT_EQ(PageText(hosted.view, L"func_loaded"), L"");
}

TEST_F(LoadedView, TheWindowTakesTheConnectionsWithIt) {
  // Fetched while the window still exists, so that the test holds the page's external object
  // beyond the life of the control's window.
  IRepositoryViewUI* ui = ExternalObject();
  ASSERT_NE(ui, nullptr);
  DestroyWindow(hosted.host);
  // The handle is no longer valid after DestroyWindow, so it is cleared in the helper that owns
  // it.
  hosted.host = nullptr;
  EXPECT_FALSE(repository.HasSinks());
  // Only the sink's own first reference is left, which shows that the view has released the one it
  // took when advised.
  EXPECT_EQ(events.refCount, 1u);
  // A page call that comes late reaches no control.
  VARIANT none;
  VariantInit(&none);
  EXPECT_EQ(ui->notifyAction(5, &none, &none), S_FALSE);
  ui->Release();
  // Starts as a pointer that is not null, so the getter has to clear it. Having no script is a
  // success with a null result, not an error.
  IDispatch* script = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(hosted.view->get_Script(&script), S_OK);
  EXPECT_EQ(script, nullptr);
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_EQ(hosted.view->Load(empty), S_FALSE);
  BSTR url = nullptr;
  // The URL is a stored property and can still be read when the page has gone.
  EXPECT_EQ(hosted.view->get_URL(&url), S_OK);
  EXPECT_NE(url, nullptr);
  SysFreeString(url);
}

// The view is created but never put into a host window. Setters and getters must work in this
// state, while Load answers S_FALSE because there is no page to call.
TEST(RepositoryView, BeforeActivationPropertiesAreKeptAndNothingLoads) {
  IRepositoryView* view = nullptr;
  ASSERT_EQ(UICreateRepositoryView(&view), S_OK);
  BSTR url = SysAllocString(PageUrl(100).c_str());
  EXPECT_EQ(view->put_URL(url), S_OK);
  SysFreeString(url);
  IDispatch* script = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(view->get_Script(&script), S_OK);
  EXPECT_EQ(script, nullptr);
  IDispatch* document = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(view->get_Document(&document), S_OK);
  EXPECT_EQ(document, nullptr);
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_EQ(view->Load(empty), S_FALSE);
  EXPECT_EQ(view->get_URL(nullptr), E_POINTER);
  IOleObject* object = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  DWORD status = 0;
  EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 131473u);
  SIZEL extent = {0, 0};
  EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  // OLE gives extents in hundredths of a millimetre, so 5080 is 50.8 mm or two inches, which is
  // 192 pixels at 96 dpi.
  EXPECT_EQ(extent.cx, 5080);
  EXPECT_EQ(extent.cy, 5080);
  object->Release();
  IProvideClassInfo2* info = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
  GUID source = GUID_NULL;
  // Containers use this id to find out which event interface to connect to, so it must be the one
  // the view really fires.
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_TRUE(IsEqualGUID(source, DIID__IRepositoryViewEvents));
  info->Release();
  // The object and class info interfaces were released above, so the creator's reference must be
  // the last one.
  EXPECT_EQ(view->Release(), 0u);
}

TEST(RepositoryView, AggregatedItAnswersThroughItsOuterObject) {
  // Plays the controlling object of a COM aggregate: it answers for IUnknown itself and passes
  // other requests to the inner object. It lives on the stack, so Release only counts and does not
  // delete. Until inner is filled in, other interfaces are refused.
  class Outer : public IUnknown {
   public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (IsEqualIID(iid, IID_IUnknown)) {
        *out = this;
        AddRef();
        return S_OK;
      }
      return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override { return --count; }
    IUnknown* inner = nullptr;
    ULONG count = 1;
  } outer;
  typedef HRESULT(STDAPICALLTYPE * GetClassObject)(REFCLSID, REFIID, void**);
  // GetModuleHandleW finds ui.dll only if it is already loaded, and adds no reference to it.
  GetClassObject get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ui.dll"), "DllGetClassObject")));
  ASSERT_NE(get, nullptr);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get(CLSID_RepositoryView, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // When an outer object is given, COM allows only IUnknown to be asked for. What comes back is
  // the inner object's own IUnknown, which keeps a separate count and does not forward to the
  // outer one.
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  factory->Release();
  IOleObject* object = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  ULONG before = outer.count;
  // The interface belongs to the inner object, yet its AddRef must raise the outer count by one,
  // as the two have to look like a single object to clients.
  object->AddRef();
  EXPECT_EQ(outer.count, before + 1);
  object->Release();
  IUnknown* through = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&through)), S_OK);
  // COM identity: asking any interface of the aggregate for IUnknown must lead to the same
  // pointer, the outer one.
  EXPECT_EQ(through, static_cast<IUnknown*>(&outer));
  through->Release();
  object->Release();
  // Released last, after the interfaces obtained through the outer object. This count is the inner
  // object's own, so zero means that the view itself is gone.
  EXPECT_EQ(outer.inner->Release(), 0u);
}

}  // namespace
