#include "engines/file_time.h"

namespace engines {

namespace {

// 100-ns intervals between 1601 and 1970.
constexpr int64 kEpochDifference = 116444736000000000LL;

}  // namespace

int64 FileTimeMicroseconds(const FILETIME& time) {
  int64 ticks = (static_cast<int64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - kEpochDifference) / 10;
}

}  // namespace engines
