// Calendar time exports over the runtime's time functions.
#include <prtime.h>

#include <stddef.h>

#include <type_traits>

#include "kel/time.h"

// The records and the parameter function are handed to the runtime as they
// are, so their layouts must be the runtime's own.
#define KEL_SAME_FIELD(ours, theirs)                                                       \
  static_assert(offsetof(KEL_ExplodedTime, ours) == offsetof(PRExplodedTime, theirs) &&   \
                    sizeof(KEL_ExplodedTime::ours) == sizeof(PRExplodedTime::theirs),     \
                "KEL_ExplodedTime." #ours " differs from the runtime's field")
KEL_SAME_FIELD(usec, tm_usec);
KEL_SAME_FIELD(sec, tm_sec);
KEL_SAME_FIELD(min, tm_min);
KEL_SAME_FIELD(hour, tm_hour);
KEL_SAME_FIELD(mday, tm_mday);
KEL_SAME_FIELD(month, tm_month);
KEL_SAME_FIELD(year, tm_year);
KEL_SAME_FIELD(wday, tm_wday);
KEL_SAME_FIELD(yday, tm_yday);
KEL_SAME_FIELD(params, tm_params);
#undef KEL_SAME_FIELD
static_assert(sizeof(KEL_ExplodedTime) == sizeof(PRExplodedTime), "exploded time size");
static_assert(offsetof(KEL_TimeParameters, gmtOffset) ==
                      offsetof(PRTimeParameters, tp_gmt_offset) &&
                  offsetof(KEL_TimeParameters, dstOffset) ==
                      offsetof(PRTimeParameters, tp_dst_offset) &&
                  sizeof(KEL_TimeParameters) == sizeof(PRTimeParameters),
              "time parameters layout");
static_assert(std::is_signed<decltype(KEL_ExplodedTime::wday)>::value ==
                      std::is_signed<decltype(PRExplodedTime::tm_wday)>::value &&
                  std::is_signed<decltype(KEL_ExplodedTime::year)>::value ==
                      std::is_signed<decltype(PRExplodedTime::tm_year)>::value,
              "exploded time field signedness");
static_assert(std::is_trivially_copyable<KEL_TimeParameters>::value,
              "a plain 8-byte record, returned in registers as the runtime's is");

namespace {

const PRExplodedTime* Runtime(const KEL_ExplodedTime* t) {
  return reinterpret_cast<const PRExplodedTime*>(t);
}
PRExplodedTime* Runtime(KEL_ExplodedTime* t) { return reinterpret_cast<PRExplodedTime*>(t); }

KEL_TimeParameters Ours(PRTimeParameters p) { return {p.tp_gmt_offset, p.tp_dst_offset}; }

// Both function types are cdecl (the runtime's callbacks carry no calling
// convention of their own), take one record pointer and return an 8-byte
// record of two 32-bit fields, so the caller's function is passed through.
PRTimeParamFn Runtime(KEL_TimeParamFn fn) {
  return reinterpret_cast<PRTimeParamFn>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace

KEL_API(void) KEL_ExplodeTime(int64 usecs, KEL_TimeParamFn params, KEL_ExplodedTime* exploded) {
  PR_ExplodeTime(usecs, Runtime(params), Runtime(exploded));
}

KEL_API(int64) KEL_ImplodeTime(const KEL_ExplodedTime* exploded) {
  return PR_ImplodeTime(Runtime(exploded));
}

KEL_API(void) KEL_NormalizeTime(KEL_ExplodedTime* exploded, KEL_TimeParamFn params) {
  PR_NormalizeTime(Runtime(exploded), Runtime(params));
}

KEL_API(KEL_TimeParameters) KEL_LocalTimeParameters(const KEL_ExplodedTime* gmt) {
  return Ours(PR_LocalTimeParameters(Runtime(gmt)));
}

KEL_API(KEL_TimeParameters) KEL_GMTParameters(const KEL_ExplodedTime* gmt) {
  return Ours(PR_GMTParameters(Runtime(gmt)));
}

// The runtime's Pacific zone follows the rule in force since 2007; this one
// keeps the earlier US rule: daylight saving from 2:00 standard time on the
// first Sunday of April to 1:00 standard time (2:00 daylight time) on the
// last Sunday of October.
KEL_API(KEL_TimeParameters) KEL_PSTParameters(const KEL_ExplodedTime* gmt) {
  const int32 kStandardOffset = -8 * 3600;
  PRExplodedTime local;
  PR_ExplodeTime(PR_ImplodeTime(Runtime(gmt)) + int64(kStandardOffset) * PR_USEC_PER_SEC,
                 PR_GMTParameters, &local);

  bool daylight = false;
  if (local.tm_month > 3 && local.tm_month < 9) {
    daylight = true;
  } else if (local.tm_month == 3) {
    const int firstWeekday = ((local.tm_wday - (local.tm_mday - 1)) % 7 + 7) % 7;
    const int firstSunday = 1 + (7 - firstWeekday) % 7;
    daylight = local.tm_mday > firstSunday || (local.tm_mday == firstSunday && local.tm_hour >= 2);
  } else if (local.tm_month == 9) {
    const int lastWeekday = (local.tm_wday + 31 - local.tm_mday) % 7;
    const int lastSunday = 31 - lastWeekday;
    daylight = local.tm_mday < lastSunday || (local.tm_mday == lastSunday && local.tm_hour < 1);
  }
  return {kStandardOffset, daylight ? 3600 : 0};
}

KEL_API(KEL_Status) KEL_ParseTime(const char* text, int32 defaultToGMT, int64* result) {
  return PR_ParseTimeString(text, defaultToGMT ? PR_TRUE : PR_FALSE, result);
}

KEL_API(uint32) KEL_FormatTime(char* buffer, int32 size, const char* format,
                               const KEL_ExplodedTime* time) {
  return PR_FormatTime(buffer, size, format, Runtime(time));
}

KEL_API(uint32) KEL_FormatTimeA(char* buffer, uint32 size, const char* format,
                                const KEL_ExplodedTime* time) {
  return PR_FormatTimeUSEnglish(buffer, size, format, Runtime(time));
}
