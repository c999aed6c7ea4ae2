// The daily sign-up quota: a 12-byte record (day number as a signed 64-bit
// value, then the count of sign-ups that day, little-endian) kept enciphered
// in the repository property "node.signup.status". At most 12 completed
// sign-ups are counted per local calendar day.
#pragma once

#include <stdint.h>

namespace repos {
struct IRepository;
}

namespace tovemo {

constexpr const char* kSignUpQuotaProperty = "node.signup.status";
constexpr uint32_t kSignUpsPerDay = 12;

struct SignUpQuota {
  int64_t day = 0;
  uint32_t count = 0;
};

// The integer part of the OLE automation date of the local date and time
// now; 0 when the conversion does not give the same time back.
int64_t TodayNumber();

// Starts the record as {today, 0}; true when the property held a record of
// exactly 12 bytes, which then replaces it.
bool LoadSignUpQuota(repos::IRepository* repository, int64_t today, SignUpQuota& record);
// Counts one sign-up on the record: true when it is allowed.
bool CountSignUp(SignUpQuota& record, int64_t today);
// Enciphers and stores the record; false when that fails.
bool StoreSignUpQuota(repos::IRepository* repository, const SignUpQuota& record);

// The test before the sign-up dialog opens (on a copy that is not stored).
bool SignUpAllowedToday(repos::IRepository* repository);
// After a completed sign-up: counts it on a freshly loaded record and
// stores it when allowed.
void CountCompletedSignUp(repos::IRepository* repository);
// At start-up: loads the record and stores it back, so a missing or
// unreadable one becomes {today, 0}.
void RefreshSignUpQuota(repos::IRepository* repository);

}  // namespace tovemo
