// The repository navigator window over a seeded repository of repos.dll,
// with ui's navigator view showing skinpak's page: the notifications it
// sends the application window, its context menus and access items, and
// the commands that change the access of a category and move an album.
// Menus and modal dialogs are driven from a thread timer, which their
// modal loops dispatch.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <ocidl.h>

#include <functional>
#include <string>
#include <vector>

#include "access_method_items.h"
#include "frames_test_support.h"
#include "modal_driver.h"
#include "own_windows.h"
#include "repository_fixture.h"
#include "repository_navigator_window.h"
#include "repos/constants.h"
#include "skinpak/dialogs_ids.h"
#include "skinpak/navigator_ids.h"
#include "ui_palette.h"
#include "view_host.h"
#include "winkit/popup_menu.h"
#include "winkit/window_module.h"

namespace {

using testsupport::ItemText;
using testsupport::ModalDriver;
using testsupport::PostClick;
using testsupport::PumpPending;
using testsupport::PumpUntil;

// What the application window was told.
struct Notification {
  // The fields are copied out of the message, because the record that lParam points to belongs to
  // the sender and is only good while the message is being handled.
  WPARAM wParam;
  HWND from;
  UINT_PTR id;
  UINT code;
  int64_t categoryId;  // kNavigatorNewAlbum only
};
// It is global because a window procedure gets no pointer to the test. The fixture clears it
// before the navigator exists and again after the windows are gone; a test that counts the effect
// of one event clears it first.
std::vector<Notification> g_notifications;

// Records each WM_NOTIFY and answers 0; other messages get the default handling. It runs inside
// the sender's call, so a notification that was sent is in the list by the time the call that
// caused it returns.
LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    Notification n = {wParam, header->hwndFrom, header->idFrom, header->code, 0};
    // Only this code comes with the longer record. Reading categoryId behind a plain NMHDR would
    // run past its end, so for the other codes the field keeps its 0.
    if (header->code == tovemo::kNavigatorNewAlbum) {
      n.categoryId = reinterpret_cast<const tovemo::NavigatorNewAlbumNotify*>(lParam)->categoryId;
    }
    g_notifications.push_back(n);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The window is never shown; it only has to receive messages. The class stays registered after the
// first test, so later registrations fail and their result is ignored: CreateWindowExW finds the
// class by name either way.
HWND MakeApplicationWindow() {
  WNDCLASSW info = {};
  info.lpfnWndProc = ApplicationProc;
  info.hInstance = GetModuleHandleW(nullptr);
  info.lpszClassName = L"NavigatorTestApplication";
  RegisterClassW(&info);
  return CreateWindowExW(0, L"NavigatorTestApplication", L"application", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// The shown popup menu of this thread, or null.
HMENU ShownPopupMenu() {
  HWND popup = testwindows::FindOwnPopupMenu();
  if (!popup) return nullptr;
  // MN_GETHMENU asks the popup's window for the menu it displays. The handle belongs to the code
  // that tracks the menu, so it must not be kept after the menu closes.
  return reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
}

// A shown dialog of this thread with the caption, or null.
HWND FindDialog(const wchar_t* caption) { return testwindows::FindOwnDialog(caption); }

// The text keeps its ampersand and any ellipsis. It is empty when the menu has no such command.
std::wstring MenuText(HMENU menu, UINT command) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, command, text, 256, MF_BYCOMMAND);
  return text;
}

// Which of the access items is checked (0 for none).
UINT CheckedAccessItem(HMENU menu) {
  // The loop needs the access commands to have consecutive ids from public to private. One checked
  // item gives its id; a second one turns the result into 0xFFFF, which equals no expected id, so
  // a menu with two checks fails the comparison.
  UINT checked = 0;
  for (UINT command = ID_ACCESS_PUBLIC; command <= ID_ACCESS_PRIVATE; ++command) {
    if (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) checked = checked ? 0xFFFF : command;
  }
  return checked;
}

// Makes a component by its class id and asks for the interface named by I::kIID. The result is
// null when the component manager cannot be had or the creation fails, so callers test it before
// use.
template <class I>
kelcore::InterfacePtr<I> Create(const qvID& cid) {
  kelcore::InterfacePtr<qvIComponentManager> components;
  kelcore::InterfacePtr<I> object;
  if (KEL_FAILED(KEL_GetComponents(components.Receive()))) return object;
  if (KEL_FAILED(components->CreateInstance(cid, nullptr, I::kIID, object.ReceiveVoid()))) object.Reset();
  return object;
}

// A null resource gives -1, so two null resources would compare equal. Where ids are compared, at
// least one side should already be known to be non-null.
int64 IdOf(repos::IResource* resource) {
  int64 id = -1;
  if (resource) resource->GetId(&id);
  return id;
}

// The category's password, or its hint.
std::string SecretOf(repos::ICategory* category, bool hint) {
  qvStringContainer text;
  // The container has to be allocated before a getter fills it and freed on the way out. A failed
  // getter leaves the result empty, which looks the same as an empty password or hint.
  KEL_StringAlloc(&text, "", 0, 0);
  std::string out;
  qvresult rv = hint ? category->GetPasswordHint(&text) : category->GetPassword(&text);
  if (KEL_SUCCEEDED(rv)) {
    const char* data = nullptr;
    uint32 length = KEL_StringGetConstantData(&text, &data, nullptr);
    // The data pointer points into the container, so the characters are copied before
    // KEL_StringFree. The length is passed along, so the copy does not depend on a terminating
    // zero.
    out.assign(data ? data : "", length);
  }
  KEL_StringFree(&text);
  return out;
}

// The id passed to Create. The tests expect it back both as the wParam of a notification and as
// idFrom in its header.
constexpr UINT kNavigatorId = 77;
// The dispatch ids under which the tests call the window's sink: this one takes an action and two
// arguments, the next one takes four values.
constexpr DISPID kActionEvent = 0x1F6;
constexpr DISPID kContextMenuEvent = 0x1F7;
// If the page inserted this name as markup, the image would fail to load and its onerror handler
// would call notifyAction. Shown as text, it does nothing.
constexpr const char* kHostileName = "<img src=x onerror=\"window.external.notifyAction(203)\">";

// Gives each test a seeded repository, an application window and a loaded navigator inside a
// parent window. The order in SetUp matters: the host must know the repository and the application
// window before the navigator is created and its page loads.
class NavigatorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here skips the test body but not TearDown, which is why TearDown checks
    // the window handles before destroying them.
    ASSERT_TRUE(seed.Ready());
    hostile = seed.CreateAlbum(seed.PictureFolder(), kHostileName);
    ASSERT_TRUE(hostile);
    family = NewCategory("Family", repos::kAuthorizePrivate);
    ASSERT_TRUE(family);
    // Takes the changes caused by the seeding until none is left, so that they do not mix with
    // those a test causes.
    while (seed.Changes().Next(500)) {
    }
    frames_test::Host().SetRepository(seed.Repository());
    application = MakeApplicationWindow();
    frames_test::Host().SetApplicationWindow(application);
    // Cleared before the navigator is created, so whatever it sends while loading is kept and can
    // be checked by the test.
    g_notifications.clear();
    parent = frames_test::TestParent(280, 360);
    ASSERT_NE(parent, nullptr);
    RECT rect = {0, 0, 280, 360};
    ASSERT_NE(navigator.Create(parent, rect, kNavigatorId), nullptr);
    ASSERT_NE(navigator.View(), nullptr);
    ASSERT_EQ(navigator.View()->Load(), S_OK);
    PumpPending(300);
  }
  void TearDown() override {
    // Destroying the parent destroys the navigator's window with it, after which View must be null
    // although the navigator object still exists. The application window goes second, so a
    // notification sent during the destruction still has a receiver.
    if (parent) DestroyWindow(parent);
    EXPECT_EQ(navigator.View(), nullptr);
    if (application) DestroyWindow(application);
    // The host is shared by the tests, so it must not keep pointing at a destroyed window or at
    // the repository of this fixture, whose members are destroyed right after TearDown.
    frames_test::Host().SetApplicationWindow(nullptr);
    frames_test::Host().SetRepository(nullptr);
    g_notifications.clear();
  }

  // Fills an info object with the name and the access method and has the repository create the
  // category from it. Returns null if either object cannot be made; callers assert on the result.
  kelcore::InterfacePtr<repos::ICategory> NewCategory(const char* name, uint32 method) {
    kelcore::InterfacePtr<repos::ICategory> category;
    auto info = Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
    if (!info) return category;
    frames_test::Text text(name);
    info->SetName(text.Get());
    info->SetAuthorizeMethod(method);
    if (KEL_FAILED(seed.Repository()->CreateCategory(info.Get(), nullptr, category.Receive()))) category.Reset();
    return category;
  }

  // The window's own event sink, as the view fires its events.
  kelcore::InterfacePtr<IDispatch> Sink() {
    // Walks from the view to its event connection point and takes the first connection listed
    // there, which is the sink the navigator registered. Calling that sink directly exercises the
    // window's event handling without having to click in the page. Any failed step leaves the
    // result null.
    kelcore::InterfacePtr<IDispatch> sink;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(navigator.View()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
      return sink;
    }
    IConnectionPoint* point = nullptr;
    IEnumConnections* connections = nullptr;
    // The two calls can fail separately: a point may be found and its enumerator refused. Both
    // pointers therefore start as null and are released below only if they were set.
    if (SUCCEEDED(container->FindConnectionPoint(DIID__IRepositoryNavigatorViewEvents, &point)) &&
        SUCCEEDED(point->EnumConnections(&connections))) {
      CONNECTDATA data = {};
      ULONG fetched = 0;
      if (connections->Next(1, &data, &fetched) == S_OK && fetched == 1) {
        IDispatch* dispatch = nullptr;
        if (SUCCEEDED(data.pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
          // Adopt takes over the reference that QueryInterface just added, so there is no Release
          // for dispatch here.
          sink = kelcore::InterfacePtr<IDispatch>::Adopt(reinterpret_cast<IDispatch*>(dispatch));
        }
        // Next hands out pUnk with a reference of its own, which the caller has to release whether
        // or not it offers IDispatch.
        data.pUnk->Release();
      }
      connections->Release();
    }
    if (point) point->Release();
    container->Release();
    return sink;
  }

  // Fires Action(action, arg1, <empty>) as the view does: by-reference arguments.
  void FireAction(LONG action, VARIANT arg1) {
    // Takes over arg1 and clears it at the end, which frees a string inside it; callers must not
    // clear it again. The assertion on the sink leaves only this helper, not the calling test.
    kelcore::InterfacePtr<IDispatch> sink = Sink();
    ASSERT_TRUE(sink);
    VARIANT second;
    VariantInit(&second);
    VARIANT args[3];
    // DISPPARAMS holds the arguments last to first, so the action, the first parameter, sits in
    // args[2] and the empty one in args[0]. The by-reference arguments point to local variables,
    // which stay alive because Invoke returns before they go out of scope.
    args[2].vt = VT_I4;
    args[2].lVal = action;
    args[1].vt = VT_BYREF | VT_VARIANT;
    args[1].pvarVal = &arg1;
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &second;
    DISPPARAMS params = {args, nullptr, 3, 0};
    EXPECT_EQ(sink->Invoke(kActionEvent, IID_NULL, 0x400, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&arg1);
  }

  // Fires ContextMenu and reads the tracked popup menu with `read`.
  void ShowContextMenu(LONG type, LONGLONG id, const std::function<void(HMENU)>& read) {
    // Invoke does not return while the menu is being tracked, so the driver and its step have to
    // be set up first. The sink receives 60, 80, type and id in that order, stored in reverse as
    // DISPPARAMS requires.
    kelcore::InterfacePtr<IDispatch> sink = Sink();
    ASSERT_TRUE(sink);
    VARIANT args[4];
    args[3].vt = VT_I4;
    args[3].lVal = 60;
    args[2].vt = VT_I4;
    args[2].lVal = 80;
    args[1].vt = VT_I4;
    args[1].lVal = type;
    args[0].vt = VT_I8;
    args[0].llVal = id;
    DISPPARAMS params = {args, nullptr, 4, 0};
    bool seen = false;
    ModalDriver driver(8000);
    driver.Then([&] {
      HMENU menu = ShownPopupMenu();
      // Returning false means the menu is not up yet and the step is to be tried again.
      if (!menu) return false;
      // The menu has to be read before EndMenu, while its handle is still valid. Callers pass a
      // lambda that stores what it reads in their own variables, ready when this method returns.
      read(menu);
      seen = true;
      // Ends the tracking without choosing a command. Without this the Invoke below would keep
      // waiting.
      EndMenu();
      return true;
    });
    EXPECT_EQ(sink->Invoke(kContextMenuEvent, IID_NULL, 0x400, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_TRUE(seen) << "no popup menu was shown";
  }

  size_t Count(UINT code) const {
    size_t n = 0;
    // The comparison counts as 1 or 0, so the sum is the number of notifications with this code.
    for (const Notification& notification : g_notifications) n += notification.code == code;
    return n;
  }

  frames_test::SeededRepository seed{2};
  kelcore::InterfacePtr<repos::IAlbum> hostile;
  kelcore::InterfacePtr<repos::ICategory> family;
  HWND application = nullptr;
  HWND parent = nullptr;
  // Declared last and so destroyed first, before the category, the album and the seeded repository
  // it was showing.
  tovemo::RepositoryNavigatorWindow navigator{frames_test::Host()};
};

// Drives the page by keys alone and checks three things: a selection change reaches the
// application window, each notification carries the navigator's handle and id, and the lookups for
// album and category follow the selection.
TEST_F(NavigatorWindow, SelectingAnAlbumByKeyboardTellsTheApplicationWindow) {
  IRepositoryNavigatorView* view = navigator.View();
  HWND page = nullptr;
  // The page window lies two levels below the host window and may not exist yet, so the search is
  // repeated while messages are pumped.
  ASSERT_TRUE(PumpUntil([&] {
    HWND control = FindWindowExW(navigator.HostWindow(), nullptr, L"TovemoRepositoryViewWindow", nullptr);
    page = control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
    return page != nullptr;
  }));
  // The focus is given to the navigator itself, which has to pass it on to the host window or to
  // something inside it.
  SetFocus(navigator.Handle());
  EXPECT_EQ(GetFocus() == navigator.HostWindow() || IsChild(navigator.HostWindow(), GetFocus()), true);
  IOleInPlaceActiveObject* active = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)), S_OK);
  auto key = [&](UINT code) {
    MSG message = {page, WM_KEYDOWN, code, 0, 0, {0, 0}};
    // The key is first offered to the view, as a container's message loop would do. Only when the
    // view declines is it sent to the page, so that one press is not handled twice.
    if (active->TranslateAccelerator(&message) != S_OK) SendMessageW(page, WM_KEYDOWN, code, 0);
    SendMessageW(page, WM_KEYUP, code, 0);
    PumpPending(50);
  };
  key(VK_HOME);
  // Counted after VK_HOME, so that the later comparison sees only the changes made by the steps
  // down.
  size_t changes = Count(tovemo::kNavigatorSelChange);
  EXPECT_GE(changes, 1u);
  RepositorySelectionTypeEnum type = _RepositorySelection_None;
  // Goes down one row at a time until an album is selected. The limit of eight steps keeps a page
  // that never selects one from looping forever; the assertion after the loop then fails.
  for (int step = 0; step < 8 && type != _RepositorySelection_Album; ++step) {
    key(VK_DOWN);
    view->get_SelectionType(&type);
  }
  // Released before the assertion, which would leave the test at once and leak the reference.
  active->Release();
  ASSERT_EQ(type, _RepositorySelection_Album);
  EXPECT_GT(Count(tovemo::kNavigatorSelChange), changes);
  for (const Notification& n : g_notifications) {
    EXPECT_EQ(n.wParam, kNavigatorId);
    EXPECT_EQ(n.from, navigator.Handle());
    EXPECT_EQ(n.id, kNavigatorId);
  }
  // The window's lookups answer the page's selection.
  kelcore::InterfacePtr<repos::IAlbum> album = navigator.GetCurrentAlbum();
  ASSERT_TRUE(album);
  // Either album will do, because the test does not rely on the order in which the page lists
  // them.
  EXPECT_TRUE(IdOf(album.Get()) == IdOf(seed.Album()) || IdOf(album.Get()) == IdOf(hostile.Get()));
  // With an album selected there is no current category: the id is -1 and the pointer null, even
  // though the album lies in a category. Below, with a category selected, the album is null in the
  // same way.
  EXPECT_EQ(navigator.GetCurrentCategoryId(), -1);
  EXPECT_FALSE(navigator.GetCurrentCategory());
  // A category by the view: the lookups follow.
  ASSERT_EQ(view->SelectCategory(IdOf(family.Get())), S_OK);
  EXPECT_EQ(navigator.GetCurrentCategoryId(), IdOf(family.Get()));
  ASSERT_TRUE(navigator.GetCurrentCategory());
  EXPECT_EQ(IdOf(navigator.GetCurrentCategory().Get()), IdOf(family.Get()));
  EXPECT_FALSE(navigator.GetCurrentAlbum());
}

// Fires the page's actions at the sink and checks what the application window is told. The first
// argument of the new-album action counts as an id only when the whole of it is a number.
TEST_F(NavigatorWindow, ActionsBecomeNotificationsWithTheCategoryIdReadStrictly) {
  struct Case {
    LONG action;
    VARTYPE type;
    const wchar_t* text;
    LONGLONG number;
    UINT code;  // 0: nothing sent
    int64_t categoryId;
  };
  // The text 5 gives 5, but 12abc gives -1 and not 12. The number 1234567890123 needs more than 32
  // bits, so a conversion through a 32-bit type would be noticed. UIAction_Open has code 0 because
  // the window sends nothing for it.
  const Case cases[] = {
      {UIAction_NewAlbum, VT_BSTR, L"5", 0, tovemo::kNavigatorNewAlbum, 5},
      {UIAction_NewAlbum, VT_I8, nullptr, 1234567890123LL, tovemo::kNavigatorNewAlbum, 1234567890123LL},
      {UIAction_NewAlbum, VT_EMPTY, nullptr, 0, tovemo::kNavigatorNewAlbum, -1},
      {UIAction_NewAlbum, VT_BSTR, L"abc", 0, tovemo::kNavigatorNewAlbum, -1},
      {UIAction_NewAlbum, VT_BSTR, L"12abc", 0, tovemo::kNavigatorNewAlbum, -1},
      {UIAction_NewAlbum, VT_BSTR, L"", 0, tovemo::kNavigatorNewAlbum, -1},
      {UIAction_NewCategory, VT_EMPTY, nullptr, 0, tovemo::kNavigatorNewCategory, 0},
      {UIAction_DeleteItem, VT_EMPTY, nullptr, 0, tovemo::kNavigatorDelete, 0},
      {UIAction_Open, VT_EMPTY, nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << " " << (c.text ? c.text : L"-"));
    g_notifications.clear();
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = c.type;
    // FireAction clears the argument and with it frees this string.
    if (c.type == VT_BSTR) arg.bstrVal = SysAllocString(c.text);
    if (c.type == VT_I8) arg.llVal = c.number;
    FireAction(c.action, arg);
    if (!c.code) {
      EXPECT_TRUE(g_notifications.empty());
      continue;
    }
    // Exactly one notification is expected, so an action reported twice fails too.
    ASSERT_EQ(g_notifications.size(), 1u);
    EXPECT_EQ(g_notifications[0].code, c.code);
    EXPECT_EQ(g_notifications[0].from, navigator.Handle());
    EXPECT_EQ(g_notifications[0].wParam, kNavigatorId);
    if (c.code == tovemo::kNavigatorNewAlbum) {
      EXPECT_EQ(g_notifications[0].categoryId, c.categoryId);
    }
  }
  // Without an application window nothing is sent.
  frames_test::Host().SetApplicationWindow(nullptr);
  g_notifications.clear();
  VARIANT none;
  VariantInit(&none);
  FireAction(UIAction_NewCategory, none);
  EXPECT_TRUE(g_notifications.empty());
}

// Opens the context menu for the main category, an ordinary category, an album and no selection.
// The first item tells which menu was shown, the state of the delete item whether deleting is
// offered.
TEST_F(NavigatorWindow, TheMainCategoryCannotBeDeletedFromItsContextMenu) {
  kelcore::InterfacePtr<repos::ICategory> main;
  ASSERT_EQ(seed.Repository()->GetMainCategory(main.Receive()), KEL_OK);
  struct Case {
    LONG type;
    LONGLONG id;
    UINT firstItem;  // tells the menus apart
    bool deletable;
  };
  const Case cases[] = {
      {_RepositorySelection_Category, IdOf(main.Get()), ID_NAVIGATOR_NEW_ALBUM, false},
      {_RepositorySelection_Category, IdOf(seed.Category()), ID_NAVIGATOR_NEW_ALBUM, true},
      {_RepositorySelection_Album, IdOf(seed.Album()), ID_NAVIGATOR_MOVE_ALBUM, true},
  };
  // The main category has id 0, so 0 is a valid id and must not be taken for no category; that is
  // what -1 is for.
  EXPECT_EQ(IdOf(main.Get()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << ":" << c.id);
    // If the menu never appears, first stays 0 and matches none of the expected items, so the
    // starting values cannot pass for a result.
    UINT state = 0xFFFFFFFF, first = 0;
    ShowContextMenu(c.type, c.id, [&](HMENU menu) {
      state = GetMenuState(menu, ID_NAVIGATOR_DELETE, MF_BYCOMMAND);
      first = GetMenuItemID(menu, 0);
    });
    EXPECT_EQ(first, c.firstItem);
    // Compares grayed with not deletable. For the main category both sides are true; for the
    // others both are false.
    EXPECT_EQ((state & MF_GRAYED) != 0, !c.deletable);
  }
  // Nothing selected: the repository's own menu.
  UINT first = 0;
  ShowContextMenu(_RepositorySelection_None, -1, [&](HMENU menu) { first = GetMenuItemID(menu, 0); });
  EXPECT_EQ(first, static_cast<UINT>(ID_NAVIGATOR_NEW_CATEGORY));
}

// Changes the access method and password of one category and reads the menu after each change. The
// ellipsis on the password item tells the user that choosing it will ask for a password.
TEST_F(NavigatorWindow, TheCategoryMenuChecksTheAccessMethodAndMarksAPasswordStillToBeGiven) {
  repos::ICategory* category = seed.Category();
  struct Case {
    uint32 method;
    const char* password;
    UINT checked;
    const wchar_t* passwordItem;
  };
  const Case cases[] = {
      {repos::kAuthorizePublic, "", ID_ACCESS_PUBLIC, L"Pass&word..."},
      {repos::kAuthorizeRequest, "known", ID_ACCESS_REQUEST, L"Pass&word"},
      {repos::kAuthorizePrivate, "", ID_ACCESS_PRIVATE, L"Pass&word..."},
      {repos::kAuthorizePassword, "known", ID_ACCESS_PASSWORD, L"Pass&word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    frames_test::Text password(c.password);
    ASSERT_EQ(category->SetPassword(password.Get()), KEL_OK);
    ASSERT_EQ(category->SetAuthorizeMethod(c.method), KEL_OK);
    // Committed before the menu is opened, so the menu can be built from the stored category.
    ASSERT_EQ(category->Commit(), KEL_OK);
    UINT checked = 0;
    std::wstring text;
    ShowContextMenu(_RepositorySelection_Category, IdOf(category), [&](HMENU menu) {
      checked = CheckedAccessItem(menu);
      text = MenuText(menu, ID_ACCESS_PASSWORD);
    });
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(text, c.passwordItem);
  }
  // The access menu of the page's access action, at the cursor.
  SetCursorPos(100, 100);
  // The last case above left the category on password access, which is why the password item is
  // expected to be checked here.
  UINT checked = 0;
  bool seen = false;
  {
    ModalDriver driver(8000);
    driver.Then([&] {
      HMENU menu = ShownPopupMenu();
      if (!menu) return false;
      checked = CheckedAccessItem(menu);
      // The category's own menu starts with the new-album item, so the first item proves that this
      // is the access menu.
      seen = GetMenuItemID(menu, 0) == ID_ACCESS_PUBLIC;
      EndMenu();
      return true;
    });
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_BSTR;
    // The id travels as text in this action, so the window has to turn it back into a number to
    // find the category.
    id.bstrVal = SysAllocString(std::to_wstring(IdOf(category)).c_str());
    FireAction(UIAction_AuthorizeMethod, id);
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(checked, static_cast<UINT>(ID_ACCESS_PASSWORD));
}

TEST(AccessMethodItems, AnotherMethodChecksNoItem) {
  struct Case {
    uint32 method;
    bool hasPassword;
    UINT checked;
    bool ellipsis;
  };
  // The ellipsis appears only when there is no password and the method is not password access
  // already. Request without a password has it, password access without one does not. The methods
  // 0, 3 and kAuthorizeAny match no item, so none may stay checked.
  const Case cases[] = {
      {0, false, 0, true},
      {3, true, 0, false},
      {repos::kAuthorizeAny, false, 0, true},
      {repos::kAuthorizePassword, false, ID_ACCESS_PASSWORD, false},
      {repos::kAuthorizeRequest, false, ID_ACCESS_REQUEST, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_NAVIGATOR_ACCESS);
    ASSERT_TRUE(menu);
    // The loaded resource is a menu whose first submenu holds the items. The submenu belongs to it
    // and goes when the UniqueMenu does, so popup is used only within this scope.
    HMENU popup = GetSubMenu(menu.Get(), 0);
    // A check left from before goes too.
    CheckMenuRadioItem(popup, ID_ACCESS_PUBLIC, ID_ACCESS_PRIVATE, ID_ACCESS_PRIVATE, MF_BYCOMMAND);
    tovemo::MarkAccessMethodItems(popup, c.method, c.hasPassword);
    EXPECT_EQ(CheckedAccessItem(popup), c.checked);
    EXPECT_EQ(MenuText(popup, ID_ACCESS_PASSWORD), c.ellipsis ? L"Pass&word..." : L"Pass&word");
  }
  // A category that cannot be read grays the items.
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_NAVIGATOR_ACCESS);
  HMENU popup = GetSubMenu(menu.Get(), 0);
  tovemo::PrepareAccessMethodItems(popup, nullptr);
  for (UINT command = ID_ACCESS_PUBLIC; command <= ID_ACCESS_PRIVATE; ++command) {
    EXPECT_TRUE(GetMenuState(popup, command, MF_BYCOMMAND) & MF_GRAYED) << command;
  }
}

// Sends the password command to the window for categories with and without a stored password, then
// reads back the method, password and hint. They must change together or not at all.
TEST_F(NavigatorWindow, PasswordAccessAsksForThePasswordFirstAndChangesNothingUnlessGiven) {
  struct Case {
    const char* name;
    const char* storedPassword;
    bool expectDialog;
    int button;
    const wchar_t* typed;
    bool changed;
  };
  // Confirming an empty password counts as not giving one and leaves all three values alone. With
  // a password already stored there is no dialog: only the method changes, and the password and
  // hint stay.
  const Case cases[] = {
      {"confirmed", "", true, IDOK, L"s3cret", true},
      {"cancelled", "", true, IDCANCEL, L"s3cret", false},
      {"confirmed empty", "", true, IDOK, L"", false},
      {"password known", "kept", false, 0, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a category of its own, so nothing stored by an earlier case can influence it.
    kelcore::InterfacePtr<repos::ICategory> category = NewCategory(c.name, repos::kAuthorizePublic);
    ASSERT_TRUE(category);
    frames_test::Text stored(c.storedPassword), hint("old hint");
    ASSERT_EQ(category->SetPassword(stored.Get()), KEL_OK);
    ASSERT_EQ(category->SetPasswordHint(hint.Get()), KEL_OK);
    ASSERT_EQ(category->Commit(), KEL_OK);
    // The page lists the new category once the change has reached it.
    ASSERT_TRUE(PumpUntil([&] {
      return navigator.View()->SelectCategory(IdOf(category.Get())) == S_OK &&
             navigator.GetCurrentCategoryId() == IdOf(category.Get());
    }));

    // The dash is replaced once the dialog has been read. The later check for an empty password
    // field therefore cannot pass merely because nothing was read.
    std::wstring presetPassword = L"-", presetHint;
    bool dialogSeen = false;
    {
      ModalDriver driver(8000);
      driver.Then([&] {
        HWND dialog = FindDialog(L"Category Password");
        if (!dialog) return false;
        dialogSeen = true;
        // Both fields are read before they are overwritten, so these are the values the dialog
        // opened with.
        presetPassword = ItemText(dialog, IDC_PASSWORD);
        presetHint = ItemText(dialog, IDC_HINT);
        SetDlgItemTextW(dialog, IDC_PASSWORD, c.typed);
        SetDlgItemTextW(dialog, IDC_HINT, L"the cat");
        PostClick(dialog, c.button);
        return true;
      });
      // When the dialog opens, this call returns only after it has closed; the driver step runs in
      // the meantime. In the case without a dialog the step never finds one, and the call returns
      // by itself.
      SendMessageW(navigator.Handle(), WM_COMMAND, MAKEWPARAM(ID_ACCESS_PASSWORD, 0), 0);
    }
    EXPECT_EQ(dialogSeen, c.expectDialog);
    if (c.expectDialog) {
      EXPECT_EQ(presetPassword, L"");
      EXPECT_EQ(presetHint, L"old hint");
    }
    // What the repository holds now: Update drops what was not committed.
    kelcore::InterfacePtr<repos::ICategory> stored2;
    ASSERT_EQ(seed.Repository()->GetCategory(IdOf(category.Get()), stored2.Receive()), KEL_OK);
    ASSERT_EQ(stored2->Update(), KEL_OK);
    uint32 method = 0;
    ASSERT_EQ(stored2->GetAuthorizeMethod(&method), KEL_OK);
    std::string password = SecretOf(stored2.Get(), false);
    std::string storedHint = SecretOf(stored2.Get(), true);
    if (!c.changed) {
      EXPECT_EQ(method, repos::kAuthorizePublic);
      // An unchanged category must keep its hint too, although the step typed a new one before
      // cancelling or confirming.
      EXPECT_EQ(password, c.storedPassword);
      EXPECT_EQ(storedHint, "old hint");
    } else if (c.expectDialog) {
      EXPECT_EQ(method, repos::kAuthorizePassword);
      EXPECT_EQ(password, "s3cret");
      EXPECT_EQ(storedHint, "the cat");
    } else {
      EXPECT_EQ(method, repos::kAuthorizePassword);
      EXPECT_EQ(password, "kept");
      EXPECT_EQ(storedHint, "old hint");
    }
  }
  // The other methods are set and committed at once.
  kelcore::InterfacePtr<repos::ICategory> category = NewCategory("plain", repos::kAuthorizePublic);
  ASSERT_TRUE(category);
  PumpPending(200);
  ASSERT_EQ(navigator.View()->SelectCategory(IdOf(category.Get())), S_OK);
  // No dialog is involved here, so the new method must already be stored when SendMessageW
  // returns; the test reads it back without pumping messages.
  SendMessageW(navigator.Handle(), WM_COMMAND, MAKEWPARAM(ID_ACCESS_PRIVATE, 0), 0);
  kelcore::InterfacePtr<repos::ICategory> stored;
  ASSERT_EQ(seed.Repository()->GetCategory(IdOf(category.Get()), stored.Receive()), KEL_OK);
  ASSERT_EQ(stored->Update(), KEL_OK);
  uint32 method = 0;
  ASSERT_EQ(stored->GetAuthorizeMethod(&method), KEL_OK);
  EXPECT_EQ(method, repos::kAuthorizePrivate);
}

// With no active window on this thread, the command cannot use that as the dialog's owner and has
// to find the top-level window itself. A dialog without an owner would leave the frame open to
// input.
TEST_F(NavigatorWindow, WithTheProgramInactiveTheListDialogIsOwnedByTheTopLevelWindowItDisables) {
  ASSERT_EQ(navigator.View()->SelectAlbum(IdOf(seed.Album())), S_OK);
  SetActiveWindow(nullptr);  // as when another program has the focus
  ASSERT_EQ(GetActiveWindow(), nullptr);
  // Neither starting value can pass the checks below: 1 is no real window and differs from the
  // null of an unowned dialog, and true is the opposite of what is expected while the dialog is
  // open.
  HWND owner = reinterpret_cast<HWND>(1);
  bool parentEnabled = true;
  {
    ModalDriver driver(8000);
    driver.Then([&] {
      HWND dialog = testwindows::FindOwnDialog();
      // Waits until the dialog is visible and has its list, so that the step does not act on one
      // still being set up.
      if (!dialog || !GetDlgItem(dialog, 1701) || !IsWindowVisible(dialog)) return false;
      owner = GetWindow(dialog, GW_OWNER);
      // Read while the dialog is open, because the parent is enabled again once it has closed.
      parentEnabled = IsWindowEnabled(parent) != FALSE;
      PostClick(dialog, IDCANCEL);
      return true;
    });
    SendMessageW(navigator.Handle(), WM_COMMAND, MAKEWPARAM(ID_NAVIGATOR_MOVE_ALBUM, 0), 0);
    // Shows that the step really ran and that the command did not simply return without a dialog.
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(owner, parent);
  EXPECT_FALSE(parentEnabled);  // the frame waits for the box
  EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(NavigatorWindow, MovingAnAlbumUsesTheListDialog) {
  // Cancelling has to come first: it leaves the album where it was, so the second round starts
  // from the same category and the same preselected row. After IDOK the album is in Family.
  for (int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button);
    ASSERT_EQ(navigator.View()->SelectAlbum(IdOf(seed.Album())), S_OK);
    ASSERT_TRUE(navigator.GetCurrentAlbum());
    bool dialogSeen = false;
    std::wstring preselected;
    {
      ModalDriver driver(8000);
      driver.Then([&] {
        HWND dialog = testwindows::FindOwnDialog();
        HWND list = dialog ? GetDlgItem(dialog, 1701) : nullptr;
        if (!list || !IsWindowVisible(dialog)) return false;
        dialogSeen = true;
        // The selection is read before the step changes it, so preselected holds the row the
        // dialog itself chose.
        int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        wchar_t text[128] = {};
        if (selected >= 0) ListView_GetItemText(list, selected, 0, text, 128);
        preselected = text;
        LVFINDINFOW find = {};
        find.flags = LVFI_STRING;
        find.psz = L"Family";
        // Starting at -1 searches from the first row. LVFI_STRING asks for the whole text, and the
        // result is -1 when no row has it.
        int target = static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
        // Family is selected in the cancelled round as well, which shows that a changed selection
        // moves nothing until it is confirmed.
        if (target >= 0) ListView_SetItemState(list, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PostClick(dialog, button);
        return true;
      });
      SendMessageW(navigator.Handle(), WM_COMMAND, MAKEWPARAM(ID_NAVIGATOR_MOVE_ALBUM, 0), 0);
    }
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(preselected, L"Holidays");
    kelcore::InterfacePtr<repos::IAlbum> album;
    ASSERT_EQ(seed.Repository()->GetAlbum(IdOf(seed.Album()), album.Receive()), KEL_OK);
    ASSERT_EQ(album->Update(), KEL_OK);
    int64 categoryId = -1;
    ASSERT_EQ(album->GetCategoryId(&categoryId), KEL_OK);
    EXPECT_EQ(categoryId, button == IDOK ? IdOf(family.Get()) : IdOf(seed.Category()));
    // Gives the page time to take in the change before the next round selects the album again.
    PumpPending(300);
  }
}

// Checks the name at two places where it could turn into markup: in the list, and in the edit
// field that renaming opens over the row.
TEST_F(NavigatorWindow, AHostileAlbumNameIsShownAsText) {
  PumpPending(500);
  // The name's markup would have asked for a deletion had it run.
  EXPECT_EQ(Count(tovemo::kNavigatorDelete), 0u);
  ASSERT_EQ(navigator.View()->SelectAlbum(IdOf(hostile.Get())), S_OK);
  EXPECT_EQ(IdOf(navigator.GetCurrentAlbum().Get()), IdOf(hostile.Get()));
  // Renaming in place (the window's rename command) starts from the text
  // of the row: the name as it stands, with no element made of it.
  SendMessageW(navigator.Handle(), WM_COMMAND, MAKEWPARAM(ID_NAVIGATOR_RENAME, 0), 0);
  HWND field = nullptr;
  // The edit field is a child of the page window and appears only after the page has handled the
  // rename, so it is searched for while messages are pumped.
  ASSERT_TRUE(PumpUntil([&] {
    HWND control = FindWindowExW(navigator.HostWindow(), nullptr, L"TovemoRepositoryViewWindow", nullptr);
    HWND page = control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
    field = page ? FindWindowExW(page, nullptr, L"EDIT", nullptr) : nullptr;
    return field != nullptr;
  }));
  wchar_t text[256] = {};
  GetWindowTextW(field, text, 256);
  EXPECT_EQ(frames_test::Utf8(text), kHostileName);
  PumpPending(300);
  // Counted once more, because opening the field could also have made the name run as script.
  EXPECT_EQ(Count(tovemo::kNavigatorDelete), 0u);
}

TEST_F(NavigatorWindow, LaysOutItsToolbarAboveThePageAndLooksRight) {
  HWND toolbar = navigator.Toolbar();
  ASSERT_NE(toolbar, nullptr);
  LONG_PTR style = GetWindowLongPtrW(toolbar, GWL_STYLE);
  // All bits of the mask must be set; further style bits are allowed.
  EXPECT_EQ(style & 0x5600114C, 0x5600114C);
  EXPECT_EQ(style & (TBSTYLE_FLAT | TBSTYLE_TRANSPARENT), TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
  // Wine's toolbar keeps no TBSTYLE_EX_DOUBLEBUFFER (0x80); the other two stay.
  EXPECT_EQ(SendMessageW(toolbar, TB_GETEXTENDEDSTYLE, 0, 0) & 0x09, 0x09);
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STYLE;
  // The message returns -1 when the toolbar has no such button, so this also proves that the
  // button exists.
  ASSERT_GE(SendMessageW(toolbar, TB_GETBUTTONINFOW, ID_NAVIGATOR_NEW_ALBUM, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.fsStyle & 0x88, 0x88);
  // The one-pixel border, the toolbar 4 pixels in, the page below it.
  RECT window = {}, client = {};
  GetWindowRect(navigator.Handle(), &window);
  GetClientRect(navigator.Handle(), &client);
  // The border takes one pixel on each side: a window 280 by 360 has a client area of 278 by 358.
  EXPECT_EQ(client.right, window.right - window.left - 2);
  EXPECT_EQ(client.bottom, window.bottom - window.top - 2);
  RECT bar = {}, host = {};
  GetWindowRect(toolbar, &bar);
  GetWindowRect(navigator.HostWindow(), &host);
  POINT origin = {0, 0};
  // Window rectangles are in screen coordinates, so the client origin is converted as well and
  // subtracted to get positions inside the navigator.
  ClientToScreen(navigator.Handle(), &origin);
  EXPECT_EQ(bar.left - origin.x, 4);
  EXPECT_EQ(bar.top - origin.y, 4);
  // Four pixels lie above the toolbar and four below it. With a toolbar 28 pixels high, the page
  // would start at 36 and reach down to the bottom of the client area.
  EXPECT_EQ(host.top - origin.y, (bar.bottom - bar.top) + 8);
  EXPECT_EQ(host.left - origin.x, 0);
  EXPECT_EQ(host.right - host.left, client.right);
  EXPECT_EQ(host.bottom - origin.y, client.bottom);

  ASSERT_EQ(navigator.View()->SelectAlbum(IdOf(seed.Album())), S_OK);
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  PumpPending(500);
  // Only the saving is checked; judging the picture is left to a person.
  EXPECT_TRUE(frames_test::SaveScreenshot(L"navigator_window.bmp"));
}

}  // namespace

namespace {

// The messages the parent of the navigator was sent.
std::vector<UINT> g_parentMessages;
// Holds just the command ids, so a test can tell which commands were passed on and not only that
// some were.
std::vector<WPARAM> g_parentCommands;
// The procedure the parent had before. It handles what is not recorded and is put back at the end
// of the test.
WNDPROC g_parentProc = nullptr;

// Records the kinds of message the navigator should pass on and answers them itself, so the
// parent's own procedure does not act on them. A command falls through and is entered in both
// lists.
LRESULT CALLBACK RecordingParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      g_parentCommands.push_back(LOWORD(wParam));
      [[fallthrough]];
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
      g_parentMessages.push_back(message);
      return 0;
  }
  return CallWindowProcW(g_parentProc, window, message, wParam, lParam);
}

TEST_F(NavigatorWindow, OtherCommandsAndControlMessagesGoToTheParent) {
  g_parentProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingParentProc)));
  const UINT forwarded[] = {WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_VSCROLL, WM_CTLCOLORSTATIC};
  // The lParam of WM_NOTIFY must point to a real header, because a receiver may read it. The other
  // messages are sent with 0.
  NMHDR header = {navigator.Toolbar(), 0xE800, static_cast<UINT>(TBN_DROPDOWN)};
  for (UINT message : forwarded) {
    g_parentMessages.clear();
    LPARAM lParam = message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0;
    SendMessageW(navigator.Handle(), message, message == WM_COMMAND ? ID_NAVIGATOR_DELETE : 0, lParam);
    // Comparing the whole list means that the message arrived once and brought no other recorded
    // message with it. The command sent is the delete command, which is the parent's to carry out.
    EXPECT_EQ(g_parentMessages, std::vector<UINT>{message}) << message;
  }
  // A click on a toolbar button reaches the parent; the window's own commands stay.
  g_parentCommands.clear();
  RECT button = {};
  ASSERT_TRUE(SendMessageW(navigator.Toolbar(), TB_GETRECT, ID_NAVIGATOR_EXPAND_ALL, reinterpret_cast<LPARAM>(&button)));
  // TB_GETRECT gives the button's place in the toolbar's client coordinates, which mouse messages
  // use too, so the middle of it can be passed on as it is.
  LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  SendMessageW(navigator.Toolbar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(navigator.Toolbar(), WM_LBUTTONUP, 0, at);
  SendMessageW(navigator.Handle(), WM_COMMAND, MAKEWPARAM(ID_NAVIGATOR_RENAME, 0), 0);
  SendMessageW(navigator.Handle(), WM_COMMAND, MAKEWPARAM(ID_ACCESS_PUBLIC, 0), 0);
  // Only the toolbar's command may be in the list. If rename or an access method had been
  // forwarded as well, there would be more than one entry.
  EXPECT_EQ(g_parentCommands, std::vector<WPARAM>{ID_NAVIGATOR_EXPAND_ALL});
  // Put back before TearDown destroys the parent, so that its own procedure handles the
  // destruction.
  SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_parentProc));
}

TEST_F(NavigatorWindow, PaintsItsBorderAndBackgroundInThePaletteColours) {
  RedrawWindow(navigator.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  PumpPending(300);
  // This device context covers the whole window with its border, so (0, 0) is the corner of the
  // border and not of the client area.
  HDC dc = GetWindowDC(navigator.Handle());
  ASSERT_NE(dc, nullptr);
  RECT window = {};
  GetWindowRect(navigator.Handle(), &window);
  int height = window.bottom - window.top;
  COLORREF border = frames_test::Host().Palette().Colour(1);
  EXPECT_EQ(GetPixel(dc, 0, height / 2), border);
  EXPECT_EQ(GetPixel(dc, 0, 0), border);
  EXPECT_EQ(GetPixel(dc, window.right - window.left - 1, height - 1), border);
  // Left of the toolbar (4 pixels in) lies the client background.
  EXPECT_EQ(GetPixel(dc, 1 + 2, 1 + 10), frames_test::Host().Palette().Colour(34));
  ReleaseDC(navigator.Handle(), dc);
}

// An environment whose pages cannot be named.
class NoPages : public tovemo::ViewEnvironment {
 public:
  // Each method answers null. It is the missing page address that makes Create fail, since the
  // view then has nothing to show.
  IDispatch* RepositoryDispatch() override { return nullptr; }
  BSTR LocalConnectionHost() override { return nullptr; }
  BSTR ResourceUrl(UINT) override { return nullptr; }
};

// Creates the navigator under two conditions in which it must fail, then once normally under the
// same parent. The last step shows that the failures came from those conditions and left nothing
// behind that blocks a later window.
TEST(NavigatorCreation, FailsWithoutItsToolbarOrItsPage) {
  HWND parent = frames_test::TestParent(200, 200);
  RECT rect = {0, 0, 200, 200};
  {
    // Declared before the navigator and so destroyed after it, as SetViewEnvironment requires.
    NoPages environment;
    tovemo::RepositoryNavigatorWindow navigator(frames_test::Host());
    navigator.SetViewEnvironment(&environment);
    EXPECT_EQ(navigator.Create(parent, rect, 5), nullptr);
    EXPECT_EQ(navigator.View(), nullptr);
    // Create must also have removed the window it had begun with, not just returned null.
    EXPECT_EQ(FindWindowExW(parent, nullptr, L"TovemoRepositoryNavigatorWindow", nullptr), nullptr);
  }
  {
    // The test program as the resource module: no toolbar 151.
    HINSTANCE skinpak = winkit::WindowModule().SetResourceInstance(GetModuleHandleW(nullptr));
    tovemo::RepositoryNavigatorWindow navigator(frames_test::Host());
    EXPECT_EQ(navigator.Create(parent, rect, 5), nullptr);
    EXPECT_EQ(navigator.View(), nullptr);
    // The resource module is shared by the whole program. Without putting it back, the creation
    // below would fail for want of its toolbar.
    winkit::WindowModule().SetResourceInstance(skinpak);
  }
  tovemo::RepositoryNavigatorWindow navigator(frames_test::Host());
  EXPECT_NE(navigator.Create(parent, rect, 5), nullptr);
  EXPECT_NE(navigator.View(), nullptr);
  DestroyWindow(parent);
  EXPECT_EQ(navigator.View(), nullptr);
}

}  // namespace
