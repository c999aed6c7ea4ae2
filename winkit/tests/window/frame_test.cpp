// Frame pieces: the frame layout with menu prompts, a test frame with
// toolbar, splitter and status bar (captured when WINKIT_SCREENSHOT names a
// file), the hyperlink, the non-client border, the back buffer, the event
// sink with its cookie rule, and the program manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "screen.h"
#include "window_test_ids.h"
#include "window_test_support.h"
#include "winkit/common_controls.h"
#include "winkit/connection_points.h"
#include "winkit/dialog.h"
#include "winkit/event_sink.h"
#include "winkit/frame_layout.h"
#include "winkit/gdi.h"
#include "winkit/hyperlink.h"
#include "winkit/message_map.h"
#include "winkit/nonclient_border.h"
#include "winkit/splitter_window.h"
#include "winkit/toolbar.h"

namespace {

// Converts a child's screen rectangle to its parent's client coordinates, so that bars and client
// area can be compared edge by edge. The frame tests use it on a test frame that builds its
// toolbar, status bar and splitter while WM_CREATE runs and leaves later messages to the frame
// layout. The remaining tests stand alone: they send messages to real windows, read pixels back
// from device contexts, or join an event source and a sink that both live on the stack.
RECT PlaceOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Combines a window with the frame layout. Its own WM_CREATE handler comes first in the map, and
// the chained ProcessFrameMessage gets what the map has not handled, such as WM_MENUSELECT.
class TestFrame : public winkit::WindowImpl<TestFrame>, public winkit::FrameLayout {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"WinkitTestFrameWindow", 0, COLOR_WINDOW + 1}; }
  winkit::SplitterWindow splitter{true};
  HWND toolbar = nullptr;
  HWND left = nullptr;
  HWND right = nullptr;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    static const winkit::MessageEntry<TestFrame> map[] = {
        winkit::OnMessage(WM_CREATE, &TestFrame::OnCreate),
        winkit::Chain(&TestFrame::ProcessFrameMessage),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }

  // The order matters: the bars and the client are registered before UpdateLayout, and the
  // splitter position comes last because it depends on the width the layout gives. Returning -1
  // makes window creation fail, so Create answers null in the test.
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&) {
    toolbar = winkit::CreateToolbarFromResource(
        m_hwnd, IDR_TOOLBAR, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE);
    if (!toolbar) return -1;
    SetTopBar(toolbar);
    RECT size;
    // CCS_NORESIZE stops the toolbar from choosing its own size, so its height is derived from the
    // bottom edge of the first button plus 4. The width of 100 is only a start; after the layout
    // the bar spans the frame.
    SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&size));
    SetWindowPos(toolbar, nullptr, 0, 0, 100, size.bottom + 4, SWP_NOMOVE | SWP_NOZORDER);
    // The idle text given here is what the bar shows again when a menu closes.
    if (!CreateStatusBar(m_hwnd, winkit::LoadResourceString(IDS_IDLE),
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, 59393)) {
      return -1;
    }
    // The splitter must exist before the two panes, which are created as its children.
    if (!splitter.Create(m_hwnd, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS)) return -1;
    SetClient(splitter.Handle());
    left = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTBOXW, nullptr,
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
                           splitter.Handle(), nullptr, nullptr, nullptr);
    right = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"Right pane", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 0,
                            0, splitter.Handle(), nullptr, nullptr, nullptr);
    for (const wchar_t* item : {L"Main category", L"Holidays 2024", L"Family", L"Garden"}) {
      SendMessageW(left, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    splitter.SetBarWidth(3);
    splitter.SetMinimumPaneSize(100);
    splitter.SetPanes(left, right, false);
    // The splitter was created without a rectangle, so the width read below has a meaning only
    // after this layout.
    UpdateLayout(m_hwnd);
    RECT client;
    GetClientRect(splitter.Handle(), &client);
    // A quarter of the width less 5: a client 620 wide gives 155 - 5 = 150, which is above the
    // minimum pane size of 100.
    splitter.SetSplitterPos(client.right / 4 - 5);
    return 0;
  }
};

}  // namespace

// The frame lays itself out in WM_CREATE, before it is first shown: the bars
// count by their own visibility, so showing the frame moves nothing.
TEST(FrameLayout, TheLayoutMadeBeforeTheFirstShowLeavesTheBarsTheirRoom) {
  TestFrame frame;
  RECT rect = {20, 20, 660, 440};
  ASSERT_NE(frame.Create(nullptr, &rect, L"Tovemo frame pieces", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), nullptr);
  // While the frame is hidden, IsWindowVisible answers false for its children too, whatever their
  // own style says. A layout that asked it here would give the bars no room.
  ASSERT_FALSE(IsWindowVisible(frame.Handle()));
  const RECT top = PlaceOf(frame.TopBar()), status = PlaceOf(frame.StatusBar()), hidden = PlaceOf(frame.Client());
  // Without this check a toolbar of no height would satisfy the comparisons below.
  EXPECT_GT(top.bottom, 0);
  EXPECT_EQ(hidden.top, top.bottom);
  EXPECT_EQ(hidden.bottom, status.top);

  ShowWindow(frame.Handle(), SW_SHOW);
  UpdateWindow(frame.Handle());
  const RECT shown = PlaceOf(frame.Client());
  // The whole rectangle must match, not only its height, so a shift sideways would fail as well.
  EXPECT_TRUE(EqualRect(&shown, &hidden)) << "the client moved from " << hidden.top << ".." << hidden.bottom << " to "
                                          << shown.top << ".." << shown.bottom;
}

TEST(FrameLayout, TopBarStatusBarAndClientShareTheFrame) {
  TestFrame frame;
  RECT rect = {20, 20, 660, 440};
  ASSERT_NE(frame.Create(nullptr, &rect, L"Tovemo frame pieces", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), nullptr);
  ShowWindow(frame.Handle(), SW_SHOW);
  UpdateWindow(frame.Handle());
  RECT client;
  GetClientRect(frame.Handle(), &client);
  RECT top = PlaceOf(frame.TopBar()), status = PlaceOf(frame.StatusBar()), middle = PlaceOf(frame.Client());
  EXPECT_EQ(top.top, 0);
  EXPECT_EQ(top.right, client.right);
  // The client starts exactly where the toolbar ends and stops where the status bar starts, with
  // neither gap nor overlap.
  EXPECT_EQ(middle.top, top.bottom);
  EXPECT_EQ(middle.bottom, status.top);
  EXPECT_EQ(status.bottom, client.bottom);
  // The same formula as in OnCreate, applied to the shown client: the position set during creation
  // has survived the first show.
  EXPECT_EQ(frame.splitter.SplitterPos(), middle.right / 4 - 5);
  EXPECT_EQ(PlaceOf(frame.left).right, frame.splitter.SplitterPos());

  // A hidden top bar gives its room to the client.
  ShowWindow(frame.TopBar(), SW_HIDE);
  // The test asks for a new layout itself after each change of the toolbar's visibility.
  frame.UpdateLayout(frame.Handle());
  EXPECT_EQ(PlaceOf(frame.Client()).top, 0);
  ShowWindow(frame.TopBar(), SW_SHOW);
  frame.UpdateLayout(frame.Handle());

  // Menu prompts: the status part of the command's string, then back.
  SendMessageW(frame.Handle(), WM_MENUSELECT, MAKEWPARAM(ID_FIRST_COMMAND, MF_STRING), 1);
  // The prompt uses the status bar's simple mode, which leaves the texts of the normal parts
  // untouched underneath.
  EXPECT_TRUE(SendMessageW(frame.StatusBar(), SB_ISSIMPLE, 0, 0));
  wchar_t text[128] = {};
  SendMessageW(frame.StatusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));  // the simple part
  EXPECT_STREQ(text, L"Runs the first command");
  SendMessageW(frame.Handle(), WM_MENUSELECT, MAKEWPARAM(ID_SECOND_COMMAND, MF_STRING), 1);
  SendMessageW(frame.StatusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  // A command string without a tooltip part is shown whole.
  EXPECT_STREQ(text, L"Second without a tooltip");
  // Flags of 0xFFFF with a null menu handle are how Windows reports that the menu has closed. The
  // bar must then leave simple mode and show its idle text.
  SendMessageW(frame.Handle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_FALSE(SendMessageW(frame.StatusBar(), SB_ISSIMPLE, 0, 0));
  SendMessageW(frame.StatusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Ready");

  wchar_t path[MAX_PATH];
  // The call answers 0 when the variable is not set, so a normal run skips the capture.
  if (GetEnvironmentVariableW(L"WINKIT_SCREENSHOT", path, MAX_PATH)) {
    SetForegroundWindow(frame.Handle());
    SendMessageW(frame.left, LB_SETCURSEL, 1, 0);
    // The condition never comes true, so the pump runs to its limit of 500 and gives the windows
    // time to paint before the capture.
    testsupport::PumpUntil([] { return false; }, 500);
    EXPECT_TRUE(testsupport::SaveScreenBmp(testsupport::ClientOnScreen(frame.Handle()), path));
  }
  DestroyWindow(frame.Handle());
}

TEST(Hyperlink, AStaticOfADialogBecomesALinkThatNavigates) {
  class Plain : public winkit::Dialog {
    bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  } dialog;
  HWND window = dialog.Create(nullptr, IDD_VALUES);
  ASSERT_NE(window, nullptr);
  // Declared before the link, so it is destroyed after it; the link's callback holds a reference
  // to this list.
  std::vector<std::wstring> opened;
  winkit::Hyperlink link;
  // The callback records the target, so the test opens no browser.
  ASSERT_TRUE(link.Attach(GetDlgItem(window, IDC_LINK), L"https://example.test/forgot", L"Forgot your password?",
                          [&](const std::wstring& target) { opened.push_back(target); }));
  EXPECT_EQ(winkit::WindowText(link.Handle()), L"Forgot your password?");
  EXPECT_TRUE(GetWindowLongW(link.Handle(), GWL_STYLE) & WS_TABSTOP);
  // A plain static control answers HTTRANSPARENT and lets the mouse through to its parent. As a
  // link it must answer HTCLIENT to receive clicks.
  EXPECT_EQ(SendMessageW(link.Handle(), WM_NCHITTEST, 0, 0), HTCLIENT);
  SendMessageW(link.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  SendMessageW(link.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(30000, 2));  // released outside
  SendMessageW(link.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  // Of the three inputs two count: the release inside the link and the Enter key. The release at x
  // 30000 lies outside and must not navigate.
  EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://example.test/forgot", L"https://example.test/forgot"}));
  // Paints the link synchronously while it is attached; no result is compared.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  DestroyWindow(window);
  // The link outlives its control and must drop the handle when the dialog destroys it.
  EXPECT_EQ(link.Handle(), nullptr);
}

TEST(NonClientBorder, ClientAreaIsInsetAndTheRingPainted) {
  class Bordered : public winkit::WindowImpl<Bordered>, public winkit::NonClientBorder {
   public:
    // Left, top, right and bottom differ in width, so two sides that were swapped would show in
    // the checks below.
    Bordered() : NonClientBorder(1, 2, 3, 4) {}
    static winkit::WindowClassInfo ClassInfo() { return {L"WinkitBorderedWindow"}; }
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
      static const winkit::MessageEntry<Bordered> map[] = {winkit::Chain(&Bordered::ProcessBorderMessage)};
      return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
    }

   protected:
    COLORREF NonClientBorderColour() const override { return RGB(255, 0, 0); }
  } window;
  RecordingWindow parent;
  ASSERT_NE(parent.CreateTopLevel(), nullptr);
  ShowWindow(parent.Handle(), SW_SHOW);
  RECT rect = {10, 10, 110, 60};
  ASSERT_NE(window.Create(parent.Handle(), &rect, nullptr, WS_CHILD | WS_VISIBLE), nullptr);
  RECT client;
  GetClientRect(window.Handle(), &client);
  // The window is 100 by 50, so 96 by 44 remains for the client. These sums cannot tell left from
  // right or top from bottom; the origin check below does.
  EXPECT_EQ(client.right, 100 - 1 - 3);
  EXPECT_EQ(client.bottom, 50 - 2 - 4);
  POINT origin = {0, 0};
  ClientToScreen(window.Handle(), &origin);
  RECT outer;
  GetWindowRect(window.Handle(), &outer);
  // The distance from the outer corner to the client origin gives the left and top widths on their
  // own.
  EXPECT_EQ(origin.x - outer.left, 1);
  EXPECT_EQ(origin.y - outer.top, 2);
  // RDW_FRAME is needed for the non-client area to be painted, and RDW_UPDATENOW has it done
  // before the pixel is read.
  RedrawWindow(window.Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetWindowDC(window.Handle());
  // A window DC counts from the outer corner. The right border is 3 wide and covers columns 97 to
  // 99, and row 25 is clear of the top and bottom borders.
  COLORREF ring = GetPixel(dc, 99, 25);  // inside the right border
  ReleaseDC(window.Handle(), dc);
  EXPECT_EQ(ring, RGB(255, 0, 0));
  DestroyWindow(parent.Handle());
}

TEST(BackBuffer, DrawingReachesTheTargetOnlyWhenPresented) {
  HDC screen = GetDC(nullptr);
  winkit::UniqueMemoryDc target(CreateCompatibleDC(screen));
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap of one pixel and a
  // bitmap compatible with it would be monochrome too.
  winkit::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, 40, 40));
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(target && bitmap);
  // Declared after the DC and the bitmap, so it is destroyed before either of them.
  winkit::SelectScope select(target.Get(), bitmap.Get());
  RECT all = {0, 0, 40, 40};
  FillRect(target.Get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT area = {10, 10, 30, 30};
  {
    winkit::BackBuffer buffer(target.Get(), area);
    ASSERT_NE(buffer.Get(), nullptr);
    FillRect(buffer.Get(), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));  // target coordinates
    // The white fill is still only in the buffer, so the target stays black.
    EXPECT_EQ(GetPixel(target.Get(), 15, 15), RGB(0, 0, 0));
    EXPECT_TRUE(buffer.Present());
  }
  EXPECT_EQ(GetPixel(target.Get(), 15, 15), RGB(255, 255, 255));
  // Right and bottom edges are exclusive: 29 is the last pixel inside the area, and 30 must stay
  // black like 9 on the other side.
  EXPECT_EQ(GetPixel(target.Get(), 29, 29), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(target.Get(), 9, 9), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(target.Get(), 30, 30), RGB(0, 0, 0));
  {
    winkit::BackBuffer dropped(target.Get(), all);  // never presented
    FillRect(dropped.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // This pixel lies outside the area presented before, so it would turn white only if the dropped
  // buffer had reached the target.
  EXPECT_EQ(GetPixel(target.Get(), 2, 2), RGB(0, 0, 0));
}

namespace {

// {8C3C5B2E-6F1D-4B7A-9E55-2A7C0D6E4F11}
const IID DIID_TestEvents = {0x8c3c5b2e, 0x6f1d, 0x4b7a, {0x9e, 0x55, 0x2a, 0x7c, 0x0d, 0x6e, 0x4f, 0x11}};

// An event source on the stack: a connection-point container with one point.
class Source final : public winkit::ConnectionPointContainerImpl {
 public:
  // The point is handed its container and then registered with it, so a sink can find it through
  // the container interface.
  Source() : m_point(this, DIID_TestEvents) { AddConnectionPoint(&m_point); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Just these two interfaces are answered. The out pointer is already null when any other one
    // is refused.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPointContainer)) return E_NOINTERFACE;
    *out = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  // Only counts and never deletes, because the object lives on the stack.
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
  winkit::ConnectionPoint& Point() { return m_point; }
  ULONG References() const { return m_refs; }

 private:
  winkit::ConnectionPoint m_point;
  // Starts at 1 for the owner, so a balanced connection brings the count back to 1, which the test
  // checks at the end.
  ULONG m_refs = 1;
};

class Listener {
 public:
  std::vector<std::wstring> log;
  // The last argument is the number of entries in kEvents and must change together with the table.
  winkit::EventSink<Listener> sink{this, DIID_TestEvents, kEvents, 2};
  HRESULT OnStateChange(DISPPARAMS*) {
    log.push_back(L"state");
    return S_OK;
  }
  // A missing argument comes back as null and is logged as -1. V_I4 reads the value without
  // looking at its type, so the events have to carry VT_I4.
  HRESULT OnAction(DISPPARAMS* params) {
    const VARIANT* id = winkit::EventArgument(params, 0);
    const VARIANT* second = winkit::EventArgument(params, 1);
    log.push_back(L"action:" + std::to_wstring(id ? V_I4(id) : -1) + L":" +
                  std::to_wstring(second ? V_I4(second) : -1));
    // Thrown after the entry is logged, so the log shows that the handler ran even though it
    // failed.
    if (id && V_I4(id) == 13) throw std::runtime_error("sink failure");
    return S_OK;
  }
  static const winkit::EventSink<Listener>::Entry kEvents[2];
};

// Maps each dispatch id to a member function; an id that is not listed here reaches no handler.
const winkit::EventSink<Listener>::Entry Listener::kEvents[2] = {{0x3ED, &Listener::OnStateChange},
                                                                  {0x1F6, &Listener::OnAction}};

}  // namespace

TEST(EventSink, DispidTableAndTheCookieRule) {
  Source source;
  Listener listener;
  // This cookie value marks a sink that is not connected, before the first Advise and again after
  // Unadvise.
  EXPECT_EQ(listener.sink.Cookie(), 0xFEFEFEFEu);
  ASSERT_EQ(listener.sink.Advise(&source), S_OK);
  EXPECT_NE(listener.sink.Cookie(), 0xFEFEFEFEu);
  // A second Advise is refused while a connection stands; the one cookie field could not hold both
  // connections.
  EXPECT_EQ(listener.sink.Advise(&source), E_UNEXPECTED);  // advised already
  EXPECT_TRUE(source.Point().HasSinks());

  source.Point().Fire(0x3ED);
  VARIANT args[2];
  // The first element arrives as argument 0 in the handler, which is why 502 comes before 7 in the
  // log.
  V_VT(&args[0]) = VT_I4;
  V_I4(&args[0]) = 502;
  V_VT(&args[1]) = VT_I4;
  V_I4(&args[1]) = 7;
  source.Point().Fire(0x1F6, args, 2);
  source.Point().Fire(0x999);  // not in the table
  V_I4(&args[0]) = 13;
  source.Point().Fire(0x1F6, args, 2);  // the handler throws; Invoke answers a failure
  // The unknown id left no entry, and the handler's exception did not reach the code that fired
  // the event.
  EXPECT_EQ(listener.log, (std::vector<std::wstring>{L"state", L"action:502:7", L"action:13:7"}));

  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(listener.sink.Invoke(0x999, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // With no arguments the handler still runs, finds both missing and succeeds. The log was
  // compared earlier, so its extra entry does not matter.
  EXPECT_EQ(listener.sink.Invoke(0x1F6, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);

  EXPECT_EQ(listener.sink.Unadvise(), S_OK);
  EXPECT_EQ(listener.sink.Cookie(), 0xFEFEFEFEu);
  EXPECT_FALSE(source.Point().HasSinks());
  // Together with the next check this shows that disconnecting has released the references on both
  // sides.
  EXPECT_EQ(listener.sink.References(), 0u);
  EXPECT_EQ(source.References(), 1u);
  // A second Unadvise has nothing to undo and says so with S_FALSE, which is still a success code.
  EXPECT_EQ(listener.sink.Unadvise(), S_FALSE);
}

TEST(CommonControls, TheManifestGivesVersionSixAndTheMarqueeBar) {
  // Resource type 24 is RT_MANIFEST, and id 1 is the one Windows reads when it starts a program.
  ASSERT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr);
  EXPECT_TRUE(winkit::InitCommonControlClasses());
  // The library our calls reach is the side-by-side version 6 (only it
  // has the task dialog).
  HMODULE library = nullptr;
  // The flags make the call take an address inside a module in place of a name, and leave the
  // reference count alone, so no FreeLibrary is due.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<const wchar_t*>(reinterpret_cast<void*>(&InitCommonControlsEx)),
                                 &library));
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(library, path, MAX_PATH);
  // The search below is case-sensitive, while the case of a Windows path can vary.
  CharLowerW(path);
  EXPECT_NE(wcsstr(path, L"\\winsxs\\"), nullptr) << path;
  EXPECT_NE(GetProcAddress(library, "TaskDialogIndirect"), nullptr);
  // A popup needs no parent window, and the bar is never shown.
  HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_POPUP | PBS_MARQUEE, 0, 0, 100, 10, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0));
  DestroyWindow(bar);
  // The classes the dialog templates use exist.
  for (const wchar_t* name : {HOTKEY_CLASSW, WC_LISTVIEWW, WC_COMBOBOXEXW, DATETIMEPICK_CLASSW, TOOLBARCLASSNAMEW,
                              STATUSCLASSNAMEW, TOOLTIPS_CLASSW, WC_TABCONTROLW}) {
    // GetClassInfoExW expects cbSize to be set, and a fresh structure for each name keeps the
    // lookups independent.
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(GetClassInfoExW(nullptr, name, &info)) << name;
  }
}
