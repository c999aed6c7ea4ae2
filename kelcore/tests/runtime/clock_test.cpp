#include <gtest/gtest.h>

#include <windows.h>

#include "test_support.h"

// The performance-counter path scales to at most 100 000 ticks a second; the
// tick-count path gives 1000. Either way the conversions follow one formula.
TEST(IntervalClock, TicksPerSecondIsWithinTheClockLimits) {
  uint32 tps = KEL_TicksPerSecond();
  EXPECT_GE(tps, 1000u);
  EXPECT_LE(tps, 100000u);
  LARGE_INTEGER freq;
  if (!QueryPerformanceFrequency(&freq)) {
    EXPECT_EQ(tps, 1000u);
  }
}

TEST(IntervalClock, ConversionsFollowTheRoundingRules) {
  const uint64 tps = KEL_TicksPerSecond();
  const uint32 values[] = {0, 1, 2, 499, 500, 999, 1000, 12345, 3600000};
  for (uint32 v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(KEL_SecondsToInterval(v), static_cast<uint32>(v * tps));
    EXPECT_EQ(KEL_MillisecondsToInterval(v), static_cast<uint32>((v * tps + 500) / 1000));
    EXPECT_EQ(KEL_MicrosecondsToInterval(v), static_cast<uint32>((v * tps + 500000) / 1000000));
    EXPECT_EQ(KEL_IntervalToSeconds(v), static_cast<uint32>(v / tps));
    EXPECT_EQ(KEL_IntervalToMilliseconds(v), static_cast<uint32>((v * 1000ull + tps / 2) / tps));
    EXPECT_EQ(KEL_IntervalToMicroseconds(v), static_cast<uint32>((v * 1000000ull + tps / 2) / tps));
  }
  // One millisecond is at least one tick on any clock of at least 1000 ticks.
  EXPECT_GE(KEL_MillisecondsToInterval(1), 1u);
  EXPECT_EQ(KEL_IntervalToMilliseconds(KEL_MillisecondsToInterval(1)), 1u);
}

TEST(IntervalClock, AdvancesWithRealTime) {
  KEL_Interval start = KEL_IntervalNow();
  DWORD tick = GetTickCount();
  Sleep(300);
  uint32 ms = KEL_IntervalToMilliseconds(KEL_IntervalNow() - start);
  DWORD tickMs = GetTickCount() - tick;
  // Read back to back; the margin covers a preemption between two reads.
  EXPECT_NEAR(static_cast<double>(ms), static_cast<double>(tickMs), 60.0);
}

namespace {
int64 FileTimeMicros() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  int64 fileTime = (static_cast<int64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (fileTime - 116444736000000000LL) / 10;
}
}  // namespace

TEST(WallClock, NowIsTheSystemFileTimeInMicrosecondsSince1970) {
  // Bracketed by two file-time readings: a clock rounded to the millisecond
  // falls below the first one.
  bool belowMillisecond = false;
  for (int i = 0; i < 20; ++i) {
    int64 before = FileTimeMicros();
    int64 now = KEL_Now();
    int64 after = FileTimeMicros();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    if (now % 1000 != 0) belowMillisecond = true;
  }
  EXPECT_TRUE(belowMillisecond);
}
