// The hidden window of native event queues, its wake-ups and acknowledgements.
#include "events/event_window.h"

#include <windows.h>

#include <atomic>

#include "events/wake_up_policy.h"
#include "runtime/monitor_hold.h"

namespace {

constexpr char kClassName[] = "CORIX:EventWindow";
constexpr char kWindowName[] = "CORIX:EventReceiver";
constexpr char kPropertyName[] = "CORIX_EventQueue";
constexpr char kMessageName[] = "CORIX_PostEvent";

std::atomic<UINT> g_postEventMessage{0};
std::atomic<ATOM> g_propertyAtom{0};
KEL_LogModule* g_log = nullptr;

qvresult Failed(const char* call) {
  const DWORD error = GetLastError();
  if (!g_log) g_log = KEL_LogCreateModule("qvEventQueue");
  if (g_log && g_log->level >= 1) KEL_LogPrint("%s failed: error %lu\n", call, static_cast<unsigned long>(error));
  return KEL_E_FAIL;
}

bool Refused(const char* call) {
  Failed(call);
  return false;
}

// The property's global atom, added on first use.
ATOM PropertyAtom() {
  ATOM atom = g_propertyAtom.load();
  if (atom) return atom;
  atom = GlobalAddAtomA(kPropertyName);
  if (!atom) return 0;
  ATOM expected = 0;
  if (!g_propertyAtom.compare_exchange_strong(expected, atom)) {
    GlobalDeleteAtom(atom);  // another thread added it first: the same atom
    atom = expected;
  }
  return atom;
}

// An atom as the name of a property (the ANSI form of MAKEINTATOM).
LPCSTR AtomName(ATOM atom) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(atom)); }

qvNativeEventQueue* QueueOf(HWND window) {
  const ATOM atom = g_propertyAtom.load();
  return atom ? static_cast<qvNativeEventQueue*>(GetPropA(window, AtomName(atom))) : nullptr;
}

HWND WindowOf(const qvNativeEventQueue* queue) { return static_cast<HWND>(queue->m_window); }

uint32 PaintThresholdMs() {
  static const uint32 threshold = [] {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    const bool windows9x = GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    return windows9x ? 3000u : 750u;
  }();
  return threshold;
}

// The owner's message queue, read only when the policy asks.
class ThreadMessageQueue final : public kelcore::MessageQueueProbe {
 public:
  uint32 QueuedKinds() override {
    return HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_PAINT));
  }
  bool CursorPosition(int32* x, int32* y) override {
    POINT point;
    if (!GetCursorPos(&point)) return false;
    *x = point.x;
    *y = point.y;
    return true;
  }
};

kelcore::WakeUpPolicy& ThreadWakeUpPolicy() {
  thread_local kelcore::WakeUpPolicy policy(PaintThresholdMs());
  return policy;
}

void SetMayRemoveMessage(qvNativeEventQueue* queue, bool may) {
  kelcore::MonitorHold hold(queue->m_monitor);
  queue->m_mayRemoveMessage = may;
}

// The zero-delay timer has come: the wake-up it stood for is used up.
void CALLBACK EventTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
  KillTimer(window, 0);
  qvNativeEventQueue* queue = QueueOf(window);
  if (!queue) return;
  {
    kelcore::MonitorHold hold(queue->m_monitor);
    queue->m_timerSet = false;
    queue->m_mayRemoveMessage = false;
  }
  if (kelcore::ProcessPendingNativeEvents(queue)) SetMayRemoveMessage(queue, true);
}

LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const UINT postEvent = g_postEventMessage.load();
  if (postEvent && message == postEvent) {
    // lParam names the queue too, but only the property is trusted: the
    // message may outlive its queue or come from another process.
    qvNativeEventQueue* queue = QueueOf(window);
    if (!queue) return 0;
    SetMayRemoveMessage(queue, false);
    if (kelcore::ProcessPendingNativeEvents(queue)) SetMayRemoveMessage(queue, true);
    return 1;
  }
  if (message == WM_NCDESTROY) {
    if (qvNativeEventQueue* queue = QueueOf(window)) {
      RemovePropA(window, AtomName(g_propertyAtom.load()));
      kelcore::EventWindowDestroyed(queue);
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterEventWindowClass(HINSTANCE instance) {
  WNDCLASSA existing;
  if (GetClassInfoA(instance, kClassName, &existing)) return true;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = EventWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  if (RegisterClassA(&windowClass)) return true;
  if (GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;  // another thread was first
  return Refused("RegisterClassA");
}

qvresult PostWakeUpMessage(qvNativeEventQueue* queue) {
  if (!PostMessageA(WindowOf(queue), g_postEventMessage.load(), 0, reinterpret_cast<LPARAM>(queue)))
    return Failed("PostMessageA");
  return KEL_OK;
}

}  // namespace

namespace kelcore {

uint32 PostEventMessage() { return g_postEventMessage.load(); }

bool CreateEventWindow(qvNativeEventQueue* queue) {
  if (!IsOwnerThread(queue)) return false;
  const UINT message = RegisterWindowMessageA(kMessageName);
  if (!message) return Refused("RegisterWindowMessageA");
  g_postEventMessage.store(message);
  const ATOM atom = PropertyAtom();
  if (!atom) return Refused("GlobalAddAtomA");
  // The class lives in the program's instance, the window procedure here.
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!RegisterEventWindowClass(instance)) return false;
  HWND window = CreateWindowA(kClassName, kWindowName, 0, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  if (!window) return Refused("CreateWindowA");
  if (!SetPropA(window, AtomName(atom), queue)) {
    DestroyWindow(window);
    return Refused("SetPropA");
  }
  queue->m_window = window;
  return true;
}

void DestroyEventWindowOnOwner(qvNativeEventQueue* queue) {
  HWND window = WindowOf(queue);
  if (!window) return;
  if (queue->m_timerSet) KillTimer(window, 0);
  queue->m_timerSet = false;
  RemovePropA(window, AtomName(g_propertyAtom.load()));
  queue->m_window = nullptr;
  SendMessageA(window, WM_CLOSE, 0, 0);
}

void CloseEventWindow(void* window) {
  if (!PostMessageA(static_cast<HWND>(window), WM_CLOSE, 0, 0)) Failed("PostMessageA(WM_CLOSE)");
}

qvresult WakeEventQueueOwner(qvNativeEventQueue* queue) {
  if (!WindowOf(queue)) return KEL_E_FAIL;
  // Timers and the message-queue checks belong to the owning thread.
  if (!IsOwnerThread(queue)) return PostWakeUpMessage(queue);
  ThreadMessageQueue probe;
  const uint32 nowMs = KEL_IntervalToMilliseconds(KEL_IntervalNow());
  if (ThreadWakeUpPolicy().Choose(nowMs, probe) == WakeUpPolicy::kMessage) return PostWakeUpMessage(queue);
  if (!SetTimer(WindowOf(queue), 0, 0, EventTimerProc)) return Failed("SetTimer");
  queue->m_timerSet = true;
  return KEL_OK;
}

void AcknowledgeWakeUp(qvNativeEventQueue* queue) {
  if (!queue->m_mayRemoveMessage || !WindowOf(queue) || !IsOwnerThread(queue)) return;
  const UINT message = g_postEventMessage.load();
  MSG taken;
  // Posted messages only: a sent message must not run while the monitor is held.
  PeekMessageA(&taken, WindowOf(queue), message, message, PM_REMOVE | PM_NOYIELD | PM_QS_POSTMESSAGE);
  if (queue->m_timerSet) {
    KillTimer(WindowOf(queue), 0);
    queue->m_timerSet = false;
  }
}

}  // namespace kelcore
