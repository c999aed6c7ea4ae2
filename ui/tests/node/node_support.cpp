/*
 * Records what the facade does outwardly, its events and its timers, and gives the tests a node
 * with both records attached. SetUp registers the fake, creates the facade, finds its window and
 * connects the sink. Online and Offline then send a report through the fake and pump this thread's
 * messages, after which the sink holds the events with the state read during each. Timer calls
 * from ui.dll pass through the logging functions into one global list, which RunningReconnectDelay
 * replays.
 */
#include "node_support.h"

#include <mutex>

namespace {

std::mutex g_timerLock;
std::vector<TimerLog::Entry> g_timers;
TimerLog* g_log = nullptr;

// Logs the request and then sets the real timer. The lock covers only the list and is released
// before the system call.
UINT_PTR WINAPI LoggedSetTimer(HWND window, UINT_PTR id, UINT delay, TIMERPROC procedure) {
  {
    std::lock_guard<std::mutex> hold(g_timerLock);
    g_timers.push_back({true, id, delay});
  }
  return SetTimer(window, id, delay, procedure);
}

BOOL WINAPI LoggedKillTimer(HWND window, UINT_PTR id) {
  {
    std::lock_guard<std::mutex> hold(g_timerLock);
    g_timers.push_back({false, id, 0});
  }
  return KillTimer(window, id);
}

// The LPARAM carries the class name and the result list. Returning TRUE keeps the enumeration
// going past a match, so callers can notice a second window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<std::pair<const wchar_t*, std::vector<HWND>*>*>(data);
  wchar_t name[64];
  if (GetClassNameW(window, name, 64) && wcscmp(name, found->first) == 0) found->second->push_back(window);
  return TRUE;
}

}  // namespace

std::vector<NodeStateEnum> NodeEventSink::States() const {
  std::vector<NodeStateEnum> states;
  for (const NodeEvent& event : events) {
    if (event.id == 0x3ED) states.push_back(event.state);
  }
  return states;
}

int NodeEventSink::CountOf(DISPID id) const {
  int count = 0;
  for (const NodeEvent& event : events) count += event.id == id;
  return count;
}

// The event interface is called through IDispatch::Invoke, so one pointer serves all three ids. A
// refused id leaves null in the out parameter, as COM asks.
STDMETHODIMP NodeEventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID__INodeDispatchEvents)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// The events bring no arguments, so the state is read from the node during the call, as a real
// handler would do. The event is stored before onEvent runs, so the callback finds it in the list.
STDMETHODIMP NodeEventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) {
  EXPECT_EQ(flags, DISPATCH_METHOD);
  EXPECT_EQ(params ? params->cArgs : 0u, 0u);
  NodeStateEnum state = static_cast<NodeStateEnum>(-1);
  m_node->get_State(&state);
  events.push_back({id, state, GetCurrentThreadId()});
  if (onEvent) onEvent(id);
  return S_OK;
}

TimerLog::TimerLog()
    : m_set(L"ui.dll", "user32.dll", "SetTimer", reinterpret_cast<void*>(&LoggedSetTimer)),
      m_kill(L"ui.dll", "user32.dll", "KillTimer", reinterpret_cast<void*>(&LoggedKillTimer)) {
  g_log = this;
}

TimerLog::~TimerLog() { g_log = nullptr; }

std::vector<TimerLog::Entry> TimerLog::Entries() const {
  // Returns a copy made under the lock, so callers can walk it while more entries arrive.
  std::lock_guard<std::mutex> hold(g_timerLock);
  return g_timers;
}

// Replays the log and lets the last entry win: set 45000, kill gives 0; set 45000, set 30000 gives
// 30000, as a second SetTimer with the same window and id replaces the first.
UINT TimerLog::RunningReconnectDelay() const {
  UINT delay = 0;
  for (const Entry& entry : Entries()) {
    if (entry.id != kReconnectTimer) continue;
    delay = entry.set ? entry.delay : 0;
  }
  return delay;
}

void TimerLog::Clear() {
  std::lock_guard<std::mutex> hold(g_timerLock);
  g_timers.clear();
}

std::vector<HWND> ThreadWindows(const wchar_t* className) {
  std::vector<HWND> windows;
  std::pair<const wchar_t*, std::vector<HWND>*> data(className, &windows);
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&data));
  return windows;
}

void NodeDispatchTest::SetUp() {
  ASSERT_NO_FATAL_FAILURE(RegisterFakeNode());
  ASSERT_EQ(UICreateNode(m_node.Receive()), S_OK);
  // Read after UICreateNode, since creating the facade is what creates its fake.
  m_fake = FakeNode::Last();
  ASSERT_NE(m_fake, nullptr);
  std::vector<HWND> windows = ThreadWindows(L"TovemoNodeMessageWindow");
  ASSERT_EQ(windows.size(), 1u);
  m_window = windows[0];
  m_sink = new NodeEventSink(m_node.Get());
  kelcore::InterfacePtr<IConnectionPointContainer> container =
      Query<IConnectionPointContainer>(m_node.Get(), IID_IConnectionPointContainer);
  ASSERT_TRUE(container);
  kelcore::InterfacePtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID__INodeDispatchEvents, point.Receive()), S_OK);
  ASSERT_EQ(point->Advise(m_sink, &m_cookie), S_OK);
  ASSERT_TRUE(m_timers.Installed());
}

void NodeDispatchTest::TearDown() {
  // The node goes before the sink, which it may still call until it is released.
  m_node.Reset();
  delete m_sink;
  m_sink = nullptr;
}

void NodeDispatchTest::Online(int32 level) {
  m_fake->ReportOnline(level);
  // The report comes from another thread and is handled here only when messages are pumped;
  // without this the caller would read the old state.
  testsupport::PumpPending();
}

void NodeDispatchTest::Offline(int32 code) {
  m_fake->ReportOffline(code);
  testsupport::PumpPending();
}

NodeStateEnum NodeDispatchTest::State() {
  NodeStateEnum state = static_cast<NodeStateEnum>(-100);
  EXPECT_EQ(m_node->get_State(&state), S_OK);
  return state;
}

NodeSignInStatusEnum NodeDispatchTest::SignInStatus() {
  NodeSignInStatusEnum status = static_cast<NodeSignInStatusEnum>(-100);
  EXPECT_EQ(m_node->get_SignInStatus(&status), S_OK);
  return status;
}

NodeOnlineStatusEnum NodeDispatchTest::OnlineStatus() {
  NodeOnlineStatusEnum status = static_cast<NodeOnlineStatusEnum>(-100);
  EXPECT_EQ(m_node->get_OnlineStatus(&status), S_OK);
  return status;
}

LONG NodeDispatchTest::ReconnectCount() {
  // Starts at -100 because -1 is a real value of the count.
  LONG count = -100;
  EXPECT_EQ(m_node->get_ReconnectCount(&count), S_OK);
  return count;
}
