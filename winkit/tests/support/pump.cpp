/*
 * Runs the test thread's message loop under a time limit, testing a condition after each message.
 * PumpFor reuses PumpUntil with a condition that never holds, while PumpPending returns as soon as
 * the queue is empty.
 */
#include "pump.h"

namespace testsupport {

namespace {

void Dispatch(MSG& message, const MessageFilter& filter) {
  if (filter && filter(&message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD limitMs, const MessageFilter& filter) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      Dispatch(message, filter);
      if (done()) return true;
      if (GetTickCount() - start >= limitMs) return done();
    }
    if (done()) return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= limitMs) return done();
    // Waits 10 ms at most, so `done` is polled even when no message comes; with 4996 of 5000 ms
    // spent it waits 4.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, limitMs - spent < 10 ? limitMs - spent : 10, QS_ALLINPUT);
  }
}

void PumpFor(DWORD ms, const MessageFilter& filter) {
  PumpUntil([] { return false; }, ms, filter);
}

void PumpPending(DWORD limitMs) {
  const DWORD start = GetTickCount();
  MSG message;
  while (GetTickCount() - start < limitMs && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace testsupport
