/*
 * Builds the main window and runs its life from creation to exit. CreateChildren sets up the bars,
 * the splitter and its panes, then the tray icon, the node's events and the hot key; after that a
 * message map leads to the handlers, and the thread's idle moments refresh the command states. A
 * close or a version offer that arrives while an operation or a modal window has the frame is kept
 * in a member and carried out from OnIdle. Several paths lead to the end of the window, and
 * CleanUp does its work on the first of them.
 */
#include "main_frame_window.h"

#include <algorithm>

#include "account_host.h"
#include "album_view_frame_container.h"
#include "category_info_pane.h"
#include "category_view_frame.h"
#include "frame_host.h"
#include "frame_messages.h"
#include "foreground.h"
#include "frame_rules.h"
#include "hot_key.h"
#include "instance_probe.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/threads.h"
#include "progress_sink.h"
#include "repository_navigator_window.h"
#include "service_address.h"
#include "settings.h"
#include "shell_messages.h"
#include "sign_in_flow.h"
#include "sign_in_sheet.h"
#include "skinpak/frame_ids.h"
#include "skinpak/resource_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "thumb_messages.h"
#include "ui_palette.h"
#include "version_check.h"
#include "web_address_tip.h"
#include "winkit/dpi.h"
#include "winkit/message_map.h"
#include "winkit/posted_records.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace tovemo {

// Ties the node's event 0x3ED to OnStateChange. The constructor hands the sink the number of
// entries as a plain 1, so a new row here needs that number raised too.
const winkit::EventSink<MainFrameWindow>::Entry MainFrameWindow::kNodeEvents[] = {
    {0x3ED, &MainFrameWindow::OnStateChange},
};

// The commands whose state is kept up to date. Those marked kToolbar also follow on the toolbars
// that CreateChildren adds, the navigator's and the net bar's; the others show their state in
// menus alone.
const winkit::UpdateUi::Entry MainFrameWindow::kUpdateUiEntries[] = {
    {ID_VIEW_NET_BAR, winkit::UpdateUi::kMenu},
    {ID_VIEW_STATUS_BAR, winkit::UpdateUi::kMenu},
    {ID_APP_EXIT_FRAME, winkit::UpdateUi::kMenu},
    {ID_APP_RESTORE, winkit::UpdateUi::kMenu},
    {ID_NET_OPEN_PAGE, winkit::UpdateUi::kMenu},
    {ID_NET_COPY_ADDRESS, winkit::UpdateUi::kMenu},
    {ID_NET_CHANGE_PASSWORD, winkit::UpdateUi::kMenu},
    {ID_NET_SIGN_IN_SHEET, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
    {ID_NET_CANCEL_SIGN_IN, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
    {ID_NET_SIGN_OUT, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
    {ID_RENAME_SELECTION, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
    {ID_DELETE_SELECTION, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
    {ID_EXPAND_ALL, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
    {ID_COLLAPSE_ALL, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
};

MainFrameWindow::MainFrameWindow(FrameHost& host)
    : m_host(host),
      m_signIn(host),
      m_updateUi(kUpdateUiEntries, sizeof kUpdateUiEntries / sizeof kUpdateUiEntries[0]),
      m_sink(this, DIID__INodeDispatchEvents, kNodeEvents, 1),
      m_netBar(host),
      m_navigator(new RepositoryNavigatorWindow(host)),
      m_categoryFrame(new CategoryViewFrame(host)),
      m_albumContainer(new AlbumViewFrameContainerWindow(host)) {}

// The window goes first, so that WM_DESTROY is handled while the members still exist; the CleanUp
// after it serves a frame whose window is already gone and otherwise returns at once. An exception
// must not leave a destructor, hence the catch, and the tray icon is removed outside it in case
// the clean-up was cut short.
MainFrameWindow::~MainFrameWindow() {
  try {
    if (IsWindow()) DestroyWindow(m_hwnd);
    CleanUp();
  } catch (...) {
    KEL::ReportException("tovemo", "closing the main frame");
  }
  m_tray.Remove();
  if (m_accelerators) DestroyAcceleratorTable(m_accelerators);
}

// WM_CREATE is handled inside the base class's Create, so all the child windows exist, or have
// failed, when it returns. The accelerators come after that and are loaded once;
// PreTranslateMessage copes with there being none yet.
HWND MainFrameWindow::Create(int) {
  HINSTANCE resources = winkit::WindowModule().ResourceInstance();
  std::wstring title = winkit::LoadResourceString(IDS_PROGRAM_TITLE);
  if (title.size() > 255) title.resize(255);
  HMENU menu = LoadMenuW(resources, MAKEINTRESOURCEW(IDR_MAIN_FRAME));
  // The whole screen stands in if the work area can't be read.
  RECT workArea = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  // At 144 DPI the opening size of 900 x 640 becomes 1350 x 960 before it is cut to the work area.
  const RECT initial = MainFrameSizes(winkit::SystemDpi(), workArea).initial;
  HWND window = winkit::WindowImpl<MainFrameWindow>::Create(
      nullptr, &initial, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
      WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, reinterpret_cast<UINT_PTR>(menu));
  if (!window) {
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  if (!m_accelerators) m_accelerators = LoadAcceleratorsW(resources, MAKEINTRESOURCEW(IDR_MAIN_FRAME));
  return window;
}

bool MainFrameWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           LRESULT& result) {
  typedef MainFrameWindow T;
  // Messages, commands and notifications have their own handlers; the chains come last and see
  // what no handler took or what one left with `handled` false. A handler that takes a message the
  // layout needs must therefore clear `handled`, as OnSize does.
  static const winkit::MessageEntry<T> map[] = {
      winkit::OnMessage(WM_CREATE, &T::OnCreate),
      winkit::OnMessage(WM_DESTROY, &T::OnDestroy),
      winkit::OnMessage(WM_CLOSE, &T::OnClose),
      winkit::OnMessage(WM_QUERYENDSESSION, &T::OnQueryEndSession).Failing(TRUE),
      winkit::OnMessage(WM_ENDSESSION, &T::OnEndSession),
      winkit::OnMessage(WM_GETMINMAXINFO, &T::OnGetMinMaxInfo),
      winkit::OnMessage(WM_WININICHANGE, &T::OnSettingChange),
      winkit::OnMessage(WM_THEMECHANGED, &T::OnThemeChanged),
      winkit::OnMessage(WM_HOTKEY, &T::OnHotKey),
      winkit::OnMessage(WM_TIMER, &T::OnTimer),
      winkit::OnMessage(WM_SYSCOMMAND, &T::OnSysCommand),
      winkit::OnMessage(WM_SIZE, &T::OnSize),
      winkit::OnMessage(kInstanceProbeMessage, &T::OnInstanceProbe),
      winkit::OnMessage(kVersionCheckResultMessage, &T::OnVersionCheckResult),
      winkit::OnMessage(WM_OPERATIONBUSY, &T::OnOperationBusy),
      winkit::OnMessage(WM_SIGNINRESULT, &T::OnSignInResult),
      winkit::OnMessage(WM_SETSTATUSTEXT, &T::OnSetStatusText),
      winkit::OnMessage(WM_OPENALBUM, &T::OnOpenAlbum),
      winkit::OnCommand(ID_APP_RESTORE, &T::OnRestore),
      winkit::OnCommand(ID_APP_OPTIONS, &T::OnOptions),
      winkit::OnCommand(ID_APP_SUPPORT, &T::OnSupport),
      winkit::OnCommand(ID_APP_CHECK_VERSION, &T::OnCheckVersion),
      winkit::OnCommand(ID_NET_SIGN_IN_SHEET, &T::OnSignInSheet),
      winkit::OnCommand(ID_NET_SIGN_OUT, &T::OnSignOut),
      winkit::OnCommand(ID_NET_CANCEL_SIGN_IN, &T::OnCancelSignIn),
      winkit::OnCommand(ID_NET_SIGN_IN_SAVED, &T::OnSignInSaved),
      winkit::OnCommand(ID_NET_CHANGE_PASSWORD, &T::OnChangePassword),
      winkit::OnCommand(ID_NET_OPEN_PAGE, &T::OnOpenPage),
      winkit::OnCommand(ID_NET_COPY_ADDRESS, &T::OnCopyAddress),
      winkit::OnCommand(ID_REPOSITORY_SYNCHRONIZE, &T::OnSynchronize),
      winkit::OnCommand(ID_SHOW_PICTURE, &T::OnShowPicture),
      winkit::OnCommand(ID_SHOW_THUMBNAILS, &T::OnShowThumbnails),
      winkit::OnCommand(ID_ALBUM_SHOW_INFO, &T::OnShowAlbumInfo),
      winkit::OnCommand(ID_NEW_ALBUM, &T::OnNewAlbum),
      winkit::OnCommand(ID_NEW_ALBUM_FROM_MENU, &T::OnNewAlbum),
      winkit::OnCommand(ID_NEW_CATEGORY, &T::OnNewCategory),
      winkit::OnCommand(ID_DELETE_SELECTION, &T::OnDeleteSelection),
      winkit::OnCommand(ID_EXPAND_ALL, &T::OnExpandAll),
      winkit::OnCommand(ID_COLLAPSE_ALL, &T::OnCollapseAll),
      winkit::OnCommand(ID_RENAME_SELECTION, &T::OnRenameSelection),
      winkit::OnCommand(ID_APP_ABOUT_BOX, &T::OnAbout),
      winkit::OnCommand(ID_APP_EXIT_FRAME, &T::OnExitFrame),
      winkit::OnCommand(ID_VIEW_NET_BAR, &T::OnViewNetBar),
      winkit::OnCommand(ID_VIEW_STATUS_BAR, &T::OnViewStatusBar),
      winkit::OnNotifyCode(static_cast<int>(TBN_DROPDOWN), &T::OnToolbarDropDown),
      winkit::OnNotifyCode(kNavigatorNewCategory, &T::OnNavigatorNewCategory),
      winkit::OnNotifyCode(kNavigatorNewAlbum, &T::OnNavigatorNewAlbum),
      winkit::OnNotifyCode(kNavigatorDelete, &T::OnNavigatorDelete),
      winkit::OnNotifyCode(kNavigatorSelChange, &T::OnNavigatorSelChange),
      winkit::Chain(&T::TrayChain),
      winkit::Chain(&T::UpdateUiChain),
      winkit::Chain(&T::LayoutChain),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// These two numbers are known only at run time, so they can't be rows of the static map.
bool MainFrameWindow::TrayChain(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Explorer broadcasts this message when it has made a new taskbar, and icons added to the old
  // one are gone by then. The number is 0 until it is registered, and 0 is also WM_NULL, which
  // OnTrayMessage posts: hence the test for 0 here and for m_trayMessage below.
  if (m_taskbarCreatedMessage && message == m_taskbarCreatedMessage) {
    AddTrayIcon(true);
    result = 0;
    return true;
  }
  if (!m_trayMessage || message != m_trayMessage) return false;
  bool handled = true;
  result = OnTrayMessage(message, wParam, lParam, handled);
  return handled;
}

bool MainFrameWindow::UpdateUiChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return m_updateUi.ProcessUpdateUiMessage(window, message, wParam, lParam, result);
}

bool MainFrameWindow::LayoutChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return m_layout.ProcessFrameMessage(window, message, wParam, lParam, result);
}

// An exception is reported and treated like a plain failure. Returning -1 makes Windows destroy
// the window and the creation fail; m_created is still false then, so OnDestroy posts no quit
// message.
LRESULT MainFrameWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  bool created = false;
  try {
    created = CreateChildren();
  } catch (...) {
    KEL::ReportException("tovemo", "creating the main frame's windows");
  }
  if (!created) {
    ShowMessage(IDS_FRAME_NOT_CREATED, MB_ICONERROR);
    return -1;
  }
  m_created = true;
  return 0;
}

// Creates everything in the order in which the parts need each other: palette, bars, splitter,
// panes, command states, tray icon, node events, hot key. False from any required step makes
// OnCreate give up the whole window; what was already set up is left for CleanUp to undo.
bool MainFrameWindow::CreateChildren() {
  UiPalette& palette = m_host.Palette();
  palette.LoadFixedColours();
  palette.LoadSystemColoursAndFonts(m_hwnd);
  palette.OpenThemes(m_hwnd);

  if (!m_netBar.Create(m_hwnd, kNetBarId)) return false;
  // The layout keeps a top bar at the height it has.
  RECT frameClient;
  GetClientRect(m_hwnd, &frameClient);
  SetWindowPos(m_netBar.Handle(), nullptr, 0, 0, frameClient.right, m_netBar.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  m_layout.SetTopBar(m_netBar.Handle());
  HWND status = m_layout.CreateStatusBar(m_hwnd, winkit::LoadResourceString(IDS_IDLE_MESSAGE),
                                         WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
                                         kStatusBarId);
  if (!status) return false;

  winkit::MessageLoop* loop = winkit::WindowModule().GetMessageLoop();
  if (loop) loop->AddMessageFilter(this);

  RECT client;
  GetClientRect(m_hwnd, &client);
  const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!m_splitter.Create(m_hwnd, &client, nullptr, childStyle, 0, kSplitterId)) return false;
  m_layout.SetClient(m_splitter.Handle());
  m_navigator->SetViewEnvironment(m_host.Views());
  if (!m_navigator->Create(m_splitter.Handle(), client, kNavigatorId)) return false;
  // Created without WS_VISIBLE, as the category frame is the pane shown first; ShowPane swaps the
  // two later.
  if (!m_albumContainer->Create(m_splitter.Handle(), nullptr, nullptr, childStyle & ~WS_VISIBLE)) return false;
  if (!m_categoryFrame->Create(m_splitter.Handle(), nullptr, nullptr, childStyle)) return false;
  ShowWindow(m_albumContainer->Handle(), SW_HIDE);
  m_layout.UpdateLayout(m_hwnd);
  m_splitter.SetBarWidth(winkit::ScaleForDpi(3));
  m_splitter.SetMinimumPaneSize(winkit::ScaleForDpi(200));
  m_splitter.SetPanes(m_navigator->Handle(), m_categoryFrame->Handle(), false);
  GetClientRect(m_splitter.Handle(), &client);
  // A quarter of the width less 5 pixels for the navigator: a splitter 884 wide gives 221 - 5 =
  // 216.
  m_splitter.SetSplitterPos(client.right / 4 - 5);
  ShowMainCategory();

  if (m_navigator->Toolbar()) m_updateUi.AddToolbar(m_navigator->Toolbar());
  if (m_netBar.Toolbar()) m_updateUi.AddToolbar(m_netBar.Toolbar());
  // Both bars start out shown, so their menu items start checked; ToggleBar changes the two
  // together from here on.
  m_updateUi.SetCheck(ID_VIEW_NET_BAR, true);
  m_updateUi.SetCheck(ID_VIEW_STATUS_BAR, true);

  if (loop) loop->AddIdleHandler(this);
  m_loopRegistered = loop != nullptr;

  if (!m_tray.LoadIcons()) return false;
  // State 0, Offline, gives the tray its first picture, so this comes after the icons are loaded
  // and before the icon is added. The tray message must be registered by then too, because Add
  // hands its number on.
  ApplyNodeState(0);
  m_trayMessage = RegisterWindowMessageW(L"WM_TRAYICON");
  m_taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
  AddTrayIcon(false);
  m_defaultTrayCommand = ID_APP_RESTORE;

  // A missing node is accepted and leaves the node commands disabled; a node that refuses the
  // event connection makes the creation fail.
  INodeDispatch* node = m_host.Node();
  if (node && FAILED(m_sink.Advise(node))) return false;

  RegisterHotKeyFromSettings();
  return true;
}

// Adding fails while the taskbar is not ready, for example early in a logon, so a timer tries
// again until it succeeds. `again` is true for those retries and for a new taskbar, and false for
// the first call, which gives the tray its window and message.
void MainFrameWindow::AddTrayIcon(bool again) {
  const bool shown = again ? m_tray.AddAgain() : m_tray.Add(m_hwnd, m_trayMessage);
  if (shown) {
    KillTimer(m_hwnd, kTrayRetryTimer);
  } else {
    SetTimer(m_hwnd, kTrayRetryTimer, kTrayRetryMs, nullptr);
  }
}

// A setting that holds no usable combination registers nothing. A refusal, as when another program
// has the same keys, is only noted: the frame runs on without a hot key, and CleanUp has none to
// take back.
void MainFrameWindow::RegisterHotKeyFromSettings() {
  HotKeyCombination combination;
  if (!HotKeyFromSetting(m_host.AccountSettings().m_activate_app, combination)) return;
  m_hotKeyModifiers = combination.modifiers;
  m_hotKeyKey = combination.virtualKey;
  m_hotKeyRegistered = RegisterHotKey(m_hwnd, kHotKeyId, combination.modifiers, combination.virtualKey) != FALSE;
}

// Returns true for a key that became a command, so the loop doesn't dispatch it as well. Messages
// outside the keyboard range are not offered to the accelerators.
bool MainFrameWindow::PreTranslateMessage(MSG* message) {
  if (!m_accelerators || !IsWindow()) return false;
  if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return false;
  return TranslateAcceleratorW(m_hwnd, m_accelerators, message) != 0;
}

// Runs when the thread's queue is empty. A waiting close comes first, then a waiting version
// offer, and the command states only when neither was due; an exception is reported once, since
// the same failure could return at each idle moment.
bool MainFrameWindow::OnIdle() {
  if (!IsWindow()) return false;
  try {
    // The first idle moment means that the frame is built and the loop is running. Signing in
    // follows after 300 ms and the version check after 3 seconds, each only if its setting is on.
    if (m_firstIdle) {
      m_firstIdle = false;
      const Settings& settings = m_host.AccountSettings();
      if (settings.m_auto_sign_in) m_signInTimer = SetTimer(m_hwnd, kSignInTimer, 300, nullptr);
      if (settings.m_auto_check_updates) m_versionTimer = SetTimer(m_hwnd, kVersionTimer, 3000, nullptr);
    }
    // A close put off while an operation or a modal window had the frame:
    // carried out here, in the thread's own loop, never under a nested one.
    if (m_closePending && m_uiEnabled && IsWindowEnabled(m_hwnd)) {
      m_closePending = false;
      CloseNow();
      return false;
    }
    if (m_pendingVersion && m_uiEnabled && IsWindowEnabled(m_hwnd) && !m_signIn.CleanedUp()) {
      const uint32_t packed = m_pendingVersion;
      // Cleared before the call, so the offer is made once.
      m_pendingVersion = 0;
      tovemo::OnVersionCheckResult(m_host, m_hwnd, 1, static_cast<LPARAM>(packed), m_host.OwnVersion());
      return false;
    }
    UpdateCommandStates();
    m_updateUi.UpdateToolbars();
  } catch (...) {
    KEL::ReportExceptionOnce("tovemo", "the main frame's idle update");
  }
  return false;
}

// Asks the node and the navigator afresh each time and hands plain values to the rules in
// frame_rules. Whatever can't be read becomes a value that disables: unknown state, no selection,
// id -1, expand status 0.
void MainFrameWindow::UpdateCommandStates() {
  m_updateUi.Enable(ID_APP_RESTORE, !IsWindowVisible(m_hwnd));
  NodeStateEnum state = _NodeState_Offline;
  INodeDispatch* node = m_host.Node();
  bool known = node && SUCCEEDED(node->get_State(&state));
  ApplyNodeCommandStates(m_updateUi, known, state);

  IRepositoryNavigatorView* view = m_navigator->View();
  RepositorySelectionTypeEnum selection = _RepositorySelection_None;
  if (!view || FAILED(view->get_SelectionType(&selection))) selection = _RepositorySelection_None;
  int64_t categoryId = -1;
  // `view` can't be null here: without one the selection has been set to none above.
  if (selection == _RepositorySelection_Category && FAILED(view->get_CurrentCategoryId(&categoryId))) {
    categoryId = -1;
  }
  ApplySelectionCommandStates(m_updateUi, selection, categoryId);
  long expand = 0;
  if (!view || FAILED(view->get_ExpandStatus(&expand))) expand = 0;
  ApplyExpandCommandStates(m_updateUi, expand);
}

// The sign-in and version timers are stopped at their first tick, as a window timer otherwise
// repeats. The animation and tray timers go on until they are stopped elsewhere, and an unknown id
// is passed on.
LRESULT MainFrameWindow::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  switch (wParam) {
    case kSignInTimer:
      KillTimer(m_hwnd, kSignInTimer);
      m_signInTimer = 0;
      AutoSignIn();
      return 0;
    case kVersionTimer:
      KillTimer(m_hwnd, kVersionTimer);
      m_versionTimer = 0;
      StartVersionCheck();
      return 0;
    case kAnimationTimer:
      m_tray.NextFrame();
      return 0;
    case kTrayRetryTimer:
      AddTrayIcon(true);
      return 0;
  }
  handled = false;
  return 0;
}

void MainFrameWindow::AutoSignIn() {
  // A command of 0 means there is nothing to do. Otherwise it is posted and takes the same way
  // through the map as a menu choice.
  if (const UINT command = m_signIn.AutoSignInCommand()) PostMessageW(m_hwnd, WM_COMMAND, command, 0);
}

// Ends an earlier check before starting another, so at most one thread is held. The runner is kept
// as well as the thread, because StopVersionCheck needs it to cancel; if the start throws, both
// are dropped and the frame goes on without a check.
void MainFrameWindow::StartVersionCheck() {
  try {
    StopVersionCheck();
    kelcore::InterfacePtr<VersionCheckRunner> runner(new VersionCheckRunner(m_hwnd, m_host.Service().VersionUrl()));
    m_versionThread = kelcore::InterfacePtr<qvIThread>::Adopt(KEL::StartJoinableThread(runner.Get()));
    m_versionRunner = runner;
  } catch (const std::exception&) {
    KEL::ReportException("tovemo", "starting the version check");
    m_versionThread.Reset();
    m_versionRunner.Reset();
  }
}

void MainFrameWindow::StopVersionCheck() {
  // Cancelled first: a download waiting on the network would otherwise
  // hold the join for its whole time-out.
  if (m_versionRunner) m_versionRunner->Cancel();
  if (m_versionThread) m_versionThread->Join();
  m_versionThread.Reset();
  m_versionRunner.Reset();
}

// A state that TrayStateFor has no row for leaves the icon as it is. The user name is fetched only
// for rows that show it and stays empty if the node can't give it.
void MainFrameWindow::ApplyNodeState(long state) {
  TrayState row;
  if (!TrayStateFor(state, row)) return;
  std::wstring userName;
  if (row.withUserName) {
    INodeDispatch* node = m_host.Node();
    winkit::Bstr name;
    if (node && SUCCEEDED(node->get_Username(name.Receive()))) userName = name.Text();
  }
  m_tray.Apply(row, userName, m_hwnd, kAnimationTimer);
}

// The event's own arguments are not used: the state is read from the node, so the tray shows what
// holds now. Failures still answer S_OK, as the node could do nothing about them.
HRESULT MainFrameWindow::OnStateChange(DISPPARAMS*) {
  INodeDispatch* node = m_host.Node();
  if (!node || !IsWindow()) return S_OK;
  NodeStateEnum state = _NodeState_Offline;
  if (FAILED(node->get_State(&state))) return S_OK;
  ApplyNodeState(state);
  long status = _NodeSignIn_Success;
  // Posted, so the sheet or message that may follow opens after the node's event call has
  // returned.
  if (m_signIn.TakeEndedSignIn(state, status)) PostMessageW(m_hwnd, WM_SIGNINRESULT, static_cast<WPARAM>(status), 0);
  return S_OK;
}

// ReactionTo decides from the status and from whether the frame is visible; this carries out its
// choice. Each case that opens a window holds up this handler until that window is closed.
LRESULT MainFrameWindow::OnSignInResult(UINT, WPARAM wParam, LPARAM, bool&) {
  // Its clean-up dispatches the thread's messages: no window opens then.
  if (m_signIn.CleanedUp()) return 0;
  const long status = static_cast<long>(wParam);
  switch (m_signIn.ReactionTo(status, IsWindowVisible(m_hwnd) != FALSE)) {
    case SignInReaction::kNothing:
      break;
    case SignInReaction::kWebAddressTip: {
      winkit::Bstr name;
      INodeDispatch* node = m_host.Node();
      if (!node || FAILED(node->get_Username(name.Receive()))) break;
      std::wstring userName = name.Text();
      if (!userName.empty()) RunWebAddressTip(m_host, userName);
      break;
    }
    case SignInReaction::kSignInSheet:
      RunSignInSheet(m_host, m_hwnd, status);
      break;
    case SignInReaction::kStatusMessage: {
      std::wstring text;
      if (GetSignInStatusText(status, text)) {
        MessageBoxW(m_hwnd, text.c_str(), winkit::LoadResourceString(IDS_PROGRAM_TITLE).c_str(), MB_ICONERROR);
      }
      break;
    }
  }
  return 0;
}

// The user's page address with a slash added, or an empty string when there is no node, no
// readable name or no address. The slash is added only to a real address, so callers can test for
// empty.
std::wstring MainFrameWindow::PersonalPageUrl() {
  INodeDispatch* node = m_host.Node();
  if (!node) return std::wstring();
  winkit::Bstr name;
  if (FAILED(node->get_Username(name.Receive()))) return std::wstring();
  std::wstring address = m_host.Service().PersonalPage(name.Text());
  return address.empty() ? address : address + L"/";
}

// Answers with the acknowledgement even while closing, so the asking process knows that a running
// instance got the message; only the restoring is left out then.
LRESULT MainFrameWindow::OnInstanceProbe(UINT, WPARAM wParam, LPARAM, bool&) {
  // A second start gave this process the foreground: taken here.
  if (wParam == kInstanceProbeRestore && !m_closing) ComeForward();
  return static_cast<LRESULT>(kInstanceProbeAck);
}

// Ignores a failed check, a version that is not newer than this one, and a result that comes after
// the sign-in clean-up. With own version 5, a result of 5 is dropped and 6 is offered.
LRESULT MainFrameWindow::OnVersionCheckResult(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  const uint32_t packed = static_cast<uint32_t>(lParam);
  if (wParam != 1 || packed <= m_host.OwnVersion() || m_signIn.CleanedUp()) return 0;
  // Not over a modal window the user types into: the keys would go to the offer.
  if (!m_uiEnabled || !IsWindowEnabled(m_hwnd)) {
    // OnIdle makes the offer once the frame is free; a later result replaces a waiting one.
    m_pendingVersion = packed;
    return 0;
  }
  tovemo::OnVersionCheckResult(m_host, m_hwnd, wParam, lParam, m_host.OwnVersion());
  return 0;
}

LRESULT MainFrameWindow::OnOperationBusy(UINT, WPARAM wParam, LPARAM, bool&) {
  // Here 0 means that an operation is running and anything else that the frame is free again, the
  // other way round from what the message's name suggests.
  m_uiEnabled = wParam != 0;
  // A close that came during the operation waits for the next idle moment
  // of the thread's loop: the operation's dialog is still on the stack.
  return 0;
}

// lParam is either a text pointer that the sender announced or a string resource id. An id fits in
// 16 bits, which is how IS_INTRESOURCE tells the two apart; a number that is neither is dropped
// unread, since following an unknown pointer could crash.
LRESULT MainFrameWindow::OnSetStatusText(UINT message, WPARAM, LPARAM lParam, bool&) {
  HWND status = m_layout.StatusBar();
  if (!status) return 0;
  std::wstring text;
  if (const wchar_t* sent = winkit::AcceptSentPointer<const wchar_t>(m_hwnd, message, lParam)) {
    text = sent;
  } else if (IS_INTRESOURCE(lParam) && lParam != 0) {
    text = winkit::LoadResourceString(static_cast<UINT>(lParam));
  } else {
    return 0;  // a pointer nobody announced
  }
  // In simple mode the status bar shows a separate text, so that mode is switched off before part
  // 0 is set.
  SendMessageW(status, SB_SIMPLE, FALSE, 0);
  SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return 0;
}

LRESULT MainFrameWindow::OnOpenAlbum(UINT message, WPARAM, LPARAM lParam, bool&) {
  const int64_t* id = winkit::AcceptSentPointer<const int64_t>(m_hwnd, message, lParam);
  if (!id || *id < 0) return 0;
  // Copied before the calls below, so they don't depend on the sender's memory.
  const int64_t album = *id;
  m_albumContainer->ViewFrame().SelectTab(m_albumContainer->ViewFrame().AlbumPane().Handle());
  if (IRepositoryNavigatorView* view = m_navigator->View()) view->SelectAlbum(album);
  return 0;
}

// Windows sends this before WM_CREATE, so nothing made in CreateChildren may be used here. The
// empty work area does no harm, as the smallest size depends on the DPI alone: 640 x 400 becomes
// 960 x 600 at 144 DPI.
LRESULT MainFrameWindow::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) {
  MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
  RECT workArea = {};
  const SIZE minimum = MainFrameSizes(winkit::SystemDpi(), workArea).minimum;
  info->ptMinTrackSize.x = minimum.cx;
  info->ptMinTrackSize.y = minimum.cy;
  return 0;
}

// The old fonts are deleted before new ones are made from the changed settings. The message is
// then passed on for the rest of the map.
LRESULT MainFrameWindow::OnSettingChange(UINT, WPARAM, LPARAM, bool& handled) {
  UiPalette& palette = m_host.Palette();
  palette.DeleteFonts();
  palette.LoadSystemColoursAndFonts(m_hwnd);
  handled = false;
  return 0;
}

LRESULT MainFrameWindow::OnThemeChanged(UINT, WPARAM, LPARAM, bool& handled) {
  m_host.Palette().RefreshThemes(m_hwnd);
  handled = false;
  return 0;
}

LRESULT MainFrameWindow::OnHotKey(UINT, WPARAM wParam, LPARAM, bool&) {
  if (wParam != kHotKeyId) return 0;
  ComeForward();
  return 0;
}

// Used by the hot key and by a second start of the program. The frame is restored first, because a
// window that is hidden or minimised can't usefully be brought to the front.
void MainFrameWindow::ComeForward() {
  if (IsIconic(m_hwnd) || !IsWindowVisible(m_hwnd)) ShowWindow(m_hwnd, SW_RESTORE);
  // A modal window open over the frame is what the user gets back to.
  HWND front = GetLastActivePopup(m_hwnd);
  BringForwardOrFlash(front ? front : m_hwnd);
}

LRESULT MainFrameWindow::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // Windows uses the low four bits of wParam itself, so they are masked off: 0xF022 still counts
  // as SC_MINIMIZE, 0xF020.
  if ((wParam & 0xFFF0) != SC_MINIMIZE) {
    handled = false;
    return 0;
  }
  MinimizeToTray();
  return 0;
}

// Win+M and "Show desktop" minimise without the system command.
LRESULT MainFrameWindow::OnSize(UINT, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;  // the layout sees every size
  // ShowWindow in MinimizeToTray sends this same message while it runs; m_minimizing keeps that
  // from starting a second round.
  if (wParam == SIZE_MINIMIZED && !m_minimizing && IsWindowVisible(m_hwnd)) MinimizeToTray();
  return 0;
}

// Minimises first and then hides, so the frame is still iconic when OnRestore or ComeForward
// brings it back with SW_RESTORE.
void MainFrameWindow::MinimizeToTray() {
  m_minimizing = true;
  ShowWindow(m_hwnd, SW_MINIMIZE);
  // Without an icon the taskbar button is the only way back.
  if (m_tray.Shown()) ShowWindow(m_hwnd, SW_HIDE);
  m_minimizing = false;
  if (!m_tray.Shown()) return;
  Settings& settings = m_host.AccountSettings();
  // The balloon is shown the first time only: the setting is cleared after it.
  if (!settings.m_minimize) return;
  m_tray.ShowBalloon(winkit::LoadResourceString(IDS_BALLOON_TITLE), winkit::LoadResourceString(IDS_BALLOON_TEXT));
  settings.m_minimize = false;
}

// Closes at once when the frame is free and otherwise leaves the close to OnIdle. Messages that
// arrive when CloseNow is already at work are swallowed.
LRESULT MainFrameWindow::OnClose(UINT, WPARAM, LPARAM, bool&) {
  if (m_closing) return 0;
  if (!m_uiEnabled || !IsWindowEnabled(m_hwnd)) {
    // An operation (or a modal window) has the frame: destroying it now
    // would pull the window out from under that loop. Ask the operation
    // to stop, ask the frame's modal windows to close as their Cancel
    // would, and close at the next idle moment of the thread's own loop.
    m_closePending = true;
    // With an operation running, its own dialog is not sent a close; the operation is asked to
    // cancel instead.
    if (m_uiEnabled) CloseOwnedModalWindows();
    ProgressSink::CancelRunningOperations();
    return 0;
  }
  CloseNow();
  return 0;
}

namespace {

// Called for each top-level window of the thread. It walks up the chain of owners, so a message
// box owned by a sheet that the frame owns is found too; TRUE keeps the enumeration going.
BOOL CALLBACK CloseIfOwnedByFrame(HWND window, LPARAM frame) {
  // A disabled window has another modal window over it, and the close should go to that one, which
  // is enabled.
  if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  for (HWND owner = GetWindow(window, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER)) {
    if (owner == reinterpret_cast<HWND>(frame)) {
      // Dialogs and sheets take it as Cancel; a box without one ignores it.
      PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    }
  }
  return TRUE;
}

}  // namespace

void MainFrameWindow::CloseOwnedModalWindows() {
  EnumThreadWindows(GetCurrentThreadId(), &CloseIfOwnedByFrame, reinterpret_cast<LPARAM>(m_hwnd));
}

// The flags are set before the sign-in clean-up, because that dispatches messages: a WM_CLOSE
// arriving meanwhile finds m_closing set and can't destroy the window underneath it. DestroyWindow
// then leads to OnDestroy.
void MainFrameWindow::CloseNow() {
  if (m_closing) return;
  m_closing = true;
  m_closePending = false;
  m_uiEnabled = false;
  m_signIn.CleanUp();
  DestroyWindow(m_hwnd);
}

LRESULT MainFrameWindow::OnQueryEndSession(UINT, WPARAM, LPARAM, bool&) { return TRUE; }

LRESULT MainFrameWindow::OnEndSession(UINT, WPARAM wParam, LPARAM, bool&) {
  // FALSE means that the session goes on after all, so everything must stay in working order.
  if (!wParam) return 0;
  // The session ends: the process may go any moment after this answer,
  // and the message loop never ends.
  // What the user would lose first; the frame's own clean-up after.
  m_signIn.CleanUpWithin(kEndSessionNodeMs);
  m_host.EndSession();
  // Marks the clean-up as done, so a WM_DESTROY that still comes doesn't repeat it.
  CleanUp();
  return 0;
}

LRESULT MainFrameWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  CleanUp();
  // Only a frame that was fully created ends the message loop; a quit message from a failed
  // creation would stay in the queue and end some later loop.
  if (m_created) PostQuitMessage(1);
  handled = false;
  return 0;
}

// Runs once, whether it is reached from WM_DESTROY, the end of the session or the destructor. The
// flag is set before the work, so a call that comes in during it returns at once. The steps that
// need the window test m_hwnd, as the destructor may come here without one.
void MainFrameWindow::CleanUp() {
  if (m_cleanedUp) return;
  m_cleanedUp = true;
  ++m_cleanUps;
  m_albumContainer->SetResource(nullptr);
  // From here on no state change reaches OnStateChange, which would otherwise go on changing the
  // tray icon removed next.
  m_sink.Unadvise();
  m_tray.Remove();
  if (m_hwnd) KillTimer(m_hwnd, kTrayRetryTimer);
  if (m_hotKeyRegistered && m_hwnd) UnregisterHotKey(m_hwnd, kHotKeyId);
  m_hotKeyRegistered = false;
  if (m_loopRegistered) {
    if (winkit::MessageLoop* loop = winkit::WindowModule().GetMessageLoop()) {
      loop->RemoveMessageFilter(this);
      loop->RemoveIdleHandler(this);
    }
    m_loopRegistered = false;
  }
  // Waits for the version thread to end, so it can't outlive the frame.
  StopVersionCheck();
}

void MainFrameWindow::ShowMessage(UINT textId, UINT type) {
  MessageBoxW(m_hwnd, winkit::LoadResourceString(textId).c_str(), winkit::LoadResourceString(IDS_PROGRAM_TITLE).c_str(),
              type);
}

}  // namespace tovemo
