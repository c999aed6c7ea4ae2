// Message maps, the window procedure's boundary and the window's life.
#include <gtest/gtest.h>

#include <stdexcept>

#include "window_test_support.h"
#include "winkit/message_map.h"
#include "winkit/subclass.h"
#include "winkit/window_boundary.h"
#include "winkit/window_impl.h"

namespace {

// Sends messages to small test windows and checks which handler answers, with what result, and
// what the windows log. A window's ProcessWindowMessage hands a static table to DispatchMap, which
// tries the entries in order; a handler that clears its handled flag, or a chained function that
// returns false, lets the search go on towards the default procedure. Later tests cover handlers
// that throw or destroy their window, and notifications forwarded to a parent or reflected to a
// child. The last one stacks window procedures on a static control, where file-level counters and
// saved procedure pointers show the route a message took.
constexpr UINT WM_HANDLED = WM_APP + 1;
constexpr UINT WM_DECLINED = WM_APP + 2;  // the first handler passes it on
constexpr UINT WM_MIXIN = WM_APP + 3;
constexpr UINT WM_BASE = WM_APP + 4;
constexpr UINT WM_THROWS = WM_APP + 5;
constexpr UINT WM_THROWS_DEFAULT = WM_APP + 6;
constexpr UINT WM_DESTROY_SELF = WM_APP + 7;

// A mixin with a map of its own.
class CountingMixin {
 public:
  int seen = 0;
  // Returning false leaves result untouched and lets the map go on. WM_DECLINED is claimed here as
  // well as WM_MIXIN, so a message the first handler passed on gets its answer from this function:
  // wParam 1 gives 301.
  bool ProcessMixinMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message != WM_MIXIN && message != WM_DECLINED) return false;
    ++seen;
    result = 300 + static_cast<LRESULT>(wParam);
    return true;
  }
};

// A base window whose map the derived one chains to.
class BaseWindow : public winkit::WindowImpl<BaseWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"WinkitMapTestWindow"}; }
  // MapWindow overrides this, so its map must chain to ProcessBaseMessage instead. A member
  // pointer to this virtual function would call MapWindow's override again and recurse without
  // end.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    return ProcessBaseMessage(window, message, wParam, lParam, result);
  }
  // The base's map, not virtual, for derived maps to chain to.
  bool ProcessBaseMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Built on the first call and shared by every object of the class. The entries hold member
    // pointers, not objects, which is why this goes to DispatchMap with each message.
    static const winkit::MessageEntry<BaseWindow> map[] = {
        winkit::OnMessage(WM_BASE, &BaseWindow::OnBase),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }
  LRESULT OnBase(UINT, WPARAM, LPARAM, bool&) { return 400; }
};

class MapWindow : public BaseWindow, public CountingMixin {
 public:
  std::vector<std::wstring> log;
  bool failCreate = false;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // The order matters: OnDeclined has to stand before the mixin's chain, or the mixin would
    // claim WM_DECLINED first and "declined" would never be logged. Both chains come last, after
    // the window's own entries.
    static const winkit::MessageEntry<MapWindow> map[] = {
        winkit::OnMessage(WM_CREATE, &MapWindow::OnCreate),
        winkit::OnMessage(WM_HANDLED, &MapWindow::OnHandled),
        winkit::OnMessage(WM_DECLINED, &MapWindow::OnDeclined),
        winkit::OnMessage(WM_THROWS, &MapWindow::OnThrow).Failing(42),
        winkit::OnMessage(WM_THROWS_DEFAULT, &MapWindow::OnThrow),
        winkit::OnMessage(WM_DESTROY_SELF, &MapWindow::OnDestroySelf),
        winkit::OnCommand(100, &MapWindow::OnHundred),
        winkit::OnCommand(101, EN_CHANGE, &MapWindow::OnChanged),
        winkit::OnCommandRange(200, 209, &MapWindow::OnRange),
        winkit::OnNotify(7, NM_CLICK, &MapWindow::OnClickOfSeven),
        winkit::OnNotifyCode(TBN_DROPDOWN, &MapWindow::OnDropDown),
        winkit::OnNotifyRange(20, 29, NM_RCLICK, &MapWindow::OnRightClick),
        winkit::Chain(&MapWindow::ProcessMixinMessage),
        winkit::Chain(&BaseWindow::ProcessBaseMessage),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }

  // The tests read the position of "final" in the log to learn when the window's life ended
  // relative to its handlers.
  void OnFinalMessage(HWND) override { log.push_back(L"final"); }

  // Logs before it throws, so a failed creation still shows that the handler was reached.
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&) {
    log.push_back(L"create");
    if (failCreate) throw std::runtime_error("no child");
    return 0;
  }
  LRESULT OnHandled(UINT, WPARAM wParam, LPARAM, bool&) { return 100 + static_cast<LRESULT>(wParam); }
  // The 999 is a marker that must not reach the sender: once handled is false, the answer comes
  // from a later entry.
  LRESULT OnDeclined(UINT, WPARAM, LPARAM, bool& handled) {
    log.push_back(L"declined");
    handled = false;
    return 999;
  }
  LRESULT OnThrow(UINT, WPARAM, LPARAM, bool&) { throw std::runtime_error("handler failure"); }
  // DestroyWindow runs the whole destruction nested inside this handler. Touching log afterwards
  // relies on the object outliving its window, and the position of "after destroy" before "final"
  // proves that the final message waits for this handler to return.
  LRESULT OnDestroySelf(UINT, WPARAM, LPARAM, bool&) {
    DestroyWindow(m_hwnd);
    log.push_back(L"after destroy");  // the object is still there
    return 7;
  }
  // Its map entry names no notification code, so any code for id 100 arrives here; the log keeps
  // the code to show which one did.
  LRESULT OnHundred(WORD code, WORD id, HWND, bool&) {
    log.push_back(L"100:" + std::to_wstring(code));
    return 0;
  }
  LRESULT OnChanged(WORD, WORD, HWND, bool&) {
    log.push_back(L"101 changed");
    return 0;
  }
  // Both ends of the range belong to it: 200 and 209 are logged, 210 is not.
  LRESULT OnRange(WORD, WORD id, HWND, bool&) {
    log.push_back(L"range:" + std::to_wstring(id));
    return 0;
  }
  LRESULT OnClickOfSeven(int, NMHDR*, bool&) { return 70; }
  // The entry matches on the code alone, so the id is free and is worked into the answer: id 3
  // gives 713.
  LRESULT OnDropDown(int id, NMHDR*, bool&) { return 710 + id; }
  LRESULT OnRightClick(int id, NMHDR*, bool&) { return 500 + id; }
};

// The header can live on the stack because SendMessageW returns after the handler has finished
// with it. Notification codes such as NM_CLICK are negative, hence the cast to the unsigned field.
LRESULT Notify(HWND window, UINT_PTR id, int code) {
  NMHDR header = {window, id, static_cast<UINT>(code)};
  return SendMessageW(window, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

}  // namespace

TEST(MessageMap, EntriesMatchInOrderAndFallThroughToChainsAndDefault) {
  MapWindow window;
  HWND handle = window.Create(nullptr, nullptr, L"map", WS_OVERLAPPEDWINDOW);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(window.Handle(), handle);
  EXPECT_EQ(window.log, std::vector<std::wstring>{L"create"});

  // The handler adds wParam to 100, so 105 shows that both the parameter and the result pass
  // through the map unchanged.
  EXPECT_EQ(SendMessageW(handle, WM_HANDLED, 5, 0), 105);
  // The first handler declines: the mixin is next in the map.
  EXPECT_EQ(SendMessageW(handle, WM_DECLINED, 1, 0), 301);
  EXPECT_EQ(window.seen, 1);
  EXPECT_EQ(SendMessageW(handle, WM_MIXIN, 2, 0), 302);
  EXPECT_EQ(SendMessageW(handle, WM_BASE, 0, 0), 400);
  // Nothing handles WM_GETTEXTLENGTH: DefWindowProc answers it.
  EXPECT_EQ(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0), 3);

  // Drops "create" and "declined", so that the comparison below sees the command handlers alone.
  window.log.clear();
  SendMessageW(handle, WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), 0);
  SendMessageW(handle, WM_COMMAND, MAKEWPARAM(101, EN_KILLFOCUS), 0);  // another code: not this entry
  SendMessageW(handle, WM_COMMAND, MAKEWPARAM(101, EN_CHANGE), 0);
  SendMessageW(handle, WM_COMMAND, MAKEWPARAM(200, 0), 0);
  SendMessageW(handle, WM_COMMAND, MAKEWPARAM(209, 0), 0);
  SendMessageW(handle, WM_COMMAND, MAKEWPARAM(210, 0), 0);  // past the range
  EXPECT_EQ(window.log, (std::vector<std::wstring>{L"100:0", L"101 changed", L"range:200", L"range:209"}));

  EXPECT_EQ(Notify(handle, 7, NM_CLICK), 70);
  // The NM_CLICK entry is bound to id 7, and no other entry takes that code, so the default
  // procedure answers 0.
  EXPECT_EQ(Notify(handle, 8, NM_CLICK), 0);  // another control
  EXPECT_EQ(Notify(handle, 3, TBN_DROPDOWN), 713);
  EXPECT_EQ(Notify(handle, 25, NM_RCLICK), 525);
  EXPECT_EQ(Notify(handle, 30, NM_RCLICK), 0);

  // Destruction is synchronous: when the call returns, the object has already let go of its handle
  // and logged "final".
  DestroyWindow(handle);
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(window.log.back(), L"final");
}

TEST(MessageMap, ThrowingHandlerAnswersItsFailureValueAndTheProcessLives) {
  MapWindow window;
  HWND handle = window.Create(nullptr, nullptr, L"map", WS_OVERLAPPEDWINDOW);
  ASSERT_NE(handle, nullptr);
  // The count is shared by the process and may already be above zero from earlier tests, so the
  // checks compare against this starting value.
  LONG before = winkit::HandlerFailureCount();
  // The entry's Failing(42) supplies the answer when the handler throws. The WM_THROWS_DEFAULT
  // entry uses the same handler without it and answers 0.
  EXPECT_EQ(SendMessageW(handle, WM_THROWS, 0, 0), 42);
  EXPECT_EQ(SendMessageW(handle, WM_THROWS_DEFAULT, 0, 0), 0);
  EXPECT_EQ(winkit::HandlerFailureCount(), before + 2);
  // The window still works.
  EXPECT_EQ(SendMessageW(handle, WM_HANDLED, 1, 0), 101);
  DestroyWindow(handle);

  // A throwing WM_CREATE handler fails the creation (-1).
  MapWindow failing;
  // Must be set before Create, because WM_CREATE arrives while that call is still running.
  failing.failCreate = true;
  // Windows destroys a window whose WM_CREATE is answered with -1 and returns null from the
  // creation call. The object therefore goes through its normal end, which is why the log holds
  // "final" after "create".
  EXPECT_EQ(failing.Create(nullptr, nullptr, L"map", WS_OVERLAPPEDWINDOW), nullptr);
  EXPECT_EQ(failing.Handle(), nullptr);
  EXPECT_EQ(failing.log, (std::vector<std::wstring>{L"create", L"final"}));
  // Two failures came from the thrown messages above, the third from WM_CREATE.
  EXPECT_EQ(winkit::HandlerFailureCount(), before + 3);
}

TEST(MessageMap, WindowDestroyedInsideItsOwnHandlerGetsTheFinalMessageAfterTheHandler) {
  MapWindow window;
  HWND handle = window.Create(nullptr, nullptr, L"map", WS_OVERLAPPEDWINDOW);
  ASSERT_NE(handle, nullptr);
  window.log.clear();
  // The sender still gets the handler's 7, although the window was gone before the handler
  // returned.
  EXPECT_EQ(SendMessageW(handle, WM_DESTROY_SELF, 0, 0), 7);
  EXPECT_EQ(window.log, (std::vector<std::wstring>{L"after destroy", L"final"}));
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window.Handle(), nullptr);
  // Messages to the dead handle reach nothing.
  EXPECT_EQ(SendMessageW(handle, WM_HANDLED, 0, 0), 0);
}

TEST(MessageMap, ForwardNotificationsSendsAChildsCommandsToItsParent) {
  RecordingWindow parent;
  ASSERT_NE(parent.CreateTopLevel(), nullptr);

  class Forwarder : public winkit::WindowImpl<Forwarder> {
   public:
    static winkit::WindowClassInfo ClassInfo() { return {L"WinkitForwarderWindow"}; }
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
      // The chain is the sole entry. Whatever ForwardNotifications does not take falls through to
      // the default procedure, as WM_APP + 9 does below.
      static const winkit::MessageEntry<Forwarder> map[] = {
          winkit::Chain(&Forwarder::ForwardNotifications),
      };
      return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
    }
  } child;
  RECT rect = {0, 0, 50, 50};
  ASSERT_NE(child.Create(parent.Handle(), &rect, nullptr, WS_CHILD, 0, 9), nullptr);
  SendMessageW(child.Handle(), WM_COMMAND, MAKEWPARAM(33011, 0), 0);
  // NM_DBLCLK is -3, which is the number the parent logs as "notify:9:-3".
  NMHDR header = {child.Handle(), 9, static_cast<UINT>(NM_DBLCLK)};
  SendMessageW(child.Handle(), WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&header));
  SendMessageW(child.Handle(), WM_APP + 9, 0, 0);  // not a notification: stays
  EXPECT_EQ(parent.log, (std::vector<std::wstring>{L"command:33011:0", L"notify:9:-3"}));
  // Destroying the parent destroys its child window too, while both objects are still in scope.
  DestroyWindow(parent.Handle());
}

TEST(MessageMap, ReflectNotificationsHandsAControlsColourMessageBackToIt) {
  // The parent reflects; the static child answers the reflected message
  // with its own brush, as the splash's transparent labels do.
  class Parent : public winkit::WindowImpl<Parent> {
   public:
    static winkit::WindowClassInfo ClassInfo() { return {L"WinkitReflectingWindow"}; }
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
      static const winkit::MessageEntry<Parent> map[] = {winkit::Chain(&Parent::ReflectNotifications)};
      return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
    }
  } parent;
  class Label : public winkit::SubclassedWindow {
   public:
    int reflected = 0;
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
      // A reflected message comes back with kReflectBase added to its number, so the control can
      // tell it from a message sent to it directly.
      static const winkit::MessageEntry<Label> map[] = {
          winkit::OnMessage(winkit::WindowBase::kReflectBase + WM_CTLCOLORSTATIC, &Label::OnColour),
      };
      return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
    }
    // For the WM_CTLCOLOR messages wParam carries the device context and the result is the
    // background brush. A stock brush belongs to the system, so nobody has to delete it.
    LRESULT OnColour(UINT, WPARAM wParam, LPARAM, bool&) {
      ++reflected;
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
  } label;
  ASSERT_NE(parent.Create(nullptr, nullptr, L"parent", WS_OVERLAPPEDWINDOW), nullptr);
  // It has to be a real child of the reflecting window, since the parent reflects to its own
  // children.
  HWND control = CreateWindowExW(0, L"STATIC", L"label", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent.Handle(), nullptr,
                                 nullptr, nullptr);
  ASSERT_TRUE(label.Subclass(control));
  // A device context starts out with an opaque background mode, so finding TRANSPARENT later
  // proves that the label's handler worked on this very one.
  HDC dc = GetDC(control);
  LRESULT brush = SendMessageW(parent.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(label.reflected, 1);
  // A message naming a window that is not a child of this one is not reflected.
  HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SendMessageW(parent.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(stranger));
  EXPECT_EQ(label.reflected, 1);
  ReleaseDC(control, dc);
  // The stranger has neither parent nor owner, so destroying the parent would not take it along.
  DestroyWindow(stranger);
  DestroyWindow(parent.Handle());
  // Nothing called Unsubclass: the object let go by itself when the control was destroyed with its
  // parent.
  EXPECT_EQ(label.Handle(), nullptr);  // released with its window
}

namespace {

constexpr UINT WM_COUNTED = WM_APP + 20;

// The control's own procedure below every subclass: counts what reaches it.
int g_ownSeen = 0;
WNDPROC g_staticProc = nullptr;
// Answers 1000 plus the running count, so the result tells how many counted messages have reached
// the bottom of the chain. Other messages go to the static control's original procedure.
LRESULT CALLBACK CountingOwnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COUNTED) return 1000 + ++g_ownSeen;
  return CallWindowProcW(g_staticProc, window, message, wParam, lParam);
}

// Another subclass put on top of ours, as a control library does.
int g_topSeen = 0;
WNDPROC g_belowTop = nullptr;
// Counts and passes everything down, so it never changes an answer. It needs g_belowTop to hold
// the procedure it replaced.
LRESULT CALLBACK TopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COUNTED) ++g_topSeen;
  return CallWindowProcW(g_belowTop, window, message, wParam, lParam);
}

class CountingLabel : public winkit::SubclassedWindow {
 public:
  int seen = 0;
  // Adds 1 to the answer from below, which makes its part visible in the result: a bottom answer
  // of 1001 leaves here as 1002.
  bool ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
    if (message != WM_COUNTED) return false;
    ++seen;
    result = CallOwnProcedure(message, 0, 0) + 1;  // the control's answer, and ours around it
    return true;
  }
};

}  // namespace

// The subclass chain: our object in front of the control's own procedure,
// its answer reached through CallOwnProcedure; let go with another subclass
// on top, the chain stays whole and nothing reaches the object any more.
TEST(Subclass, TheChainStaysWholeWhenLetGoUnderAnotherSubclass) {
  // The counters are globals, so a repeated run in the same process would otherwise start from old
  // values and miss the exact answers below.
  g_ownSeen = g_topSeen = 0;
  HWND control = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  // Put in before the label subclasses the control, so the label takes CountingOwnProc for the
  // control's own procedure.
  g_staticProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingOwnProc)));

  CountingLabel label;
  ASSERT_TRUE(label.Subclass(control));
  EXPECT_FALSE(label.Subclass(control));  // one window per object
  EXPECT_EQ(SendMessageW(control, WM_COUNTED, 0, 0), 1002);
  EXPECT_EQ(label.seen, 1);

  // Let go while it is on top: the control's procedure is back.
  label.Unsubclass();
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC)), &CountingOwnProc);
  // Again 1002, but by another route: this is the second count with nothing added. That is why
  // seen is checked as well.
  EXPECT_EQ(SendMessageW(control, WM_COUNTED, 0, 0), 1002);
  EXPECT_EQ(label.seen, 1);

  // Again, and another subclass over ours: letting go passes our part on.
  ASSERT_TRUE(label.Subclass(control));
  // Installed behind the label's back, so the label is no longer on top and cannot simply put the
  // old procedure back when it lets go.
  g_belowTop = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TopProc)));
  // The third count gives 1003, and the label adds 1.
  EXPECT_EQ(SendMessageW(control, WM_COUNTED, 0, 0), 1004);
  EXPECT_EQ(label.seen, 2);
  label.Unsubclass();
  EXPECT_EQ(label.Handle(), nullptr);
  // The fourth count gives 1004 with nothing added: the message still passes from the top subclass
  // down to the control, without the label.
  EXPECT_EQ(SendMessageW(control, WM_COUNTED, 0, 0), 1004);
  EXPECT_EQ(label.seen, 2);
  EXPECT_EQ(g_topSeen, 2);

  // A new object takes the window over again under the top subclass.
  {
    CountingLabel second;
    ASSERT_TRUE(second.Subclass(control));
    // The fifth count gives 1005, plus 1 from the new object.
    EXPECT_EQ(SendMessageW(control, WM_COUNTED, 0, 0), 1006);
    EXPECT_EQ(second.seen, 1);
    // Destroyed while second is still in scope, so that its release can be observed.
    DestroyWindow(control);
    EXPECT_EQ(second.Handle(), nullptr);  // released with its window
  }
  // One for each counted message sent since TopProc went in: with the label, without it, and with
  // the second object.
  EXPECT_EQ(g_topSeen, 3);
}
