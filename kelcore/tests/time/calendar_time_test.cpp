/*
 * Checks the conversions between a count of microseconds since the start of 1970 in GMT and a
 * record of calendar fields, along with zone rules, parsing and formatting. Most tests use one
 * fixed instant, kSample, whose fields are known. Gmt gets a record by exploding an instant, while
 * Fields builds one by hand that may be out of range and has to be imploded or normalised to mean
 * something. In a record, months, weekdays and days of the year count from 0, with Sunday as
 * weekday 0, and local time is GMT plus gmtOffset plus dstOffset.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "kelcore.h"

namespace {

// 64 bits wide so that products with plain second counts are too: kSample is 1160816703000000, far
// beyond 32 bits.
const int64 kUsecPerSec = 1000000;
// Sat 2006-10-14 09:05:03 UTC.
const int64 kSample = 1160816703 * kUsecPerSec;

KEL_ExplodedTime Gmt(int64 usecs) {
  KEL_ExplodedTime t;
  // Filled with a pattern so that a field KEL_ExplodeTime leaves unwritten shows up. With zeroed
  // memory the epoch test, which expects mostly zeros, would miss it.
  memset(&t, 0x5A, sizeof t);
  KEL_ExplodeTime(usecs, KEL_GMTParameters, &t);
  return t;
}

// Takes values as they are, out of range or not. The weekday, the day of the year and both offsets
// stay 0, so the record reads as GMT until the caller sets its params.
KEL_ExplodedTime Fields(int year, int month, int mday, int hour, int min, int sec, int usec = 0) {
  KEL_ExplodedTime t = {};
  t.year = int16(year);
  t.month = month;
  t.mday = mday;
  t.hour = hour;
  t.min = min;
  t.sec = sec;
  t.usec = usec;
  return t;
}

std::string FormatA(const char* format, const KEL_ExplodedTime& t) {
  char buffer[256];
  // The returned length does not count the terminator, so it has to match strlen.
  const uint32 n = KEL_FormatTimeA(buffer, sizeof buffer, format, &t);
  EXPECT_EQ(n, strlen(buffer)) << format;
  return std::string(buffer, n);
}

TEST(CalendarTime, ExplodeEpochInGmt) {
  const KEL_ExplodedTime t = Gmt(0);
  EXPECT_EQ(t.year, 1970);
  EXPECT_EQ(t.month, 0);
  EXPECT_EQ(t.mday, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.min, 0);
  EXPECT_EQ(t.sec, 0);
  EXPECT_EQ(t.usec, 0);
  EXPECT_EQ(t.wday, 4);  // Thursday
  EXPECT_EQ(t.yday, 0);
  EXPECT_EQ(t.params.gmtOffset, 0);
  EXPECT_EQ(t.params.dstOffset, 0);
}

TEST(CalendarTime, ExplodeSampleAndBeforeTheEpoch) {
  KEL_ExplodedTime t = Gmt(kSample + 250);
  EXPECT_EQ(t.year, 2006);
  EXPECT_EQ(t.month, 9);
  EXPECT_EQ(t.mday, 14);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.min, 5);
  EXPECT_EQ(t.sec, 3);
  EXPECT_EQ(t.usec, 250);
  EXPECT_EQ(t.wday, 6);
  // January to September 2006 have 273 days, and the 14th adds 13 more, which gives 286 counted
  // from 0.
  EXPECT_EQ(t.yday, 286);

  // Has to round down, not towards zero: the result is the last second of 1969 with 999999
  // microseconds, not second 0 of 1970 with -1.
  t = Gmt(-1);  // one microsecond before the epoch
  EXPECT_EQ(t.year, 1969);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.mday, 31);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.usec, 999999);
  EXPECT_EQ(t.wday, 3);
  EXPECT_EQ(t.yday, 364);
}

TEST(CalendarTime, ImplodeNormalisesOutOfRangeFields) {
  const KEL_ExplodedTime late = Fields(2006, 9, 14, 25, 0, 0);
  const int64 hour25 = KEL_ImplodeTime(&late);
  const KEL_ExplodedTime nextDay = Fields(2006, 9, 15, 1, 0, 0);
  EXPECT_EQ(hour25, KEL_ImplodeTime(&nextDay));
  // Takes 9 h 5 min 3 s off the sample to reach midnight of the 14th, 1160784000, then adds 25
  // hours: 1160874000 seconds.
  EXPECT_EQ(hour25, (1160816703 - 9 * 3600 - 5 * 60 - 3 + 25 * 3600) * kUsecPerSec);

  const KEL_ExplodedTime sample = Fields(2006, 9, 14, 9, 5, 3, 250);
  EXPECT_EQ(KEL_ImplodeTime(&sample), kSample + 250);
}

TEST(CalendarTime, ImplodeAppliesTheRecordsOffsets) {
  // 02:05:03 in a zone 8 hours west of GMT with an hour of daylight saving.
  KEL_ExplodedTime t = Fields(2006, 9, 14, 2, 5, 3);
  t.params.gmtOffset = -8 * 3600;
  t.params.dstOffset = 3600;
  // The offsets sum to -28800 + 3600 = -25200 seconds, or -7 hours. Taking that away from 02:05:03
  // gives 09:05:03 GMT.
  EXPECT_EQ(KEL_ImplodeTime(&t), kSample);
}

TEST(CalendarTime, ExplodeAndImplodeRoundTripInEveryZone) {
  const KEL_TimeParamFn zones[] = {KEL_GMTParameters, KEL_PSTParameters, KEL_LocalTimeParameters};
  // The last two are noon GMT on 1 July and on 15 January 2006, so the Pacific zone is tried with
  // and without daylight saving. The 17 shows that microseconds survive.
  const int64 instants[] = {0, kSample, 1151755200 * kUsecPerSec, 1137326400 * kUsecPerSec + 17};
  for (KEL_TimeParamFn zone : zones) {
    for (int64 instant : instants) {
      KEL_ExplodedTime t;
      KEL_ExplodeTime(instant, zone, &t);
      // No zone is passed here: the offsets that the explode stored in the record are enough to go
      // back.
      EXPECT_EQ(KEL_ImplodeTime(&t), instant);
    }
  }
}

TEST(CalendarTime, NormalizeCarriesEveryField) {
  // 2006-12-31 23:59:59 plus 1.000001 s is the first microsecond of 2007.
  KEL_ExplodedTime t = Fields(2006, 11, 31, 23, 59, 59, 1000001);
  // The weekday and the day of the year are 0 in what Fields returns, so the values checked below
  // are worked out by this call.
  KEL_NormalizeTime(&t, KEL_GMTParameters);
  EXPECT_EQ(t.year, 2007);
  EXPECT_EQ(t.month, 0);
  EXPECT_EQ(t.mday, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.min, 0);
  EXPECT_EQ(t.sec, 0);
  EXPECT_EQ(t.usec, 1);
  EXPECT_EQ(t.wday, 1);  // Monday
  EXPECT_EQ(t.yday, 0);

  // Month 13 of 2006 is February 2007; day 0 of March is the last of February.
  t = Fields(2006, 13, 10, 12, 0, 0);
  KEL_NormalizeTime(&t, KEL_GMTParameters);
  EXPECT_EQ(t.year, 2007);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.mday, 10);
  t = Fields(2008, 2, 0, 12, 0, 0);
  // 2008 is a leap year, so the day before 1 March is 29 February, day 31 + 28 = 59 of the year
  // counted from 0.
  KEL_NormalizeTime(&t, KEL_GMTParameters);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.mday, 29);
  EXPECT_EQ(t.yday, 59);
}

TEST(CalendarTime, NormalizeSetsTheZoneParametersOfTheResult) {
  // 2006-10-14 02:05:03 PDT given as standard time with minute 125.
  KEL_ExplodedTime t = Fields(2006, 9, 14, 0, 125, 3);
  t.params.gmtOffset = -8 * 3600;
  t.params.dstOffset = 3600;
  // Minute 125 carries into 2 hours 5 minutes. With the record's own offsets that is 09:05:03 GMT,
  // for which the Pacific rule gives the same offsets again.
  KEL_NormalizeTime(&t, KEL_PSTParameters);
  EXPECT_EQ(t.hour, 2);
  EXPECT_EQ(t.min, 5);
  EXPECT_EQ(t.params.gmtOffset, -8 * 3600);
  EXPECT_EQ(t.params.dstOffset, 3600);
  EXPECT_EQ(KEL_ImplodeTime(&t), kSample);
}

TEST(CalendarTime, PacificParametersFollowTheOldUsRule) {
  struct Case {
    const char* when;  // local noon
    int64 gmtSeconds;
    int32 dst;
  };
  // The two 2007 rows lie in weeks that the newer US rule added to daylight saving. They expect 0,
  // as the April to October rule is applied to 2007 too.
  const Case cases[] = {
      {"2006-01-15", 1137355200, 0},
      {"2006-04-01 (Saturday before the first Sunday of April)", 1143921600, 0},
      {"2006-04-03 (Monday after it)", 1144094400, 3600},
      {"2006-07-01", 1151784000, 3600},
      {"2006-10-28 (Saturday before the last Sunday of October)", 1162065600, 3600},
      {"2006-10-30 (Monday after it)", 1162238400, 0},
      {"2007-03-20 (after the second Sunday of March)", 1174420800, 0},
      {"2007-10-30 (before the first Sunday of November)", 1193774400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    const KEL_ExplodedTime gmt = Gmt(c.gmtSeconds * kUsecPerSec);
    const KEL_TimeParameters p = KEL_PSTParameters(&gmt);
    EXPECT_EQ(p.gmtOffset, -28800);
    EXPECT_EQ(p.dstOffset, c.dst);

    KEL_ExplodedTime local;
    KEL_ExplodeTime(c.gmtSeconds * kUsecPerSec, KEL_PSTParameters, &local);
    // All the instants are 20:00 GMT, which is 12:00 at -8 hours and 13:00 with the daylight hour
    // added.
    EXPECT_EQ(local.hour, c.dst ? 13 : 12);
    EXPECT_EQ(local.params.dstOffset, c.dst);
  }
}

TEST(CalendarTime, PacificDaylightSavingStartsAndEndsAtTwoLocal) {
  struct Case {
    const char* when;  // Pacific standard time
    int64 gmtSeconds;
    int32 dst;
  };
  // The pairs are one second apart. Daylight saving starts at 02:00 standard time, 10:00 GMT, and
  // ends at 02:00 daylight time, which is 01:00 standard time or 09:00 GMT. The last four rows put
  // the Sunday on the first day of April and the last day of October, where a search for it is
  // easily a week off.
  const Case cases[] = {
      {"2006-04-02 01:59:59", 1143971999, 0},
      {"2006-04-02 02:00:00", 1143972000, 3600},
      {"2006-10-29 00:59:59", 1162112399, 3600},
      {"2006-10-29 01:00:00", 1162112400, 0},
      {"2007-04-01 01:59:59 (April begins on the Sunday)", 1175421599, 0},
      {"2007-04-01 02:00:00", 1175421600, 3600},
      {"2004-10-31 00:59:59 (October ends on the Sunday)", 1099213199, 3600},
      {"2004-10-31 01:00:00", 1099213200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    const KEL_ExplodedTime gmt = Gmt(c.gmtSeconds * kUsecPerSec);
    EXPECT_EQ(KEL_PSTParameters(&gmt).dstOffset, c.dst);
  }
}

TEST(CalendarTime, GmtAndLocalParameters) {
  const KEL_ExplodedTime gmt = Gmt(kSample);
  const KEL_TimeParameters p = KEL_GMTParameters(&gmt);
  EXPECT_EQ(p.gmtOffset, 0);
  EXPECT_EQ(p.dstOffset, 0);
  const KEL_TimeParameters local = KEL_LocalTimeParameters(&gmt);
  // The zone of the machine is not known, so just the range of real zones is checked.
  EXPECT_LE(local.gmtOffset, 14 * 3600);
  EXPECT_GE(local.gmtOffset, -12 * 3600);
  EXPECT_TRUE(local.dstOffset == 0 || local.dstOffset == 3600) << local.dstOffset;
}

// A parameter function of the caller's own is called with the GMT fields.
int g_callbackCalls = 0;
// Fits kSample alone, since it expects that instant's year and hour. It uses EXPECT because ASSERT
// cannot be used in a function that returns a value.
KEL_TimeParameters __cdecl PlusNinety(const KEL_ExplodedTime* gmt) {
  ++g_callbackCalls;
  EXPECT_EQ(gmt->params.gmtOffset, 0);
  EXPECT_EQ(gmt->year, 2006);
  EXPECT_EQ(gmt->hour, 9);
  return {90 * 60, 0};
}

TEST(CalendarTime, CallersParameterFunctionIsUsed) {
  g_callbackCalls = 0;
  KEL_ExplodedTime t;
  KEL_ExplodeTime(kSample, PlusNinety, &t);
  // How often the function is called is left open; it must be called at least once.
  EXPECT_GE(g_callbackCalls, 1);
  // 09:05 plus 90 minutes is 10:35.
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.min, 35);
  EXPECT_EQ(t.params.gmtOffset, 5400);
  EXPECT_EQ(KEL_ImplodeTime(&t), kSample);
}

TEST(CalendarTime, ParseTime) {
  int64 result = 12345;
  for (const char* bad : {"", "hello world", "1"})
    EXPECT_EQ(KEL_ParseTime(bad, 1, &result), -1) << bad;

  struct Case {
    const char* text;
    // 1 for the texts that name no zone, which would otherwise depend on the machine's zone. The
    // others pass 0, so the zone in the text has to decide.
    int32 defaultToGmt;
  };
  const Case good[] = {
      {"Sat, 14 Oct 2006 09:05:03 GMT", 0},
      {"14 Oct 2006 09:05:03", 1},
      {"Sat Oct 14 02:05:03 PDT 2006", 0},
      {"10/14/2006 09:05:03", 1},
      {"14 Oct 2006 11:05:03 +0200", 0},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    // Cleared so that the previous row's result cannot pass for this one's.
    result = 0;
    EXPECT_EQ(KEL_ParseTime(c.text, c.defaultToGmt, &result), 0);
    EXPECT_EQ(result, kSample);
  }
}

TEST(CalendarTime, FormatTime) {
  const KEL_ExplodedTime t = Gmt(kSample);
  char buffer[64];
  // Filled with x so that the terminator must come from KEL_FormatTime.
  memset(buffer, 'x', sizeof buffer);
  const uint32 n = KEL_FormatTime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &t);
  EXPECT_STREQ(buffer, "2006-10-14 09:05:03");
  EXPECT_EQ(n, 19u);
}

TEST(CalendarTime, FormatTimeAUsesEnglishNames) {
  const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                        "Saturday"};
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  // 2006-01-01 was a Sunday.
  for (int d = 0; d < 7; ++d) {
    // 1136073600 is midnight GMT of that Sunday, so adding d days gives weekday d.
    const KEL_ExplodedTime t = Gmt((1136073600 + int64(d) * 86400) * kUsecPerSec);
    EXPECT_EQ(FormatA("%A", t), days[d]);
    EXPECT_EQ(FormatA("%a", t), std::string(days[d], 3));
  }
  for (int m = 0; m < 12; ++m) {
    KEL_ExplodedTime t = Fields(2006, m, 15, 12, 0, 0);
    KEL_NormalizeTime(&t, KEL_GMTParameters);
    EXPECT_EQ(FormatA("%B", t), months[m]);
    EXPECT_EQ(FormatA("%b", t), std::string(months[m], 3));
  }
}

TEST(CalendarTime, FormatTimeAConversions) {
  const KEL_ExplodedTime morning = Gmt(kSample);
  const KEL_ExplodedTime evening = Gmt(kSample + 12 * 3600 * kUsecPerSec);
  struct Case {
    const char* format;
    const KEL_ExplodedTime* time;
    const char* expected;
  };
  const Case cases[] = {
      {"%c", &morning, "Sat Oct 14 09:05:03 2006"},
      {"%x", &morning, "10/14/06"},
      {"%X", &morning, "09:05:03"},
      {"%I %p", &morning, "09 AM"},
      {"%I %p", &evening, "09 PM"},
      {"%H", &evening, "21"},
      {"%j", &morning, "287"},
      {"%y %Y", &morning, "06 2006"},
      {"%d/%m", &morning, "14/10"},
      {"%w", &morning, "6"},
      {"100%%", &morning, "100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatA(c.format, *c.time), c.expected) << c.format;
}

TEST(CalendarTime, FormatTimeAIntoTooSmallABuffer) {
  const KEL_ExplodedTime t = Gmt(kSample);
  char buffer[32];
  // "2006-10-14" needs 11 bytes with its terminator.
  EXPECT_EQ(KEL_FormatTimeA(buffer, 11, "%Y-%m-%d", &t), 10u);
  EXPECT_STREQ(buffer, "2006-10-14");
  // One byte short: the answer is 0, not the length of a cut-off text.
  EXPECT_EQ(KEL_FormatTimeA(buffer, 10, "%Y-%m-%d", &t), 0u);
  EXPECT_EQ(KEL_FormatTimeA(buffer, 3, "%B", &t), 0u);
}

}  // namespace
