/*
 * Keeps one shell notification icon in step with the node's state. TrayStateFor turns a state
 * number into a row, Apply turns that row into a current icon, a tip and a started or stopped
 * timer, and NextFrame moves the animation on by one picture. m_data holds the latest icon and tip
 * even while nothing is shown, so a later add puts up the right ones. LoadIcons has to come before
 * Add or Apply, because the icon handles are null until then.
 */
#include "tray_icon.h"

#include <commctrl.h>
#include <wchar.h>

#include "skinpak/frame_ids.h"
#include "winkit/toolbar.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace tovemo {

// The state number is the row index, so the rows must stay in the order of the states. State 6
// gives the animation with the reconnecting tip; -1 or 8 returns false and leaves `out` untouched.
bool TrayStateFor(long nodeState, TrayState& out) {
  static const TrayState kTable[] = {
      {TrayState::kOffline, IDS_TRAY_OFFLINE, false},     // 0 Offline
      {TrayState::kOnline, IDS_TRAY_ONLINE, true},        // 1 Online
      {TrayState::kAnimate, IDS_TRAY_SIGNING_IN, false},  // 2 SignIn
      {TrayState::kAnimate, IDS_TRAY_SIGNING_IN, false},  // 3 SignInStatus
      {TrayState::kAnimate, IDS_TRAY_CANCELLING, false},  // 4 CancelSignIn
      {TrayState::kOnline, IDS_TRAY_SIGNING_OUT, false},  // 5 SignOut
      {TrayState::kAnimate, IDS_TRAY_RECONNECTING, false},  // 6 Reconnect
      {TrayState::kOffline, IDS_TRAY_CLOSING, false},     // 7 Cleanup
  };
  if (nodeState < 0 || nodeState >= static_cast<long>(sizeof kTable / sizeof kTable[0])) return false;
  out = kTable[nodeState];
  return true;
}

TrayArt TrayArtFor(int size) {
  static const TrayArt kDrawn[] = {
      {16, IDB_TRAY_ANIMATION}, {20, IDB_TRAY_ANIMATION_20}, {24, IDB_TRAY_ANIMATION_24}, {32, IDB_TRAY_ANIMATION_32}};
  // The first drawing at least as large as `size` wins, which needs the table in ascending order:
  // 18 takes the 20 pixel drawing, while 40 matches none and gets the last one, 32.
  for (const TrayArt& art : kDrawn) {
    if (art.drawnSize >= size) return art;
  }
  return kDrawn[sizeof kDrawn / sizeof kDrawn[0] - 1];
}

namespace {

// The icon `id` at `size` pixels, from its entry drawn at `drawnSize`.
HICON LoadTrayIcon(HINSTANCE resources, UINT id, int size, int drawnSize) {
  HICON drawn =
      static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(id), IMAGE_ICON, drawnSize, drawnSize, 0));
  // The caller owns the icon returned. CopyImage makes a separate one, so the drawn icon is
  // destroyed here; null means that loading or scaling failed.
  if (!drawn || drawnSize == size) return drawn;
  HICON scaled = static_cast<HICON>(CopyImage(drawn, IMAGE_ICON, size, size, 0));
  DestroyIcon(drawn);
  return scaled;
}

}  // namespace

TrayIcon::~TrayIcon() {
  // The shell's icon is taken down first, while the handles it was given still exist.
  Remove();
  DestroyIcons();
}

bool TrayIcon::LoadIcons() {
  // The notification area's size follows the system DPI (the program is
  // DPI aware): 16 at 96 DPI, 20, 24 and 32 at 120, 144 and 192.
  return LoadIcons(GetSystemMetrics(SM_CXSMICON));
}

bool TrayIcon::LoadIcons(int size) {
  DestroyIcons();
  HINSTANCE resources = winkit::WindowModule().ResourceInstance();
  const TrayArt art = TrayArtFor(size);
  m_online = LoadTrayIcon(resources, IDI_TRAY_ONLINE, size, art.drawnSize);
  m_offline = LoadTrayIcon(resources, IDI_TRAY_OFFLINE, size, art.drawnSize);
  // The frames' cells are square with magenta, their top-left colour, as the mask.
  HIMAGELIST frames = winkit::LoadImageListFromBitmapAt(resources, art.bitmapId, art.drawnSize, size);
  if (frames) {
    int count = ImageList_GetImageCount(frames);
    for (int i = 0; i < count; ++i) {
      HICON icon = ImageList_GetIcon(frames, i, ILD_TRANSPARENT);
      if (icon) m_frames.push_back(icon);
    }
    ImageList_Destroy(frames);
  }
  // After a reload the offline icon is current until Apply or NextFrame chooses another.
  m_current = m_offline;
  // False when either state icon or the whole animation is missing, but whatever did load is kept
  // and used.
  return m_online && m_offline && !m_frames.empty();
}

void TrayIcon::DestroyIcons() {
  for (HICON icon : m_frames) DestroyIcon(icon);
  m_frames.clear();
  m_frameIndex = 0;
  if (m_online) DestroyIcon(m_online);
  if (m_offline) DestroyIcon(m_offline);
  m_online = m_offline = m_current = nullptr;
}

bool TrayIcon::Add(HWND window, UINT callbackMessage) {
  if (m_shown) return true;
  m_data.cbSize = sizeof(m_data);
  m_data.hWnd = window;
  m_data.uID = kIconId;
  m_data.uCallbackMessage = callbackMessage;
  return NotifyAdd();
}

bool TrayIcon::AddAgain() {
  if (!m_data.hWnd) return false;
  // An add that timed out may still have put the icon up, and a second add
  // of the same icon would be refused for good.
  m_data.uFlags = 0;
  Shell_NotifyIconW(NIM_DELETE, &m_data);
  return NotifyAdd();
}

bool TrayIcon::NotifyAdd() {
  m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  // m_current is copied again because LoadIcons changes it without touching m_data; the tip is the
  // one Apply stored last.
  m_data.hIcon = m_current;
  m_shown = Shell_NotifyIconW(NIM_ADD, &m_data) != FALSE;
  return m_shown;
}

void TrayIcon::Remove() {
  if (!m_shown) return;
  m_data.uFlags = 0;
  Shell_NotifyIconW(NIM_DELETE, &m_data);
  m_shown = false;
}

void TrayIcon::Modify(UINT flags) {
  // Skipping the shell loses nothing, as the callers have already put the new icon and tip into
  // m_data for the next add.
  if (!m_shown) return;
  m_data.uFlags = flags;
  Shell_NotifyIconW(NIM_MODIFY, &m_data);
}

void TrayIcon::Apply(const TrayState& state, const std::wstring& userName, HWND window, UINT_PTR timerId) {
  if (state.icon == TrayState::kAnimate) {
    m_animating = true;
    // Each animating state starts again at frame 0, and SetTimer with the same window and id
    // replaces the running timer instead of adding a second. Without frames the previous icon
    // stays.
    m_frameIndex = 0;
    if (!m_frames.empty()) m_current = m_frames[0];
    if (window) SetTimer(window, timerId, kAnimationMs, nullptr);
  } else {
    if (window) KillTimer(window, timerId);
    m_animating = false;
    m_frameIndex = 0;
    m_current = state.icon == TrayState::kOnline ? m_online : m_offline;
  }
  std::wstring tip = winkit::LoadResourceString(state.tipId);
  if (state.withUserName && !userName.empty()) tip += L" " + userName;
  // wcsncpy writes no terminator when it cuts a long tip, so the last element is kept free for the
  // zero set below.
  wcsncpy(m_data.szTip, tip.c_str(), sizeof m_data.szTip / sizeof m_data.szTip[0] - 1);
  m_data.szTip[sizeof m_data.szTip / sizeof m_data.szTip[0] - 1] = 0;
  m_data.hIcon = m_current;
  Modify(NIF_ICON | NIF_TIP);
}

void TrayIcon::NextFrame() {
  if (m_frames.empty()) return;
  // With 4 frames the index runs 0, 1, 2, 3, 0; the test for an empty list also keeps this from
  // dividing by zero.
  m_frameIndex = (m_frameIndex + 1) % m_frames.size();
  m_current = m_frames[m_frameIndex];
  m_data.hIcon = m_current;
  Modify(NIF_ICON);
}

bool TrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text) {
  if (!m_shown) return false;
  // The balloon goes into a copy, so that its text and flags don't stay in m_data for later
  // changes.
  NOTIFYICONDATAW balloon = m_data;
  balloon.uFlags = NIF_INFO;
  balloon.dwInfoFlags = NIIF_INFO;
  balloon.uTimeout = 10000;
  wcsncpy(balloon.szInfoTitle, title.c_str(), sizeof balloon.szInfoTitle / sizeof balloon.szInfoTitle[0] - 1);
  wcsncpy(balloon.szInfo, text.c_str(), sizeof balloon.szInfo / sizeof balloon.szInfo[0] - 1);
  if (!Shell_NotifyIconW(NIM_MODIFY, &balloon)) return false;
  ++m_balloons;
  return true;
}

}  // namespace tovemo
