// Paces the sign-up dialog's user-name checks: at most 40 in the first two
// minutes after the first one, then at most 15 a minute. Windows are kept as
// a start tick and an end tick, and a window is over when the ticks elapsed
// since its start exceed its length, so the pacing holds across the wrap of
// the tick count.
#pragma once

#include <windows.h>

namespace tovemo {

class AccountCheckLimiter {
 public:
  // After a completed check at tick `now`: true when the next check may run;
  // false with the delay (ms) after which it may.
  bool Consult(DWORD now, DWORD& delay);

  DWORD WindowStart() const { return m_windowStart; }
  DWORD WindowEnd() const { return m_windowEnd; }
  DWORD Limit() const { return m_limit; }
  DWORD Count() const { return m_count; }

 private:
  DWORD m_windowStart = 0;
  DWORD m_windowEnd = 0;
  DWORD m_limit = 0;
  DWORD m_count = 0;
};

}  // namespace tovemo
