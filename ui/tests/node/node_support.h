// The node dispatch tests' common parts: the fake node in the node's place
// and a node dispatch over it, a sink that records every event with the
// state the facade shows at that moment, and a log of the reconnect
// timers ui.dll sets and kills.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dispatch_support.h"
#include "fake_node.h"
#include "import_patch.h"

inline constexpr UINT_PTR kReconnectTimer = 1001;

// One event as a sink saw it.
struct NodeEvent {
  DISPID id;
  NodeStateEnum state;  // the facade's State during the call
  DWORD thread;
};

class NodeEventSink final : public IDispatch {
 public:
  explicit NodeEventSink(INodeDispatch* node) : m_node(node) {}
  std::vector<NodeEvent> events;
  // Called inside every event, after it is recorded.
  std::function<void(DISPID)> onEvent;
  // The states of the StateChange events so far.
  std::vector<NodeStateEnum> States() const;
  int CountOf(DISPID id) const;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override;
  ULONG Refs() const { return m_refs; }

 private:
  INodeDispatch* m_node;
  ULONG m_refs = 0;
};

// SetTimer and KillTimer of ui.dll, recorded while the log lives; the
// timers are really set.
class TimerLog {
 public:
  struct Entry {
    bool set;
    UINT_PTR id;
    UINT delay;
  };
  TimerLog();
  ~TimerLog();
  bool Installed() const { return m_set.Installed() && m_kill.Installed(); }
  std::vector<Entry> Entries() const;
  // The delay of the reconnect timer that is running now; 0 for none.
  UINT RunningReconnectDelay() const;
  void Clear();

 private:
  ImportPatch m_set;
  ImportPatch m_kill;
};

class NodeDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reports from the node's side and lets the window handle them.
  void Online(int32 level);
  void Offline(int32 code);
  // The window of the node dispatch.
  HWND Window() const { return m_window; }
  // A tick of the reconnect timer as the system sends it.
  void Tick() { SendMessageW(m_window, WM_TIMER, kReconnectTimer, 0); }
  NodeStateEnum State();
  NodeSignInStatusEnum SignInStatus();
  NodeOnlineStatusEnum OnlineStatus();
  LONG ReconnectCount();

  TimerLog m_timers;
  kelcore::InterfacePtr<INodeDispatch> m_node;
  FakeNode* m_fake = nullptr;
  NodeEventSink* m_sink = nullptr;
  DWORD m_cookie = 0;
  HWND m_window = nullptr;
};

// The windows of class `className` of this thread.
std::vector<HWND> ThreadWindows(const wchar_t* className);
