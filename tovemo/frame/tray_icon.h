// The main frame's notification-area icon: one NOTIFYICONDATA (icon id 201)
// whose icon and tip follow the node's state, with a small animation of
// the image-list frames while the node is busy, and the one-time balloon.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace tovemo {

// What the tray shows for a node state (NodeStateEnum).
struct TrayState {
  enum Icon { kOnline, kOffline, kAnimate };
  Icon icon;
  UINT tipId;
  bool withUserName;  // the tip names the signed-in user
};
// False for a state without a row (above 7): nothing changes then.
bool TrayStateFor(long nodeState, TrayState& out);

// The tray's art for an icon of `size` pixels: the drawing of that size
// when there is one (16, 20, 24, 32), else the next larger drawing (32 above
// it), to be scaled to `size`; `bitmapId` is the animation strip drawn so.
struct TrayArt {
  int drawnSize;
  UINT bitmapId;
};
TrayArt TrayArtFor(int size);

class TrayIcon {
 public:
  static constexpr UINT kIconId = 201;
  static constexpr UINT kAnimationMs = 300;

  TrayIcon() = default;
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Loads the two state icons (108 online, 109 offline) and the animation
  // frames (strips 110, 113 to 115) from the resource instance at the
  // system's small-icon size (16 at 96 DPI, 24 at 144), from the art drawn
  // at that size.
  bool LoadIcons();
  // The same at `size` pixels.
  bool LoadIcons(int size);
  // NIM_ADD for `window` with `callbackMessage`, the current icon and tip.
  bool Add(HWND window, UINT callbackMessage);
  // After the shell lost the icon (it restarted) or refused the first add:
  // whatever of the icon is left is deleted and it is added again. False
  // before Add was called and while the shell refuses.
  bool AddAgain();
  // NIM_DELETE when shown; safe to call again.
  void Remove();

  // Applies a row of the state table; `userName` is used when the row
  // names the user. Starts or stops the animation timer of `window`.
  void Apply(const TrayState& state, const std::wstring& userName, HWND window, UINT_PTR timerId);
  // The next animation frame (cyclic), shown when the icon is.
  void NextFrame();
  // NIF_INFO balloon.
  bool ShowBalloon(const std::wstring& title, const std::wstring& text);

  bool Shown() const { return m_shown; }
  bool Animating() const { return m_animating; }
  HICON CurrentIcon() const { return m_current; }
  HICON OnlineIcon() const { return m_online; }
  HICON OfflineIcon() const { return m_offline; }
  size_t FrameCount() const { return m_frames.size(); }
  HICON Frame(size_t index) const { return index < m_frames.size() ? m_frames[index] : nullptr; }
  size_t FrameIndex() const { return m_frameIndex; }
  std::wstring Tip() const { return m_data.szTip; }
  int BalloonsShown() const { return m_balloons; }

 private:
  void Modify(UINT flags);
  bool NotifyAdd();
  void DestroyIcons();

  NOTIFYICONDATAW m_data = {};
  bool m_shown = false;
  bool m_animating = false;
  HICON m_online = nullptr;
  HICON m_offline = nullptr;
  HICON m_current = nullptr;
  std::vector<HICON> m_frames;
  size_t m_frameIndex = 0;
  int m_balloons = 0;
};

}  // namespace tovemo
