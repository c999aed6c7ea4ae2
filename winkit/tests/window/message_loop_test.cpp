// The message loop: filters newest first, idle handlers, changes while
// running, WM_QUIT's code; the window module's loop map and resource instance.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window_test_support.h"
#include "winkit/message_loop.h"
#include "winkit/window_module.h"

namespace {

constexpr UINT WM_PING = WM_APP + 20;

class Filter : public winkit::MessageFilter {
 public:
  Filter(const wchar_t* name, std::vector<std::wstring>* log) : m_name(name), m_log(log) {}
  std::function<bool(MSG*)> onMessage;  // answers whether it took the message
  bool PreTranslateMessage(MSG* message) override {
    if (message->message != WM_PING) return false;
    m_log->push_back(m_name + L":" + std::to_wstring(message->wParam));
    return onMessage ? onMessage(message) : false;
  }

 private:
  std::wstring m_name;
  std::vector<std::wstring>* m_log;
};

class Idle : public winkit::IdleHandler {
 public:
  std::function<void()> onIdle;
  int runs = 0;
  bool OnIdle() override {
    ++runs;
    if (onIdle) onIdle();
    return false;
  }
};

}  // namespace

TEST(MessageLoop, FiltersRunNewestFirstAndOneThatTakesAMessageStopsItsDispatch) {
  RecordingWindow window;
  ASSERT_NE(window.CreateTopLevel(), nullptr);
  std::vector<std::wstring> log;
  Filter older(L"older", &log), newer(L"newer", &log);
  winkit::MessageLoop loop;
  ASSERT_TRUE(loop.AddMessageFilter(&older));
  ASSERT_TRUE(loop.AddMessageFilter(&newer));
  EXPECT_FALSE(loop.AddMessageFilter(&newer));  // once only
  newer.onMessage = [](MSG* m) { return m->wParam == 2; };

  Idle idle;
  int pings = 0;
  idle.onIdle = [&] {
    // Each idle moment posts the next ping; after three, quit with 17.
    if (++pings <= 3) {
      PostMessageW(window.Handle(), WM_PING, static_cast<WPARAM>(pings), 0);
    } else {
      PostQuitMessage(17);
    }
  };
  ASSERT_TRUE(loop.AddIdleHandler(&idle));
  EXPECT_EQ(loop.Run(), 17);
  // Ping 2 was taken by the newer filter, so the older never saw it.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"newer:1", L"older:1", L"newer:2", L"newer:3", L"older:3"}));
  EXPECT_EQ(idle.runs, 4);
  DestroyWindow(window.Handle());
}

TEST(MessageLoop, FiltersAndIdleHandlersMayChangeTheLoopWhileItRuns) {
  RecordingWindow window;
  ASSERT_NE(window.CreateTopLevel(), nullptr);
  std::vector<std::wstring> log;
  Filter a(L"a", &log), b(L"b", &log), c(L"c", &log);
  winkit::MessageLoop loop;
  loop.AddMessageFilter(&a);
  loop.AddMessageFilter(&b);
  // b removes itself and a, and adds c, during the first pass: a is not
  // asked any more, c only from the next message on.
  b.onMessage = [&](MSG*) {
    loop.RemoveMessageFilter(&b);
    loop.RemoveMessageFilter(&a);
    loop.AddMessageFilter(&c);
    return false;
  };
  Idle first, second;
  first.onIdle = [&] { loop.RemoveIdleHandler(&first); };  // runs once
  int idles = 0;
  second.onIdle = [&] {
    ++idles;
    if (idles <= 2) PostMessageW(window.Handle(), WM_PING, static_cast<WPARAM>(idles), 0);
    else PostQuitMessage(0);
  };
  loop.AddIdleHandler(&first);
  loop.AddIdleHandler(&second);
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(log, (std::vector<std::wstring>{L"b:1", L"c:2"}));
  EXPECT_EQ(first.runs, 1);
  EXPECT_EQ(second.runs, 3);
  EXPECT_FALSE(loop.RemoveMessageFilter(&a));
  EXPECT_TRUE(loop.RemoveMessageFilter(&c));
  DestroyWindow(window.Handle());
}

TEST(MessageLoop, IdleHandlersWaitForTheEndOfABurst) {
  RecordingWindow window;
  ASSERT_NE(window.CreateTopLevel(), nullptr);
  winkit::MessageLoop loop;
  Idle idle;
  idle.onIdle = [&] {
    if (idle.runs == 1) {
      for (int i = 0; i < 5; ++i) PostMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(600 + i, 0), 0);
    } else {
      // The whole burst was dispatched before this second idle moment.
      EXPECT_EQ(window.log.size(), 5u);
      PostQuitMessage(3);
    }
  };
  loop.AddIdleHandler(&idle);
  EXPECT_EQ(loop.Run(), 3);
  EXPECT_EQ(idle.runs, 2);
  DestroyWindow(window.Handle());
}

TEST(WindowModule, LoopMapAndResourceInstance) {
  winkit::MessageLoop loop, other;
  auto& module = winkit::WindowModule();
  EXPECT_EQ(module.GetMessageLoop(), nullptr);
  EXPECT_TRUE(module.AddMessageLoop(&loop));
  EXPECT_FALSE(module.AddMessageLoop(&other));  // one per thread
  EXPECT_EQ(module.GetMessageLoop(), &loop);
  EXPECT_EQ(module.GetMessageLoop(GetCurrentThreadId() + 1), nullptr);
  EXPECT_EQ(module.RemoveMessageLoop(), &loop);
  EXPECT_EQ(module.RemoveMessageLoop(), nullptr);

  HINSTANCE self = GetModuleHandleW(nullptr);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  EXPECT_EQ(module.ResourceInstance(), self);
  EXPECT_EQ(module.SetResourceInstance(user32), self);
  EXPECT_EQ(module.ResourceInstance(), user32);
  EXPECT_EQ(module.SetResourceInstance(self), user32);
  EXPECT_EQ(module.ModuleInstance(), self);
}
