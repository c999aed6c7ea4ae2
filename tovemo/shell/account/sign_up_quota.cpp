/*
 * Limits the sign-ups per calendar day with one encrypted record in the repository.
 * RefreshSignUpQuota has to have stored a record first, because SignUpAllowedToday refuses when
 * none can be read. SignUpAllowedToday tries the next sign-up on a local copy and stores nothing;
 * CountCompletedSignUp counts it for good afterwards.
 */
#include "sign_up_quota.h"

#include <windows.h>
#include <oleauto.h>
#include <time.h>

#include <string.h>

#include "kelhelpers/strings.h"
#include "repos/repository.h"
#include "saved_secret_codec.h"

namespace tovemo {

namespace {

// Eight bytes of day and four of count, lowest byte first whatever the machine's own order: a
// count of 3 is stored as 3, 0, 0, 0.
constexpr uint32_t kRecordSize = 12;

void PutRecord(const SignUpQuota& record, uint8_t bytes[kRecordSize]) {
  uint64_t day = static_cast<uint64_t>(record.day);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(day >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(record.count >> (8 * i));
}

SignUpQuota TakeRecord(const uint8_t bytes[kRecordSize]) {
  uint64_t day = 0;
  uint32_t count = 0;
  for (int i = 0; i < 8; ++i) day |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  for (int i = 0; i < 4; ++i) count |= static_cast<uint32_t>(bytes[8 + i]) << (8 * i);
  SignUpQuota record;
  record.day = static_cast<int64_t>(day);
  record.count = count;
  return record;
}

}  // namespace

// The local date as whole days since 30 December 1899: 18:00 on 1 January 1900 is 2.75 and gives
// 2. A date that does not convert back to the same second counts as a failure, and failures give
// 0.
int64_t TodayNumber() {
  __time64_t now = _time64(nullptr);
  struct tm local;
  if (_localtime64_s(&local, &now) != 0) return 0;
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(local.tm_year + 1900);
  time.wMonth = static_cast<WORD>(local.tm_mon + 1);
  time.wDay = static_cast<WORD>(local.tm_mday);
  time.wHour = static_cast<WORD>(local.tm_hour);
  time.wMinute = static_cast<WORD>(local.tm_min);
  time.wSecond = static_cast<WORD>(local.tm_sec);
  double date = 0;
  if (!SystemTimeToVariantTime(&time, &date)) return 0;
  SYSTEMTIME back = {};
  if (!VariantTimeToSystemTime(date, &back) || back.wYear != time.wYear || back.wMonth != time.wMonth ||
      back.wDay != time.wDay || back.wHour != time.wHour || back.wMinute != time.wMinute ||
      back.wSecond != time.wSecond) {
    return 0;
  }
  return static_cast<int64_t>(date);
}

bool LoadSignUpQuota(repos::IRepository* repository, int64_t today, SignUpQuota& record) {
  // Set first, so that on failure the caller still holds a valid record for today, which
  // RefreshSignUpQuota then stores.
  record.day = today;
  record.count = 0;
  if (!repository) return false;
  KEL::LocalString text;
  qvresult rv = repository->GetProperty(kSignUpQuotaProperty, text.Ptr());
  if (rv != KEL_OK || !text.Data() || text.Length() == 0) return false;
  uint8_t bytes[kRecordSize] = {};
  uint32_t capacity = kRecordSize;
  if (SavedSecretCodec().DecryptRecord(text.Get(), bytes, capacity) != 0 || capacity != kRecordSize) return false;
  record = TakeRecord(bytes);
  return true;
}

// Counts first and tests afterwards: with a limit of 3, a stored 2 becomes 3 and passes, a stored
// 3 becomes 4 and fails. Any other day, earlier or later, starts again at 1.
bool CountSignUp(SignUpQuota& record, int64_t today) {
  if (record.day == today) {
    ++record.count;
    return record.count <= kSignUpsPerDay;
  }
  record.day = today;
  record.count = 1;
  return true;
}

bool StoreSignUpQuota(repos::IRepository* repository, const SignUpQuota& record) {
  if (!repository) return false;
  uint8_t bytes[kRecordSize];
  PutRecord(record, bytes);
  KEL::LocalString text;
  if (SavedSecretCodec().EncryptRecord(kRecordSize, bytes, text.Get()) != 0) return false;
  return KEL_SUCCEEDED(repository->SetProperty(kSignUpQuotaProperty, text.Ptr()));
}

bool SignUpAllowedToday(repos::IRepository* repository) {
  int64_t today = TodayNumber();
  SignUpQuota record;
  if (!LoadSignUpQuota(repository, today, record)) return false;
  return CountSignUp(record, today);
}

void CountCompletedSignUp(repos::IRepository* repository) {
  int64_t today = TodayNumber();
  SignUpQuota record;
  if (!LoadSignUpQuota(repository, today, record)) return;
  if (CountSignUp(record, today)) StoreSignUpQuota(repository, record);
}

void RefreshSignUpQuota(repos::IRepository* repository) {
  SignUpQuota record;
  // A record that reads back would be stored unchanged: only a missing or
  // unreadable one is written, as today's.
  if (LoadSignUpQuota(repository, TodayNumber(), record)) return;
  StoreSignUpQuota(repository, record);
}

}  // namespace tovemo
