// The splitter as a window ("WTL_SplitterWindow") and as a mixin: position
// rules, dragging the bar, single-pane modes and a host's own bar drawing.
#include <gtest/gtest.h>

#include "window_test_support.h"
#include "winkit/message_map.h"
#include "winkit/splitter.h"
#include "winkit/splitter_window.h"

namespace {

bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

RECT PlaceOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

HWND Pane(HWND parent) {
  return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(Splitter, WindowDividesItsClientAreaAndTheBarDrags) {
  RecordingWindow frame;
  ASSERT_NE(frame.CreateTopLevel(600, 400), nullptr);
  winkit::SplitterWindow splitter(true);
  RECT area = {0, 0, 403, 300};
  HWND window = splitter.Create(frame.Handle(), &area, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 7);
  ASSERT_NE(window, nullptr);
  wchar_t name[64];
  GetClassNameW(window, name, 64);
  EXPECT_STREQ(name, L"WTL_SplitterWindow");

  HWND left = Pane(window), right = Pane(window);
  splitter.SetBarWidth(3);
  splitter.SetMinimumPaneSize(100);
  splitter.SetPanes(left, right);
  splitter.SetSplitterPos();  // the default: the middle
  EXPECT_EQ(splitter.SplitterPos(), 200);
  EXPECT_EQ(PlaceOf(left).right, 200);
  EXPECT_EQ(PlaceOf(right).left, 203);
  EXPECT_EQ(PlaceOf(right).right, 403);
  EXPECT_EQ(PlaceOf(right).bottom, 300);

  // The minimum pane size bounds the position on both sides.
  splitter.SetSplitterPos(20);
  EXPECT_EQ(splitter.SplitterPos(), 100);
  splitter.SetSplitterPos(390);
  EXPECT_EQ(splitter.SplitterPos(), 403 - 3 - 100);

  // Drag the bar 50 pixels to the left.
  splitter.SetSplitterPos(250);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(251, 150));
  EXPECT_EQ(GetCapture(), window);
  SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(201, 150));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(201, 150));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(splitter.SplitterPos(), 200);
  EXPECT_EQ(PlaceOf(left).right, 200);
  // A press beside the bar does not drag.
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 150));
  EXPECT_NE(GetCapture(), window);

  // One pane only: it takes the whole area and the other hides.
  splitter.SetSinglePaneMode(1);
  splitter.UpdateSplitterLayout();
  EXPECT_FALSE(Shown(left));
  EXPECT_EQ(PlaceOf(right).left, 0);
  EXPECT_EQ(PlaceOf(right).right, 403);
  RECT bar;
  EXPECT_FALSE(splitter.GetBarRect(bar));
  EXPECT_EQ(splitter.DefaultActivePane(), 1);
  splitter.SetSinglePaneMode(winkit::Splitter::kBothPanes);
  splitter.UpdateSplitterLayout();
  EXPECT_TRUE(Shown(left));
  EXPECT_EQ(PlaceOf(left).right, 200);

  // Commands of the panes go on to the splitter's parent.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(33303, 0), 0);
  EXPECT_EQ(frame.log.back(), L"command:33303:0");

  // Resizing keeps the position when it still fits.
  SetWindowPos(window, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(splitter.SplitterPos(), 200);
  EXPECT_EQ(PlaceOf(right).right, 500);
  DestroyWindow(frame.Handle());
}

TEST(Splitter, MixinOfAHorizontalHostAppliesAPositionAskedForBeforeItHadASize) {
  class Host : public winkit::WindowImpl<Host>, public winkit::Splitter {
   public:
    Host() : Splitter(false) {}
    static winkit::WindowClassInfo ClassInfo() { return {L"WinkitSplitterHost"}; }
    int barsDrawn = 0;
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
      static const winkit::MessageEntry<Host> map[] = {
          winkit::Chain(&Host::ProcessSplitterMessage),
      };
      return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
    }

   protected:
    void DrawSplitterBar(HDC dc, const RECT& bar) override {
      ++barsDrawn;
      FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
  } host;
  RECT none = {0, 0, 0, 0};
  RecordingWindow frame;
  ASSERT_NE(frame.CreateTopLevel(), nullptr);
  ShowWindow(frame.Handle(), SW_SHOW);
  ASSERT_NE(host.Create(frame.Handle(), &none, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), nullptr);
  HWND top = Pane(host.Handle()), bottom = Pane(host.Handle());
  host.SetBarWidth(5);
  host.SetMinimumPaneSize(20);
  host.SetPanes(top, bottom);
  host.SetSplitterPos(150);  // no size yet: kept for the first layout
  SetWindowPos(host.Handle(), nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(host.SplitterPos(), 150);
  EXPECT_EQ(PlaceOf(top).bottom, 150);
  EXPECT_EQ(PlaceOf(bottom).top, 155);
  EXPECT_EQ(PlaceOf(bottom).right, 300);
  RedrawWindow(host.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(host.barsDrawn, 1);

  host.SetSinglePaneMode(0);
  host.UpdateSplitterLayout();
  EXPECT_FALSE(Shown(bottom));
  EXPECT_EQ(PlaceOf(top).bottom, 200);
  EXPECT_TRUE(host.FocusDefaultPane());
  EXPECT_EQ(GetFocus(), top);
  DestroyWindow(frame.Handle());
}
