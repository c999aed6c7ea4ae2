// The view frame and its header: layout by the metrics, tabs and their
// activation, the keyboard, toolbars in the header and the command fan-out.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "frames_test_support.h"
#include "ui_palette.h"
#include "view_frame_window.h"
#include "view_header_layout.h"
#include "skinpak/frames_ids.h"
#include "winkit/message_map.h"

using testsupport::PumpPending;
using frames_test::RecordingView;

namespace {

// A frame with a counter for one command and an optional veto of tab changes.
class TestFrame : public tovemo::ViewFrameWindow {
 public:
  TestFrame() : ViewFrameWindow(frames_test::Host()) {}
  int handled = 0;
  bool veto = false;

 protected:
  bool ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    static const winkit::MessageEntry<TestFrame> map[] = {
        winkit::OnCommand(33201, &TestFrame::OnCount),
        winkit::OnNotify(kHeaderId, TCN_SELCHANGING, &TestFrame::OnChanging),
        winkit::Chain(&TestFrame::Base),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }

 private:
  LRESULT OnCount(WORD, WORD, HWND, bool&) {
    ++handled;
    return 0;
  }
  LRESULT OnChanging(int, NMHDR*, bool&) { return veto ? 1 : 0; }
  bool Base(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ProcessViewFrameMessage(window, message, wParam, lParam, result);
  }
};

class ViewFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent = frames_test::TestParent();
    ASSERT_NE(m_parent, nullptr);
    frame.SetHeaderStyle(tovemo::kFrameHeaderStyle);
    RECT rect = {0, 0, 600, 360};
    ASSERT_NE(frame.Create(m_parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS), nullptr);
    ASSERT_NE(a.CreateView(frame.Handle()), nullptr);
    ASSERT_NE(b.CreateView(frame.Handle()), nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_parent);
    PumpPending(50);
  }
  int TabCountOf() { return frame.Header().TabCount(); }

  HWND m_parent = nullptr;
  TestFrame frame;
  RecordingView a, b;
};

}  // namespace

TEST(ViewHeaderLayout, TabsFromTheRightToolbarsAndCaptionLeftOfThem) {
  tovemo::ViewHeaderLayoutInput input;
  input.client = {0, 0, 500, 30};
  input.tabFontHeight = 13;
  input.scrollBarWidth = 16;
  input.textWidths = {40, 0, 25};
  input.current = 1;
  input.frameToolbar = {46, 22};
  input.viewToolbar = {60, 22};
  tovemo::ViewHeaderLayoutResult layout = tovemo::LayOutViewHeader(input);
  // Right limit 500 - 3 - 16 - 1 = 480; tab 2 is 25 + 16 wide, tab 1 empty (16), tab 0 40 + 16.
  ASSERT_EQ(layout.tabs.size(), 3u);
  EXPECT_EQ(layout.tabs[2].right, 480);
  EXPECT_EQ(layout.tabs[2].left, 439);
  EXPECT_EQ(layout.tabs[1].right, 438 + 3);  // the current tab widened by 3 each side
  EXPECT_EQ(layout.tabs[1].left, 422 - 3);
  EXPECT_EQ(layout.tabs[0].right, 421);
  EXPECT_EQ(layout.tabs[0].left, 365);
  for (int i : {0, 2}) {
    EXPECT_EQ(layout.tabs[i].top, 30 - 19) << i;  // font + 2 x 3, on the bottom edge
    EXPECT_EQ(layout.tabs[i].bottom, 30) << i;
  }
  EXPECT_EQ(layout.tabs[1].top, 30 - 19 - 2);
  // Toolbars: the frame's 3 + 10 left of the tabs, the view's directly left of it, centred.
  EXPECT_EQ(layout.frameToolbar.right, 365 - 13);
  EXPECT_EQ(layout.frameToolbar.left, 365 - 13 - 46);
  EXPECT_EQ(layout.frameToolbar.top, 4);
  EXPECT_EQ(layout.viewToolbar.right, layout.frameToolbar.left);
  EXPECT_EQ(layout.viewToolbar.left, layout.frameToolbar.left - 60);
  // Caption from the left margin to 10 left of the leftmost toolbar; no icon.
  EXPECT_EQ(layout.icon.x, -1);
  EXPECT_EQ(layout.caption.left, 10);
  EXPECT_EQ(layout.caption.right, layout.viewToolbar.left - 10);
  EXPECT_EQ(layout.caption.top, 0);
  EXPECT_EQ(layout.caption.bottom, 30);
}

TEST(ViewHeaderLayout, IconCaptionWithoutToolbarsAndNarrowHeaders) {
  tovemo::ViewHeaderLayoutInput input;
  input.client = {0, 0, 300, 28};
  input.tabFontHeight = 13;
  input.scrollBarWidth = 16;
  input.textWidths = {30};
  input.current = 0;
  input.icon = true;
  tovemo::ViewHeaderLayoutResult layout = tovemo::LayOutViewHeader(input);
  EXPECT_EQ(layout.icon.x, 10);
  EXPECT_EQ(layout.icon.y, 6);  // (28 - 16) / 2
  EXPECT_EQ(layout.caption.left, 28);  // icon + 2
  EXPECT_EQ(layout.caption.right, layout.tabs[0].left + 3 - 10);  // the unwidened tab's left
  // Far too narrow: the caption is empty, never inverted; the tab keeps its width.
  input.client.right = 60;
  layout = tovemo::LayOutViewHeader(input);
  EXPECT_EQ(layout.caption.right, layout.caption.left);
  EXPECT_EQ(layout.tabs[0].right - layout.tabs[0].left, 30 + 16 + 6);
}

// A crowded header of width W with a 16-pixel scroll bar and one 40-pixel
// tab (current) whose left edge is at W - 20 - 56: the toolbars end 3 + 10
// left of it, at W - 89; an icon, so the caption starts at 28. The view
// toolbar (4 buttons of 20) and the frame toolbar (2 buttons of 23) sit left
// to right before the tabs; the caption's minimum is 120.
TEST(ViewHeaderLayout, TheCaptionGivesWayToItsMinimumAndThenTheToolbarsAreCutFromTheRight) {
  struct Case {
    const char* what;
    int width;          // W
    int captionWidth;   // of the whole caption
    int captionRight;   // expected
    int viewShown;      // pixels of the view toolbar that show (0: hidden)
    int frameShown;
  };
  const Case cases[] = {
      // Room for everything: the toolbars end at the tabs, the caption has the rest.
      {"room for all", 600, 150, 600 - 89 - 126 - 10, 80, 46},
      {"the caption shortened", 500, 500, 500 - 89 - 126 - 10, 80, 46},
      {"the caption at its minimum", 373, 500, 28 + 120, 80, 46},
      // Below it the frame toolbar loses its right button, then both.
      {"one frame button cut", 360, 500, 28 + 120, 80, 23},
      {"the frame toolbar hidden", 340, 500, 28 + 120, 80, 0},
      // Then the view toolbar loses buttons from the right, whole ones only.
      {"view buttons cut", 300, 500, 28 + 120, 40, 0},
      // A caption shorter than the minimum gives way at its own width.
      {"a short caption", 300, 60, 28 + 60, 80, 23},
      // No toolbar left: the caption reaches the tab again.
      {"both hidden", 250, 500, 250 - 76 - 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tovemo::ViewHeaderLayoutInput input;
    input.client = {0, 0, c.width, 30};
    input.tabFontHeight = 13;
    input.scrollBarWidth = 16;
    input.textWidths = {40};
    input.current = 0;
    input.icon = true;
    input.viewToolbar = {80, 22};
    input.viewToolbarEnds = {20, 40, 60, 80};
    input.frameToolbar = {46, 22};
    input.frameToolbarEnds = {23, 46};
    input.captionWidth = c.captionWidth;
    input.captionMinimum = 120;
    tovemo::ViewHeaderLayoutResult layout = tovemo::LayOutViewHeader(input);
    const int tabLeft = c.width - 20 - 56;
    ASSERT_EQ(layout.tabs.size(), 1u);
    EXPECT_EQ(layout.tabs[0].left, tabLeft - 3);  // the tab keeps its place
    EXPECT_EQ(layout.caption.left, 28);
    EXPECT_EQ(layout.caption.right, c.captionRight);
    EXPECT_EQ(layout.viewToolbar.right - layout.viewToolbar.left, c.viewShown);
    EXPECT_EQ(layout.frameToolbar.right - layout.frameToolbar.left, c.frameShown);
    // Nothing overlaps: caption, gap, view toolbar, frame toolbar, gap, tabs.
    if (c.viewShown) {
      EXPECT_GE(layout.viewToolbar.left, layout.caption.right + 10);
      EXPECT_LE(layout.viewToolbar.right, tabLeft - 13);
      EXPECT_EQ(layout.viewToolbar.top, 4);  // centred, cut or not
    }
    if (c.frameShown) {
      EXPECT_GE(layout.frameToolbar.left, layout.caption.right + 10);
      if (c.viewShown) {
        EXPECT_EQ(layout.frameToolbar.left, layout.viewToolbar.right);
      }
      EXPECT_LE(layout.frameToolbar.right, tabLeft - 13);
    }
  }
}

// Without button edges (not a toolbar), a cut may fall anywhere.
TEST(ViewHeaderLayout, AToolbarWithoutButtonEdgesIsCutAtTheTabs) {
  tovemo::ViewHeaderLayoutInput input;
  input.client = {0, 0, 300, 30};
  input.scrollBarWidth = 16;
  input.textWidths = {40};
  input.frameToolbar = {100, 22};
  input.captionWidth = 400;
  input.captionMinimum = 120;
  tovemo::ViewHeaderLayoutResult layout = tovemo::LayOutViewHeader(input);
  // Tab left 300 - 20 - 56 = 224; the toolbar from 10 + 120 + 10 to 224 - 13.
  EXPECT_EQ(layout.caption.right, 130);
  EXPECT_EQ(layout.frameToolbar.left, 140);
  EXPECT_EQ(layout.frameToolbar.right, 211);
}

TEST(ViewHeaderLayout, HeaderHeightTakesTheTallestPart) {
  EXPECT_EQ(tovemo::ViewHeaderHeight(13, 15, 0, 0), 13 + 8 + 8 + 1);
  EXPECT_EQ(tovemo::ViewHeaderHeight(13, 24, 0, 0), 24 + 8 + 1);
  EXPECT_EQ(tovemo::ViewHeaderHeight(13, 15, 22, 0), 22 + 8 + 1);
  EXPECT_EQ(tovemo::ViewHeaderHeight(13, 15, 22, 30), 30 + 8 + 1);
}

TEST_F(ViewFrameTest, HeaderHeightFollowsThePaletteAndTheHeaderSitsOnTop) {
  tovemo::UiPalette& palette = frames_test::Host().Palette();
  int expected = tovemo::ViewHeaderHeight(palette.Metrics(0).tmHeight, palette.Metrics(9).tmHeight, 0, 0);
  EXPECT_EQ(frame.HeaderHeight(), expected);
  RECT header = {};
  GetWindowRect(frame.Header().Handle(), &header);
  EXPECT_EQ(header.bottom - header.top, expected);
  EXPECT_EQ(GetWindowLongW(frame.Header().Handle(), GWL_STYLE) & 0xFFFF, static_cast<LONG>(tovemo::kFrameHeaderStyle));
  RECT client = {};
  GetClientRect(frame.Handle(), &client);
  RECT window = {};
  GetWindowRect(frame.Handle(), &window);
  EXPECT_EQ(window.right - window.left - (client.right - client.left), 2);  // the 1-pixel border
}

TEST_F(ViewFrameTest, FirstTabActivatesAtOnceLaterTabsDoNot) {
  EXPECT_EQ(frame.AddTab(a.Handle(), L"First"), 0);
  EXPECT_EQ(frame.CurrentView(), a.Handle());
  EXPECT_EQ(a.events, std::vector<UINT>({tovemo::WM_ACTIVATEVIEW}));
  EXPECT_TRUE(IsWindowVisible(a.Handle()));
  EXPECT_EQ(frame.AddTab(b.Handle(), L"Second"), 1);
  EXPECT_EQ(frame.CurrentView(), a.Handle());
  EXPECT_TRUE(b.events.empty());
  EXPECT_FALSE(IsWindowVisible(b.Handle()));
  EXPECT_EQ(frame.AddTab(nullptr, L"none"), -1);
  EXPECT_EQ(TabCountOf(), 2);

  // The view fills the client area under the header.
  RECT view = {}, client = {};
  GetClientRect(frame.Handle(), &client);
  GetWindowRect(a.Handle(), &view);
  MapWindowPoints(nullptr, frame.Handle(), reinterpret_cast<POINT*>(&view), 2);
  EXPECT_EQ(view.top, frame.HeaderHeight());
  EXPECT_EQ(view.bottom, client.bottom);
  EXPECT_EQ(view.right - view.left, client.right);
}

TEST_F(ViewFrameTest, SelectingSwitchesViewsOnceAndTheCurrentTabAgainDoesNothing) {
  frame.AddTab(a.Handle(), L"First");
  frame.AddTab(b.Handle(), L"Second");
  frame.SelectTab(b.Handle());
  EXPECT_EQ(frame.CurrentView(), b.Handle());
  EXPECT_EQ(a.events, std::vector<UINT>({tovemo::WM_ACTIVATEVIEW, tovemo::WM_DEACTIVATEVIEW}));
  EXPECT_EQ(b.events, std::vector<UINT>({tovemo::WM_ACTIVATEVIEW}));
  EXPECT_FALSE(IsWindowVisible(a.Handle()));
  EXPECT_TRUE(IsWindowVisible(b.Handle()));

  frame.SelectTab(b.Handle());
  EXPECT_EQ(b.events.size(), 1u);
  EXPECT_EQ(a.events.size(), 2u);

  RecordingView stranger;
  stranger.CreateView(frame.Handle());
  frame.SelectTab(stranger.Handle());  // no tab holds it
  EXPECT_EQ(frame.CurrentView(), b.Handle());

  frame.veto = true;  // TCN_SELCHANGING answered 1
  frame.SelectTab(a.Handle());
  EXPECT_EQ(frame.CurrentView(), b.Handle());
  EXPECT_EQ(frame.Header().Current(), 1);
}

TEST_F(ViewFrameTest, ArrowKeysOnTheHeaderMoveBetweenTabsAndStopAtTheEnds) {
  frame.AddTab(a.Handle(), L"First");
  frame.AddTab(b.Handle(), L"Second");
  HWND header = frame.Header().Handle();
  SendMessageW(header, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(frame.CurrentView(), a.Handle());
  SendMessageW(header, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(frame.CurrentView(), b.Handle());
  SendMessageW(header, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(frame.CurrentView(), b.Handle());
  EXPECT_EQ(b.events.size(), 1u);
  SendMessageW(header, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(frame.CurrentView(), a.Handle());

  // Keys sent to the frame go on to the current view.
  SendMessageW(frame.Handle(), WM_KEYDOWN, 'X', 0);
  EXPECT_EQ(a.keys, std::vector<WPARAM>({'X'}));
}

TEST_F(ViewFrameTest, ClickOnATabSelectsItAndTheCurrentTabUsesTheBoldFont) {
  frame.AddTab(a.Handle(), L"First");
  frame.AddTab(b.Handle(), L"Second");
  tovemo::ViewHeaderWindow& header = frame.Header();
  RECT second = header.Tab(1).rect;
  SendMessageW(header.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.left + 4, second.bottom - 3));
  SendMessageW(header.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(second.left + 4, second.bottom - 3));
  EXPECT_EQ(frame.CurrentView(), b.Handle());
  EXPECT_EQ(header.TabFontIndex(1), 1);
  EXPECT_EQ(header.TabFontIndex(0), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // A press beside the tabs selects nothing.
  SendMessageW(header.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(header.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(frame.CurrentView(), b.Handle());
}

TEST(ViewHeaderStyle, WithoutTheBoldFlagTheCurrentTabUsesFontZero) {
  HWND parent = frames_test::TestParent();
  TestFrame frame;
  frame.SetHeaderStyle(0x0040);
  RECT rect = {0, 0, 400, 200};
  ASSERT_NE(frame.Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE), nullptr);
  RecordingView view;
  view.CreateView(frame.Handle());
  frame.AddTab(view.Handle(), L"Only");
  EXPECT_EQ(frame.Header().TabFontIndex(0), 0);
  DestroyWindow(parent);
}

TEST_F(ViewFrameTest, CommandsReachTheViewOnceAndABouncedCommandIsHandledOnce) {
  frame.AddTab(a.Handle(), L"First");
  // A menu or accelerator command (no control): the view gets it, forwards
  // it back to the frame, and the frame handles it exactly once.
  SendMessageW(frame.Handle(), WM_COMMAND, MAKEWPARAM(33201, 0), 0);
  EXPECT_EQ(a.commands, std::vector<WORD>({33201}));
  EXPECT_EQ(frame.handled, 1);

  // From a toolbar button in the header: the same.
  HWND toolbar = frame.CreateHeaderToolbar(IDR_CATEGORY_FRAME_TOOLBAR);
  ASSERT_NE(toolbar, nullptr);
  frame.SetFrameToolbar(toolbar);
  SendMessageW(frame.Header().Handle(), WM_COMMAND, MAKEWPARAM(33201, BN_CLICKED), reinterpret_cast<LPARAM>(toolbar));
  EXPECT_EQ(a.commands.size(), 2u);
  EXPECT_EQ(frame.handled, 2);

  // From a control inside the view: not sent back to the view.
  HWND button = CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD, 0, 0, 10, 10, a.Handle(), nullptr, nullptr, nullptr);
  SendMessageW(frame.Handle(), WM_COMMAND, MAKEWPARAM(33201, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(a.commands.size(), 2u);
  EXPECT_EQ(frame.handled, 3);
}

TEST_F(ViewFrameTest, HeaderToolbarsAreFlatTransparentAndTheViewToolbarFollowsTheTab) {
  HWND frameToolbar = frame.CreateHeaderToolbar(IDR_ALBUM_FRAME_TOOLBAR);
  ASSERT_NE(frameToolbar, nullptr);
  EXPECT_EQ(GetParent(frameToolbar), frame.Header().Handle());
  LONG style = GetWindowLongW(frameToolbar, GWL_STYLE);
  EXPECT_EQ(style & 0x4600114C, 0x4600114C);
  EXPECT_EQ(style & (TBSTYLE_FLAT | TBSTYLE_TRANSPARENT), TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
  // Drop-down arrows and mixed buttons (Wine's toolbar keeps no hide-clipped flag).
  EXPECT_EQ(SendMessageW(frameToolbar, TB_GETEXTENDEDSTYLE, 0, 0) & 0x09, 0x09);
  EXPECT_EQ(SendMessageW(frameToolbar, TB_BUTTONCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(frame.Handle(), tovemo::WM_CREATEHEADERTOOLBAR, 999, 0), 0);  // no such toolbar
  frame.SetFrameToolbar(frameToolbar);

  a.toolbar = reinterpret_cast<HWND>(SendMessageW(frame.Handle(), tovemo::WM_CREATEHEADERTOOLBAR, IDR_PICTURE_PANE_TOOLBAR, 0));
  ASSERT_NE(a.toolbar, nullptr);
  ShowWindow(a.toolbar, SW_HIDE);
  frame.AddTab(a.Handle(), L"With toolbar");
  frame.AddTab(b.Handle(), L"Without");
  EXPECT_EQ(frame.Header().ViewToolbar(), a.toolbar);
  EXPECT_TRUE(IsWindowVisible(a.toolbar));
  RECT viewBar = {}, frameBar = {};
  GetWindowRect(a.toolbar, &viewBar);
  GetWindowRect(frameToolbar, &frameBar);
  EXPECT_EQ(viewBar.right, frameBar.left);

  frame.SelectTab(b.Handle());
  EXPECT_EQ(frame.Header().ViewToolbar(), nullptr);
  EXPECT_FALSE(IsWindowVisible(a.toolbar));
  frame.SelectTab(a.Handle());
  EXPECT_TRUE(IsWindowVisible(a.toolbar));

  // A view that changes its toolbar tells the frame.
  a.toolbar = nullptr;
  NMHDR changed = {a.Handle(), 7, tovemo::kViewHeaderChanged};
  SendMessageW(frame.Handle(), WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&changed));
  EXPECT_EQ(frame.Header().ViewToolbar(), nullptr);
}

TEST_F(ViewFrameTest, TabsArePaintedInTheirPaletteColoursAndTheHotTabFollowsTheMouse) {
  frame.AddTab(a.Handle(), L"First");
  frame.AddTab(b.Handle(), L"Second");
  tovemo::ViewHeaderWindow& header = frame.Header();
  tovemo::UiPalette& palette = frames_test::Host().Palette();
  auto fillOf = [&](int index) {
    InvalidateRect(header.Handle(), nullptr, FALSE);
    UpdateWindow(header.Handle());
    const RECT& tab = header.Tab(index).rect;
    HDC dc = GetDC(header.Handle());
    COLORREF colour = GetPixel(dc, tab.left + 3, (tab.top + tab.bottom) / 2);
    ReleaseDC(header.Handle(), dc);
    return colour;
  };
  EXPECT_EQ(fillOf(0), palette.Colour(38));  // current: frame 39, fill 38
  EXPECT_EQ(fillOf(1), palette.Colour(41));  // other: frame 42, fill 41
  const RECT& second = header.Tab(1).rect;
  SendMessageW(header.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(second.left + 5, second.bottom - 4));
  EXPECT_EQ(header.Hot(), 1);
  EXPECT_EQ(fillOf(1), palette.Colour(44));  // hot: frame 45, fill 44
  SendMessageW(header.Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(header.Hot(), -1);
  EXPECT_EQ(fillOf(1), palette.Colour(41));
}
