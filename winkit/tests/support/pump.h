// Bounded pumps of the test thread's messages (sent and posted).
#pragma once

#include <windows.h>

#include <functional>

namespace testsupport {

// Looks at a message before it is dispatched; true when it took it (a
// loop's accelerators or dialog keys).
using MessageFilter = std::function<bool(MSG*)>;

// Dispatches messages until `done` holds (true) or `limitMs` pass (then
// `done()` once more). `done` is looked at after every message, so a stream
// of them cannot keep the pump going.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 5000, const MessageFilter& filter = nullptr);

// The same through a loop's PreTranslateMessage (winkit::MessageLoop).
template <class Loop>
bool PumpUntil(Loop& loop, const std::function<bool()>& done, DWORD limitMs = 5000) {
  return PumpUntil(done, limitMs, [&loop](MSG* message) { return loop.PreTranslateMessage(message) != 0; });
}

// Dispatches everything that comes for `ms`.
void PumpFor(DWORD ms, const MessageFilter& filter = nullptr);
template <class Loop>
void PumpFor(Loop& loop, DWORD ms) {
  PumpFor(ms, [&loop](MSG* message) { return loop.PreTranslateMessage(message) != 0; });
}

// Dispatches what is queued now, for at most `limitMs` (a window that keeps
// asking to be painted cannot hold it).
void PumpPending(DWORD limitMs = 1000);

}  // namespace testsupport
