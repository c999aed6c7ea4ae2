// The interval clock and the wall clock.
#include <prinrval.h>
#include <windows.h>

#include "kel/runtime.h"

KEL_API(KEL_Interval) KEL_IntervalNow(void) { return PR_IntervalNow(); }

KEL_API(uint32) KEL_TicksPerSecond(void) { return PR_TicksPerSecond(); }

KEL_API(KEL_Interval) KEL_SecondsToInterval(uint32 seconds) { return PR_SecondsToInterval(seconds); }

KEL_API(KEL_Interval) KEL_MillisecondsToInterval(uint32 milliseconds) {
  return PR_MillisecondsToInterval(milliseconds);
}

KEL_API(KEL_Interval) KEL_MicrosecondsToInterval(uint32 microseconds) {
  return PR_MicrosecondsToInterval(microseconds);
}

KEL_API(uint32) KEL_IntervalToSeconds(KEL_Interval ticks) { return PR_IntervalToSeconds(ticks); }

KEL_API(uint32) KEL_IntervalToMilliseconds(KEL_Interval ticks) { return PR_IntervalToMilliseconds(ticks); }

KEL_API(uint32) KEL_IntervalToMicroseconds(KEL_Interval ticks) { return PR_IntervalToMicroseconds(ticks); }

// The runtime's clock in this build reads the system time to the
// millisecond; the file time gives the full resolution.
KEL_API(int64) KEL_Now(void) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  int64 fileTime = (static_cast<int64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (fileTime - 116444736000000000LL) / 10;
}
