/*
 * Runs a bounded message loop that ends when an event is signalled, the time is up or WM_QUIT
 * arrives. Each round works out the time left, sleeps until the event or new input, then empties
 * the queue through TakeMessage(). A message is fetched and dispatched with the same character
 * set, the one of its window.
 */
#include "message_wait.h"

namespace ui {

namespace {

// Takes one message with the functions its window's character set asks for.
bool TakeMessage(MSG* message) {
  // Looks without removing first, since the window has to be known before the W or A function can
  // be chosen. Thread messages have no window and count as Unicode.
  if (!PeekMessageW(message, nullptr, 0, 0, PM_NOREMOVE)) return false;
  bool unicode = !message->hwnd || IsWindowUnicode(message->hwnd);
  return unicode ? PeekMessageW(message, nullptr, 0, 0, PM_REMOVE) != FALSE
                 : PeekMessageA(message, nullptr, 0, 0, PM_REMOVE) != FALSE;
}

}  // namespace

WaitEnd WaitWhileDispatching(HANDLE event, DWORD timeoutMs) {
  DWORD started = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    DWORD spent = GetTickCount() - started;
    // With a timeout of 0 the event is tested once and no message is dispatched.
    if (spent >= timeoutMs) {
      return WaitForSingleObject(event, 0) == WAIT_OBJECT_0 ? WaitEnd::kSignalled : WaitEnd::kTimedOut;
    }
    DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMs - spent, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) return WaitEnd::kSignalled;
    if (woke == WAIT_FAILED) return WaitEnd::kTimedOut;
    if (woke != WAIT_OBJECT_0 + 1) continue;
    MSG message;
    // The queue is emptied before sleeping again, because the wait wakes for new input and not for
    // messages an earlier peek has already seen.
    while (TakeMessage(&message)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return WaitEnd::kQuit;
      }
      TranslateMessage(&message);
      if (!message.hwnd || IsWindowUnicode(message.hwnd)) {
        DispatchMessageW(&message);
      } else {
        DispatchMessageA(&message);
      }
      // Tested after each message, as the handler just run may have set the event. With an
      // auto-reset event this test also consumes the signal.
      if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return WaitEnd::kSignalled;
    }
  }
}

}  // namespace ui
