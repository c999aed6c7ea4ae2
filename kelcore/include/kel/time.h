// Calendar time: 64-bit time values (signed microseconds since 1970-01-01
// 00:00:00 UTC) to and from calendar fields, parsing and formatting.
#pragma once

#include "kel/base.h"
#include "kel/runtime.h"

// Offsets that turn GMT into a zone's local time.
typedef struct KEL_TimeParameters {
  int32 gmtOffset;  // seconds east of GMT, without daylight saving
  int32 dstOffset;  // seconds added by daylight saving
} KEL_TimeParameters;

// Calendar fields of an instant in some zone.
typedef struct KEL_ExplodedTime {
  int32 usec;   // 0-999999
  int32 sec;    // 0-59, 60 for a leap second
  int32 min;    // 0-59
  int32 hour;   // 0-23
  int32 mday;   // 1-31
  int32 month;  // 0-11, January 0
  int16 year;   // the full year, e.g. 2006
  int8 wday;    // 0 Sunday to 6 Saturday
  int16 yday;   // 0-365
  KEL_TimeParameters params;
} KEL_ExplodedTime;

// Answers the parameters that apply at the instant `gmt` (fields in GMT).
typedef KEL_TimeParameters(__cdecl* KEL_TimeParamFn)(const KEL_ExplodedTime* gmt);

KEL_API(void) KEL_ExplodeTime(int64 usecs, KEL_TimeParamFn params, KEL_ExplodedTime* exploded);
// The record's own offsets are applied; its fields may be out of range.
KEL_API(int64) KEL_ImplodeTime(const KEL_ExplodedTime* exploded);
// Brings every field into range, recomputes wday and yday, then sets the
// parameters for the resulting instant.
KEL_API(void) KEL_NormalizeTime(KEL_ExplodedTime* exploded, KEL_TimeParamFn params);

KEL_API(KEL_TimeParameters) KEL_LocalTimeParameters(const KEL_ExplodedTime* gmt);
KEL_API(KEL_TimeParameters) KEL_GMTParameters(const KEL_ExplodedTime* gmt);
// US Pacific time with the daylight-saving rule used before 2007.
KEL_API(KEL_TimeParameters) KEL_PSTParameters(const KEL_ExplodedTime* gmt);

// 0, or -1 when the text cannot be read. A text without a zone is read as
// GMT when defaultToGMT is non-zero, else as local time.
KEL_API(KEL_Status) KEL_ParseTime(const char* text, int32 defaultToGMT, int64* result);

// strftime of the fields in the C runtime's locale; returns its count.
KEL_API(uint32) KEL_FormatTime(char* buffer, int32 size, const char* format,
                               const KEL_ExplodedTime* time);
// Fixed US-English names, whatever the locale; 0 when the buffer is too small.
KEL_API(uint32) KEL_FormatTimeA(char* buffer, uint32 size, const char* format,
                                const KEL_ExplodedTime* time);
