// A splitter between two pane windows of a host window: vertical (panes
// left and right of the bar) or horizontal (above and below). As a mixin the
// host chains its map to ProcessSplitterMessage; SplitterWindow
// (splitter_window.h) is the same as a window of its own.
//
// The position is the bar's offset from the splitter rectangle's left (or
// top) edge, kept so that each pane has at least the minimum size when the
// rectangle allows it. A position asked for before the host has a size is
// applied at the first layout.
#pragma once

#include <windows.h>

namespace winkit {

class Splitter {
 public:
  static constexpr int kBothPanes = -1;
  static constexpr int kDefaultPosition = -1;

  explicit Splitter(bool vertical) : m_vertical(vertical) {}
  virtual ~Splitter() = default;
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  // The host window; set by the first message the chain sees, or here.
  void SetHost(HWND host) { m_host = host; }
  HWND Host() const { return m_host; }

  void SetPanes(HWND first, HWND second, bool update = true);
  void SetPane(int index, HWND pane, bool update = true);
  HWND Pane(int index) const { return index == 0 || index == 1 ? m_panes[index] : nullptr; }

  void SetBarWidth(int width) { m_barWidth = width > 0 ? width : 1; }
  int BarWidth() const { return m_barWidth; }
  void SetMinimumPaneSize(int size) { m_minimumPane = size > 0 ? size : 0; }
  int MinimumPaneSize() const { return m_minimumPane; }

  // kDefaultPosition: the middle. False when nothing changed.
  bool SetSplitterPos(int position = kDefaultPosition, bool update = true);
  int SplitterPos() const { return m_position; }

  // kBothPanes, 0 (first only) or 1 (second only).
  void SetSinglePaneMode(int mode);
  int SinglePaneMode() const { return m_singlePane; }
  void SetDefaultActivePane(int pane) { m_defaultPane = pane == 1 ? 1 : 0; }
  int DefaultActivePane() const { return m_defaultPane; }
  // Focuses the default active pane (or the one pane shown).
  bool FocusDefaultPane();

  // The area the splitter divides: the host's client area by default.
  void SetSplitterRect(const RECT* rect, bool update = true);
  const RECT& SplitterRect() const { return m_rect; }
  // Places and shows or hides the panes for the current state.
  void UpdateSplitterLayout();
  // The bar's rectangle (host client coordinates); false while only one
  // pane shows or no position is set.
  bool GetBarRect(RECT& bar) const;

  // Chain target: size, paint of the bar, cursor, drag, focus.
  bool ProcessSplitterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  // Paints the bar; by default in the button-face colour.
  virtual void DrawSplitterBar(HDC dc, const RECT& bar);

 private:
  int Extent() const;  // the rectangle's width (vertical) or height
  int Clamp(int position) const;
  bool OnBar(POINT point) const;

  bool m_vertical;
  HWND m_host = nullptr;
  HWND m_panes[2] = {};
  RECT m_rect = {};
  bool m_ownRect = false;  // the rectangle was given, not the client area
  int m_position = kDefaultPosition;
  bool m_positionPending = false;
  int m_requested = kDefaultPosition;
  int m_barWidth = 4;
  int m_minimumPane = 0;
  int m_singlePane = kBothPanes;
  int m_defaultPane = 0;
  bool m_dragging = false;
  int m_grab = 0;  // offset of the press inside the bar
};

}  // namespace winkit
