// The net bar over a real node against the running service: offline with
// and without a saved account, signed in, a lost connection waiting for its
// reconnect and a sign-in refused past the attempt limits waiting for its
// retry; the link, its cursor, tooltip, click and menu.
#include "account_rules.h"
#include "account_test_support.h"
#include "net_bar.h"
#include "own_windows.h"
#include "running_service.h"
#include "skinpak/account_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "test_dpi.h"
#include "ui/reconnect_rule.h"
#include "winkit/com_ptr.h"
#include "winkit/window.h"
#include "winkit/window_impl.h"

namespace {

using namespace accounttest;
using namespace testsupport;

std::vector<std::wstring> g_opened;
bool RecordOpen(const wchar_t* url) {
  g_opened.push_back(url);
  return true;
}

// The main frame's stand-in: a plain top-level window that records the
// commands the bar hands up and holds the bar at its top.
class FrameStandIn : public winkit::WindowImpl<FrameStandIn> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"AccountTestFrame", 0, COLOR_WINDOW + 1}; }
  bool ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
    if (message == WM_COMMAND) {
      commands.push_back(LOWORD(wParam));
      result = 0;
      return true;
    }
    return false;
  }
  std::vector<UINT> commands;
};

struct ButtonInfo {
  bool exists, enabled, hidden, dropDown;
  std::wstring text;
};

ButtonInfo Button(HWND toolbar, UINT command) {
  ButtonInfo info = {};
  wchar_t text[128] = {};
  TBBUTTONINFOW query = {};
  query.cbSize = sizeof(query);
  query.dwMask = TBIF_STATE | TBIF_STYLE | TBIF_TEXT;
  query.pszText = text;
  query.cchText = 128;
  info.exists = SendMessageW(toolbar, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&query)) >= 0;
  info.enabled = (query.fsState & TBSTATE_ENABLED) != 0;
  info.hidden = (query.fsState & TBSTATE_HIDDEN) != 0;
  info.dropDown = (query.fsStyle & BTNS_DROPDOWN) != 0;
  info.text = text;
  return info;
}

class NetBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    m_iniPath = WriteServiceIni(8080, m_service.RegistrationPort(), L"tovemo.test");
    ASSERT_TRUE(m_host.m_service.Load(m_iniPath));
    m_host.m_node = MakeNode(m_service.NodePort());
    ASSERT_TRUE(m_host.m_node);
    RECT rect = {40, 40, 840, 240};
    ASSERT_TRUE(m_frame.Create(nullptr, &rect, L"Tovemo", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN));
    m_host.m_appWindow = m_frame.Handle();
    m_bar.SetUrlLauncher(&RecordOpen);
    g_opened.clear();
  }
  void TearDown() override {
    if (m_host.m_node && StateOf(m_host.m_node.Get()) == _NodeState_Online) {
      m_host.m_node->SignOut();
      PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Offline; }, 10000);
    }
    if (m_frame.IsWindow()) DestroyWindow(m_frame.Handle());
    DeleteFileW(m_iniPath.c_str());
  }
  void CreateBar() {
    ASSERT_TRUE(m_bar.Create(m_frame.Handle(), 100));
    RECT client;
    GetClientRect(m_frame.Handle(), &client);
    MoveWindow(m_bar.Handle(), 0, 0, client.right, m_bar.Height(), TRUE);
    UpdateWindow(m_frame.Handle());
  }
  void SignUpAndSignIn(const wchar_t* user, const wchar_t* password) {
    winkit::ComPtr<INodeAccountInfoDispatch> account;
    ASSERT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
    winkit::Bstr name = tovemo::NewBstr(user), secret = tovemo::NewBstr(password),
                 email = tovemo::NewBstr(L"bar@example.org");
    account->put_Username(name.Get());
    account->put_password(secret.Get());
    account->put_EmailAddress(email.Get());
    ASSERT_EQ(m_host.m_node->SignUp(account.Get()), S_OK);
    ASSERT_EQ(m_host.m_node->WaitForSignUpStatus(), S_OK);
    m_host.m_node->put_Username(name.Get());
    m_host.m_node->put_password(secret.Get());
    ASSERT_EQ(m_host.m_node->SignIn(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Online; }, 20000));
  }
  POINT LinkCentre() const {
    const RECT& link = m_bar.LinkRect();
    return {(link.left + link.right) / 2, (link.top + link.bottom) / 2};
  }

  RunningService m_service;
  TestHost m_host;
  FrameStandIn m_frame;
  tovemo::NetBarWindow m_bar{m_host};
  std::wstring m_iniPath;
};

TEST_F(NetBarTest, OfflineFirstButtonFollowsTheSavedAccount) {
  ASSERT_NO_FATAL_FAILURE(CreateBar());
  EXPECT_NE(m_bar.SinkCookie(), winkit::EventSink<tovemo::NetBarWindow>::kNotAdvised);
  EXPECT_EQ(m_bar.IconIndex(), 3);
  EXPECT_EQ(m_bar.Caption(), winkit::LoadResourceString(IDS_NET_OFFLINE));
  EXPECT_EQ(m_bar.FirstCommand(), static_cast<UINT>(ID_NET_SIGN_IN_SHEET));
  ButtonInfo first = Button(m_bar.Toolbar(), ID_NET_SIGN_IN_SHEET);
  EXPECT_TRUE(first.exists && first.enabled && !first.hidden && !first.dropDown);
  EXPECT_EQ(first.text, winkit::LoadResourceString(IDS_SIGN_IN_PLAIN));
  EXPECT_TRUE(Button(m_bar.Toolbar(), ID_NET_SIGN_OUT).hidden);
  EXPECT_TRUE(Button(m_bar.Toolbar(), ID_NET_CANCEL_SIGN_IN).hidden);
  EXPECT_TRUE(m_bar.LinkText().empty());

  // A saved user name and password: "Sign in as <name>" with a drop-down.
  m_host.m_settings.m_username = L"saved-user";
  m_host.m_settings.m_password = L"saved-pass";
  m_bar.Refresh();
  EXPECT_EQ(m_bar.FirstCommand(), static_cast<UINT>(ID_NET_SIGN_IN_SAVED));
  first = Button(m_bar.Toolbar(), ID_NET_SIGN_IN_SAVED);
  EXPECT_TRUE(first.exists && first.enabled && !first.hidden && first.dropDown);
  EXPECT_EQ(first.text, tovemo::FormatResource(IDS_SIGN_IN_AS, std::wstring(L"saved-user")));
  PauseForLooking();

  // The toolbar's clicks go up to the frame.
  SendMessageW(m_bar.Handle(), WM_COMMAND, MAKEWPARAM(ID_NET_SIGN_IN_SAVED, BN_CLICKED),
               reinterpret_cast<LPARAM>(m_bar.Toolbar()));
  EXPECT_EQ(m_frame.commands, (std::vector<UINT>{ID_NET_SIGN_IN_SAVED}));

  // Without the password again the plain button comes back.
  m_host.m_settings.m_password.clear();
  m_bar.Refresh();
  EXPECT_EQ(m_bar.FirstCommand(), static_cast<UINT>(ID_NET_SIGN_IN_SHEET));
  EXPECT_FALSE(Button(m_bar.Toolbar(), ID_NET_SIGN_IN_SHEET).dropDown);
  DestroyWindow(m_bar.Handle());
  EXPECT_EQ(m_bar.SinkCookie(), winkit::EventSink<tovemo::NetBarWindow>::kNotAdvised);
}

TEST_F(NetBarTest, OnlineShowsTheAddressThenAKickWaitsForTheReconnect) {
  ASSERT_NO_FATAL_FAILURE(CreateBar());
  ASSERT_NO_FATAL_FAILURE(SignUpAndSignIn(L"bar-user-1", L"bar-pass-1"));
  // The StateChange sink has refreshed the bar.
  EXPECT_EQ(m_bar.IconIndex(), 5);
  EXPECT_EQ(m_bar.Caption(), L"bar-user-1");
  EXPECT_EQ(m_bar.Kind(), tovemo::NetBarWindow::kClickableAddress);
  EXPECT_EQ(m_bar.LinkText(), L"http://bar-user-1.tovemo.test:8080");
  EXPECT_EQ(m_bar.LinkUrl(), L"http://bar-user-1.tovemo.test:8080/");
  ButtonInfo signOut = Button(m_bar.Toolbar(), ID_NET_SIGN_OUT);
  EXPECT_TRUE(signOut.enabled && !signOut.hidden);
  EXPECT_TRUE(Button(m_bar.Toolbar(), m_bar.FirstCommand()).hidden);
  // The link is right-aligned and lies after the toolbar.
  RECT client, toolbar;
  GetClientRect(m_bar.Handle(), &client);
  GetWindowRect(m_bar.Toolbar(), &toolbar);
  MapWindowPoints(nullptr, m_bar.Handle(), reinterpret_cast<POINT*>(&toolbar), 2);
  EXPECT_EQ(m_bar.LinkRect().right, client.right - 4);
  EXPECT_GE(m_bar.LinkRect().left, toolbar.right + 4);
  // A tooltip tool covers it.
  EXPECT_EQ(SendMessageW(m_bar.Tooltip(), TTM_GETTOOLCOUNT, 0, 0), 1);

  // A click on the link opens the page; one beside it does nothing.
  POINT centre = LinkCentre();
  SendMessageW(m_bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  SendMessageW(m_bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(m_bar.LinkRect().left - 3, centre.y));
  EXPECT_EQ(g_opened, (std::vector<std::wstring>{L"http://bar-user-1.tovemo.test:8080/"}));
  // The hand over the link.
  SendMessageW(m_bar.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  SendMessageW(m_bar.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

  // A right-click on it opens menu 202 owned by the application window: its
  // choice reaches the frame.
  ModalDriver script(10000);
  script.Then("the link menu", [&] {
    HWND menu = testwindows::FindOwnPopupMenu();
    if (!menu) return false;
    // Keys for the menu's own loop: input from the keyboard driver would go
    // to whichever program of the shared display has the focus.
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return true;
  });
  POINT screen = centre;
  ClientToScreen(m_bar.Handle(), &screen);
  SetForegroundWindow(m_frame.Handle());
  SendMessageW(m_bar.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_bar.Handle()), MAKELPARAM(screen.x, screen.y));
  PumpUntil([&] { return !m_frame.commands.empty(); }, 3000);
  EXPECT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(m_frame.commands, (std::vector<UINT>{ID_NET_OPEN_PAGE}));

  // The service ends the session: offline with a reconnect pending.
  ASSERT_EQ(m_service.Control("action=kick&user=bar-user-1&code=99"), 1);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Offline; }, 20000));
  EXPECT_EQ(m_bar.IconIndex(), 3);
  EXPECT_EQ(m_bar.Caption(), tovemo::FormatResource(IDS_RECONNECT_ATTEMPT, 1L));
  ButtonInfo cancel = Button(m_bar.Toolbar(), ID_NET_CANCEL_SIGN_IN);
  EXPECT_TRUE(cancel.enabled && !cancel.hidden);
  EXPECT_TRUE(Button(m_bar.Toolbar(), m_bar.FirstCommand()).hidden);
  EXPECT_TRUE(Button(m_bar.Toolbar(), ID_NET_SIGN_OUT).hidden);
  // A kick leaves no sign-in problem to show yet.
  EXPECT_TRUE(m_bar.LinkText().empty());
  EXPECT_EQ(SendMessageW(m_bar.Tooltip(), TTM_GETTOOLCOUNT, 0, 0), 0);

  // The reconnect attempt finds no service: its problem shows at the right.
  m_host.m_node->put_RemotePort(1);
  HWND nodeWindow = testwindows::FindOwnWindowEvenHidden(L"TovemoNodeMessageWindow");
  ASSERT_NE(nodeWindow, nullptr);
  SendMessageW(nodeWindow, WM_TIMER, 1001, 0);
  ASSERT_TRUE(PumpUntil([&] {
    LONG count = -1;
    m_host.m_node->get_ReconnectCount(&count);
    return StateOf(m_host.m_node.Get()) == _NodeState_Offline && count == 1 && !m_bar.LinkText().empty();
  }, 20000));
  EXPECT_EQ(m_bar.Caption(), tovemo::FormatResource(IDS_RECONNECT_ATTEMPT, 2L));
  std::wstring line;
  tovemo::GetSignInStatusLine(_NodeSignIn_NoConnection, line);
  EXPECT_EQ(m_bar.LinkText(), line);
  EXPECT_EQ(m_bar.Kind(), tovemo::NetBarWindow::kPlainText);
  EXPECT_TRUE(m_bar.LinkUrl().empty());
  EXPECT_TRUE(Button(m_bar.Toolbar(), ID_NET_CANCEL_SIGN_IN).enabled);
  PauseForLooking();
  // A click on the problem text opens nothing.
  centre = LinkCentre();
  SendMessageW(m_bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  EXPECT_EQ(g_opened.size(), 1u);
}

TEST_F(NetBarTest, TooManyAttemptsShowsWhenItSignsInAgainAndTriesOnce) {
  // A service that admits two attempts from this address in its window.
  RunningService strict("--attempts-per-address 2");
  ASSERT_TRUE(strict.Ready()) << strict.Problem();
  m_host.m_node->put_RemotePort(strict.NodePort());
  ASSERT_NO_FATAL_FAILURE(CreateBar());
  winkit::Bstr name = tovemo::NewBstr(L"bar-user-7"), secret = tovemo::NewBstr(L"wrong-pass-7");
  m_host.m_node->put_Username(name.Get());
  m_host.m_node->put_password(secret.Get());
  auto signInEndsWith = [&](NodeSignInStatusEnum expected) {
    NodeSignInStatusEnum status = _NodeSignIn_Unknown;
    return PumpUntil([&] {
      return StateOf(m_host.m_node.Get()) == _NodeState_Offline &&
             SUCCEEDED(m_host.m_node->get_SignInStatus(&status)) && status == expected;
    }, 20000);
  };
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(m_host.m_node->SignIn(), S_OK);
    ASSERT_TRUE(signInEndsWith(_NodeSignIn_BadUser)) << i;
  }

  const SYSTEMTIME earliest = tovemo::LocalTimeAfter(ui::kAttemptWindowMs);
  ASSERT_EQ(m_host.m_node->SignIn(), S_OK);
  ASSERT_TRUE(signInEndsWith(_NodeSignIn_TooManyAttempts));
  const SYSTEMTIME latest = tovemo::LocalTimeAfter(ui::kAttemptWindowMs);
  LONG count = -1;
  m_host.m_node->get_ReconnectCount(&count);
  ASSERT_EQ(count, 0);
  // Not the lost connection's caption: the clock time of the one retry.
  const std::wstring caption = m_bar.Caption();
  EXPECT_TRUE(caption == tovemo::ReconnectCaption(_NodeSignIn_TooManyAttempts, 1, earliest) ||
              caption == tovemo::ReconnectCaption(_NodeSignIn_TooManyAttempts, 1, latest))
      << std::string(caption.begin(), caption.end());
  EXPECT_NE(caption, tovemo::FormatResource(IDS_RECONNECT_ATTEMPT, 1L));
  EXPECT_EQ(m_bar.LinkText(), winkit::LoadResourceString(IDS_SIGN_IN_LINE_TOO_MANY_ATTEMPTS));
  EXPECT_EQ(m_bar.Kind(), tovemo::NetBarWindow::kPlainText);
  ButtonInfo cancel = Button(m_bar.Toolbar(), ID_NET_CANCEL_SIGN_IN);
  EXPECT_TRUE(cancel.enabled && !cancel.hidden);
  // A refresh for another reason keeps the time it was given.
  m_bar.Refresh();
  EXPECT_EQ(m_bar.Caption(), caption);
  PauseForLooking();

  // The retry comes early here and is refused too: no further try.
  HWND nodeWindow = testwindows::FindOwnWindowEvenHidden(L"TovemoNodeMessageWindow");
  ASSERT_NE(nodeWindow, nullptr);
  SendMessageW(nodeWindow, WM_TIMER, 1001, 0);
  ASSERT_TRUE(PumpUntil([&] {
    LONG now = 0;
    m_host.m_node->get_ReconnectCount(&now);
    return StateOf(m_host.m_node.Get()) == _NodeState_Offline && now == -1;
  }, 20000));
  NodeSignInStatusEnum status = _NodeSignIn_Unknown;
  m_host.m_node->get_SignInStatus(&status);
  EXPECT_EQ(status, _NodeSignIn_TooManyAttempts);
  EXPECT_EQ(m_bar.Caption(), winkit::LoadResourceString(IDS_NET_OFFLINE));
  EXPECT_TRUE(m_bar.LinkText().empty());
  EXPECT_FALSE(Button(m_bar.Toolbar(), m_bar.FirstCommand()).hidden);
  EXPECT_TRUE(Button(m_bar.Toolbar(), ID_NET_CANCEL_SIGN_IN).hidden);
}

TEST_F(NetBarTest, TheButtonsAndTheStateIconHoldTheirImagesAtTheSystemDpi) {
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  ASSERT_NO_FATAL_FAILURE(CreateBar());
  HDC screen = GetDC(nullptr);
  const int image = MulDiv(16, GetDeviceCaps(screen, LOGPIXELSY), 96);  // 24 at 144 DPI
  ReleaseDC(nullptr, screen);
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(m_bar.Toolbar(), TB_GETIMAGELIST, 0, 0));
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
  EXPECT_EQ(cx, image);
  EXPECT_EQ(cy, image);
  RECT button = {};
  ASSERT_TRUE(SendMessageW(m_bar.Toolbar(), TB_GETRECT, ID_NET_SIGN_IN_SHEET, reinterpret_cast<LPARAM>(&button)));
  EXPECT_GT(button.bottom - button.top, image);
  RECT toolbar = {};
  GetWindowRect(m_bar.Toolbar(), &toolbar);
  EXPECT_GE(m_bar.Height(), toolbar.bottom - toolbar.top);
  // The state icon at the left stays inside the bar and clear of the caption.
  const POINT icon = m_bar.IconPosition();
  RECT bar = {};
  GetClientRect(m_bar.Handle(), &bar);
  EXPECT_GE(icon.y, 0);
  EXPECT_LE(icon.y + image, bar.bottom);
  EXPECT_GE(m_bar.CaptionRect().left, icon.x + image);
}

TEST_F(NetBarTest, NarrowBarKeepsTheCaptionsRoom) {
  m_host.m_settings.m_username = L"saved-user";
  m_host.m_settings.m_password = L"saved-pass";
  ASSERT_NO_FATAL_FAILURE(CreateBar());
  SetWindowPos(m_frame.Handle(), nullptr, 0, 0, 260, 120, SWP_NOMOVE | SWP_NOZORDER);
  RECT client;
  GetClientRect(m_frame.Handle(), &client);
  MoveWindow(m_bar.Handle(), 0, 0, client.right, m_bar.Height(), TRUE);
  const RECT& caption = m_bar.CaptionRect();
  int minimum = 24 * m_host.m_palette.AverageCharWidth();
  EXPECT_GE(caption.right - caption.left, minimum);
  RECT toolbar;
  GetWindowRect(m_bar.Toolbar(), &toolbar);
  MapWindowPoints(nullptr, m_bar.Handle(), reinterpret_cast<POINT*>(&toolbar), 2);
  EXPECT_EQ(toolbar.left, caption.right);
  EXPECT_GE(m_bar.Height(), m_host.m_palette.MinimumBarHeight());
}

}  // namespace
