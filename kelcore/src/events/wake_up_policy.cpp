/*
 * Chooses between a timer and a posted message for waking a queue's owner. Choose runs its tests
 * in order, and the first that holds picks the timer. The trackers remember between calls since
 * when input or paint has been pending.
 */
#include "events/wake_up_policy.h"

namespace kelcore {

namespace {
constexpr uint32 kStarvationThresholdMs = 0;
constexpr uint32 kInputThresholdMs = 50;
// High word of GetQueueStatus: key, mouse button and hot key; mouse move; paint.
constexpr uint32 kInputKinds = 0x85;
constexpr uint32 kMouseMove = 0x02;
constexpr uint32 kPaint = 0x20;
}  // namespace

bool WakeUpPolicy::Tracker::Exceeded(bool condition, uint32 nowMs, uint32 thresholdMs) {
  if (!condition) {
    m_active = false;
    return false;
  }
  if (!m_active) {
    m_active = true;
    m_start = nowMs;
    return false;
  }
  // Unsigned subtraction stays right when nowMs wraps. With a threshold of 50 and a start at 1000,
  // 1050 gives false and 1051 true.
  return nowMs - m_start > thresholdMs;
}

WakeUpPolicy::Choice WakeUpPolicy::Choose(uint32 nowMs, MessageQueueProbe& probe) {
  if (m_starvationCounter <= 0 && nowMs - m_lastStarvationMs > kStarvationThresholdMs) {
    m_input.Clear();
    m_paint.Clear();
    return kTimer;
  }
  const uint32 kinds = probe.QueuedKinds();
  bool input = (kinds & kInputKinds) != 0;
  if (!input && (kinds & kMouseMove)) {
    int32 x = 0, y = 0;
    // A queued mouse move counts as input only if the cursor has left the last recorded position.
    if (probe.CursorPosition(&x, &y) && (x != m_cursorX || y != m_cursorY)) {
      input = true;
      m_cursorX = x;
      m_cursorY = y;
    }
  }
  if (m_input.Exceeded(input, nowMs, kInputThresholdMs)) {
    m_paint.Clear();
    return kTimer;
  }
  if (m_paint.Exceeded((kinds & kPaint) != 0, nowMs, m_paintThresholdMs)) {
    m_input.Clear();
    return kTimer;
  }
  return kMessage;
}

}  // namespace kelcore
