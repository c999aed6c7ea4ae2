// The program's top-level window ("TovemoMainFrameWindow"): the net bar at
// the top, the status bar at the bottom and a splitter between the
// repository navigator and the current view frame (category or album). It
// owns the tray icon and its animation, the global hot key, the automatic
// sign-in and version-check timers, the command table of the menu, the
// toolbars and the tray, the reactions to the node's state, and the close
// sequence. User-interface thread only; the object outlives its window.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "net_bar.h"
#include "open_url.h"
#include "sign_in_flow.h"
#include "skinpak/frame_ids.h"
#include "tray_icon.h"
#include "ui/exports.h"
#include "winkit/event_sink.h"
#include "winkit/frame_layout.h"
#include "winkit/message_loop.h"
#include "winkit/splitter_window.h"
#include "winkit/update_ui.h"
#include "winkit/window_impl.h"

struct qvIThread;

namespace tovemo {

class FrameHost;
class RepositoryNavigatorWindow;
class CategoryViewFrame;
class AlbumViewFrameContainerWindow;
class VersionCheckRunner;

class MainFrameWindow : public winkit::WindowImpl<MainFrameWindow>,
                        public winkit::MessageFilter,
                        public winkit::IdleHandler {
 public:
  static constexpr UINT kResourceId = IDR_MAIN_FRAME;
  static constexpr UINT kStatusBarId = ID_VIEW_STATUS_BAR;
  static constexpr UINT kNetBarId = 0xE800;
  static constexpr UINT kSplitterId = 0xE900;
  static constexpr UINT kNavigatorId = 0xE901;
  static constexpr UINT_PTR kSignInTimer = 1001;
  static constexpr UINT_PTR kVersionTimer = 1002;
  static constexpr UINT_PTR kAnimationTimer = 1003;
  // Adds the tray icon again while the shell refuses it (as at logon).
  static constexpr UINT_PTR kTrayRetryTimer = 1004;
  static constexpr UINT kTrayRetryMs = 1000;
  // Windows ends the process a few seconds after WM_ENDSESSION.
  static constexpr DWORD kEndSessionNodeMs = 1000;
  static constexpr int kHotKeyId = 1;

  explicit MainFrameWindow(FrameHost& host);
  ~MainFrameWindow() override;

  static winkit::WindowClassInfo ClassInfo() {
    return {L"TovemoMainFrameWindow", 0, COLOR_WINDOW + 1, IDC_ARROW, kResourceId};
  }

  // Creates the top-level window (not shown) and loads accelerators 106;
  // null on failure. `showState` is the program entry's; the start-up job
  // shows the window itself.
  HWND Create(int showState = SW_SHOWNORMAL);

  RepositoryNavigatorWindow* Navigator() { return m_navigator.get(); }
  NetBarWindow& NetBar() { return m_netBar; }
  winkit::SplitterWindow& Splitter() { return m_splitter; }
  CategoryViewFrame& CategoryFrame() { return *m_categoryFrame; }
  AlbumViewFrameContainerWindow& AlbumContainer() { return *m_albumContainer; }
  HWND StatusBar() const { return m_layout.StatusBar(); }
  const winkit::UpdateUi& UpdateUiMap() const { return m_updateUi; }
  const TrayIcon& Tray() const { return m_tray; }
  bool UserInterfaceEnabled() const { return m_uiEnabled; }
  bool Closing() const { return m_closing; }
  // A WM_CLOSE that came while an operation had the interface disabled.
  bool ClosePending() const { return m_closePending; }
  bool HotKeyRegistered() const { return m_hotKeyRegistered; }
  // What RegisterHotKey was asked for (0 and 0 when nothing was).
  UINT HotKeyModifiers() const { return m_hotKeyModifiers; }
  UINT HotKeyKey() const { return m_hotKeyKey; }
  // How often the destroy clean-up ran (at most once).
  int CleanUpCount() const { return m_cleanUps; }
  uint32_t PendingVersion() const { return m_pendingVersion; }
  VersionCheckRunner* VersionRunner() const { return m_versionRunner.Get(); }
  DWORD SinkCookie() const { return m_sink.Cookie(); }
  // The personal page of the node's user; empty when there is none or the
  // name does not pass the sign-in name rule.
  std::wstring PersonalPageUrl();
  // Opens the personal page (the shell by default).
  void SetUrlLauncher(UrlLauncher launch) { m_launch = launch; }

  bool PreTranslateMessage(MSG* message) override;
  bool OnIdle() override;
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnClose(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEndSession(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSettingChange(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnThemeChanged(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnHotKey(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSysCommand(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnInstanceProbe(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnVersionCheckResult(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnOperationBusy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSignInResult(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetStatusText(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnOpenAlbum(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnTrayMessage(UINT, WPARAM, LPARAM, bool&);
  // Commands and notifications (main_frame_commands.cpp).
  LRESULT OnRestore(WORD, WORD, HWND, bool&);
  LRESULT OnOptions(WORD, WORD, HWND, bool&);
  LRESULT OnSupport(WORD, WORD, HWND, bool&);
  LRESULT OnCheckVersion(WORD, WORD, HWND, bool&);
  LRESULT OnSignInSheet(WORD, WORD, HWND, bool&);
  LRESULT OnSignOut(WORD, WORD, HWND, bool&);
  LRESULT OnCancelSignIn(WORD, WORD, HWND, bool&);
  LRESULT OnSignInSaved(WORD, WORD, HWND, bool&);
  LRESULT OnChangePassword(WORD, WORD, HWND, bool&);
  LRESULT OnOpenPage(WORD, WORD, HWND, bool&);
  LRESULT OnCopyAddress(WORD, WORD, HWND, bool&);
  LRESULT OnSynchronize(WORD, WORD, HWND, bool&);
  LRESULT OnShowPicture(WORD, WORD, HWND, bool&);
  LRESULT OnShowThumbnails(WORD, WORD, HWND, bool&);
  LRESULT OnShowAlbumInfo(WORD, WORD, HWND, bool&);
  LRESULT OnNewAlbum(WORD, WORD, HWND, bool&);  // from the toolbar and from the menu
  LRESULT OnNewCategory(WORD, WORD, HWND, bool&);
  LRESULT OnDeleteSelection(WORD, WORD, HWND, bool&);
  LRESULT OnExpandAll(WORD, WORD, HWND, bool&);
  LRESULT OnCollapseAll(WORD, WORD, HWND, bool&);
  LRESULT OnRenameSelection(WORD, WORD, HWND, bool&);
  LRESULT OnAbout(WORD, WORD, HWND, bool&);
  LRESULT OnExitFrame(WORD, WORD, HWND, bool&);
  LRESULT OnViewNetBar(WORD, WORD, HWND, bool&);
  LRESULT OnViewStatusBar(WORD, WORD, HWND, bool&);
  LRESULT OnToolbarDropDown(int, NMHDR*, bool&);
  LRESULT OnNavigatorNewCategory(int, NMHDR*, bool&);
  LRESULT OnNavigatorNewAlbum(int, NMHDR*, bool&);
  LRESULT OnNavigatorDelete(int, NMHDR*, bool&);
  LRESULT OnNavigatorSelChange(int, NMHDR*, bool&);
  // Whether a notification came from the navigator; `handled` false when not.
  bool FromNavigator(const NMHDR* header, bool& handled) const;
  HRESULT OnStateChange(DISPPARAMS* params);
  bool TrayChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool UpdateUiChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool LayoutChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  bool CreateChildren();
  void AutoSignIn();
  void MinimizeToTray();
  // Restored when minimised or hidden, and brought forward with its open
  // modal window; the taskbar button flashes when the system refuses.
  void ComeForward();
  // The tray icon added, or its retry timer running until it is.
  void AddTrayIcon(bool again);
  void ShowNewAlbumMenu(HWND toolbar);
  void ExpandAllCategories(bool expand);
  // Shows a hidden bar or hides a shown one, with its command's check mark.
  void ToggleBar(HWND bar, UINT commandId);
  void RunAlbumWizard(int64_t notifiedCategory);
  void DeleteSelection();
  bool ConfirmDelete(const std::wstring& name, UINT namedId, UINT plainId, UINT captionId);
  void RenameSelection();
  void RegisterHotKeyFromSettings();
  // The node's state to the tray; values above 7 change nothing.
  void ApplyNodeState(long state);
  void UpdateCommandStates();
  void OnSelectionChanged();
  // With nothing selected in the navigator the category frame shows the
  // main category, where albums go unless a category is chosen.
  void ShowMainCategory();
  void ShowPane(HWND pane);
  void ShowMessage(UINT textId, UINT type);
  // WM_CLOSE's work: node clean-up, then the window goes.
  void CloseNow();
  void CloseOwnedModalWindows();
  // The destroy clean-up; runs once however often it is asked.
  void CleanUp();
  void StartVersionCheck();
  void StopVersionCheck();

  static const winkit::EventSink<MainFrameWindow>::Entry kNodeEvents[];
  static const winkit::UpdateUi::Entry kUpdateUiEntries[];

  FrameHost& m_host;
  SignInFlow m_signIn;
  winkit::FrameLayout m_layout;
  winkit::UpdateUi m_updateUi;
  winkit::EventSink<MainFrameWindow> m_sink;
  HACCEL m_accelerators = nullptr;
  NetBarWindow m_netBar;
  winkit::SplitterWindow m_splitter{true};
  std::unique_ptr<RepositoryNavigatorWindow> m_navigator;
  std::unique_ptr<CategoryViewFrame> m_categoryFrame;
  std::unique_ptr<AlbumViewFrameContainerWindow> m_albumContainer;
  TrayIcon m_tray;
  UrlLauncher m_launch = &ShellOpenUrl;
  UINT m_trayMessage = 0;
  UINT m_taskbarCreatedMessage = 0;  // the shell (re)started: icons are gone
  UINT m_defaultTrayCommand = 0;
  UINT m_hotKeyModifiers = 0;
  UINT m_hotKeyKey = 0;
  int m_cleanUps = 0;
  bool m_created = false;
  UINT_PTR m_signInTimer = 0;
  UINT_PTR m_versionTimer = 0;
  bool m_firstIdle = true;
  bool m_minimizing = false;
  // A newer version found while a modal window had the frame: offered
  // once the frame is the thread's own again (0 when none).
  uint32_t m_pendingVersion = 0;
  bool m_closing = false;
  bool m_closePending = false;
  bool m_uiEnabled = true;
  bool m_cleanedUp = false;
  bool m_hotKeyRegistered = false;
  bool m_loopRegistered = false;
  kelcore::InterfacePtr<qvIThread> m_versionThread;
  kelcore::InterfacePtr<VersionCheckRunner> m_versionRunner;
};

}  // namespace tovemo
