// How the owner of a native queue is woken for posted events: by a zero-delay
// timer on its hidden window, or by the registered message. Timer messages
// come only when no input or paint is waiting, so events do not starve the
// user interface; the timer is chosen whenever the starvation check applies
// (with the thresholds below: whenever the millisecond clock is not 0), and
// otherwise when input or a paint has been waiting too long.
//
// The checks read the calling thread's own message queue, so they are made
// only on the owning thread, and each thread keeps its own state.
#pragma once

#include "kel/base.h"

namespace kelcore {

// What the policy reads of the calling thread's message queue, only when it
// needs to.
class MessageQueueProbe {
 public:
  // The high word of GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_PAINT).
  virtual uint32 QueuedKinds() = 0;
  // False when the position cannot be had.
  virtual bool CursorPosition(int32* x, int32* y) = 0;

 protected:
  ~MessageQueueProbe() = default;
};

class WakeUpPolicy {
 public:
  enum Choice { kTimer, kMessage };

  // Paint waits 750 ms, or 3000 ms on Windows 9x.
  explicit WakeUpPolicy(uint32 paintThresholdMs = 750) : m_paintThresholdMs(paintThresholdMs) {}

  Choice Choose(uint32 nowMs, MessageQueueProbe& probe);

 private:
  // Starts its clock when its condition is first seen, reports "exceeded" only
  // while the condition holds on later checks, and resets when it is false.
  struct Tracker {
    bool m_active = false;
    uint32 m_start = 0;
    bool Exceeded(bool condition, uint32 nowMs, uint32 thresholdMs);
    void Clear() { m_active = false; }
  };

  Tracker m_input;
  Tracker m_paint;
  int32 m_starvationCounter = 0;  // never raised: the timer is the rule
  uint32 m_lastStarvationMs = 0;
  int32 m_cursorX = 0;  // the last position seen
  int32 m_cursorY = 0;
  uint32 m_paintThresholdMs;
};

}  // namespace kelcore
