// The account-check limiter and the daily sign-up quota record.
#include <gtest/gtest.h>

#include "account_check_limiter.h"
#include "account_test_support.h"
#include "kelhelpers/strings.h"
#include "saved_secret_codec.h"
#include "sign_up_quota.h"

namespace {

// Checks at `start`, start + step, ...: the index of the first refusal
// (-1 when none) and its delay.
int FirstRefusal(tovemo::AccountCheckLimiter& limiter, DWORD start, DWORD step, int checks, DWORD& delay) {
  for (int i = 0; i < checks; ++i) {
    if (!limiter.Consult(start + static_cast<DWORD>(i) * step, delay)) return i;
  }
  return -1;
}

TEST(AccountCheckLimiter, FortyInTheFirstWindowThenFifteen) {
  const DWORD starts[] = {1000u, 0xFFFFFFFFu - 60000u, 0xFFFFFFFFu - 5u};  // the last two wrap inside a window
  for (DWORD start : starts) {
    tovemo::AccountCheckLimiter limiter;
    DWORD delay = 0;
    // The 40th check (index 39) within the first window refuses.
    ASSERT_EQ(FirstRefusal(limiter, start, 100, 60, delay), 39) << start;
    DWORD now = start + 39 * 100;
    EXPECT_EQ(delay, 120000u - 3900u + 1000u) << start;
    // Still inside the window: refused again.
    EXPECT_FALSE(limiter.Consult(start + 119000u, delay));
    // After the window: a 60 s window with a limit of 15.
    DWORD later = start + 120001u;
    EXPECT_EQ(FirstRefusal(limiter, later, 1000, 30, delay), 14) << start;
    EXPECT_EQ(delay, 60000u - 14000u + 1000u);
    EXPECT_EQ(limiter.Limit(), 15u);
    (void)now;
  }
}

TEST(AccountCheckLimiter, ElapsedTicksDecideAcrossTheWrap) {
  // A window that starts just before the tick count wraps ends after the
  // wrap: its end tick is small. Checks still before the wrap have large
  // ticks; compared with the end tick they would look past the window and
  // restart it every time. Elapsed ticks keep them inside it.
  tovemo::AccountCheckLimiter limiter;
  DWORD delay = 0;
  DWORD start = 0xFFFFFF00u;
  ASSERT_TRUE(limiter.Consult(start, delay));
  // Checks 8 ticks apart: the 32nd comes at the wrap.
  for (DWORD i = 1; i < 39; ++i) ASSERT_TRUE(limiter.Consult(start + 8 * i, delay)) << i;
  EXPECT_FALSE(limiter.Consult(start + 8 * 39, delay));
  EXPECT_EQ(limiter.Count(), 40u);
  EXPECT_EQ(limiter.WindowStart(), start);
  EXPECT_EQ(delay, 120000u - 8 * 39 + 1000u);
}

class SignUpQuotaTest : public ::testing::Test {
 protected:
  void StoreRaw(int64_t day, uint32_t count) {
    tovemo::SignUpQuota record;
    record.day = day;
    record.count = count;
    ASSERT_TRUE(tovemo::StoreSignUpQuota(&m_repository, record));
  }
  accounttest::PropertyRepository m_repository;
};

TEST_F(SignUpQuotaTest, RecordIsEncipheredTwelveBytes) {
  StoreRaw(0x0102030405060708LL, 7);
  const std::string& text = m_repository.m_properties[tovemo::kSignUpQuotaProperty];
  ASSERT_EQ(text.size(), 24u);
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(text.substr(0, 16), "0807060504030201");  // not the plain bytes
  tovemo::SignUpQuota read;
  ASSERT_TRUE(tovemo::LoadSignUpQuota(&m_repository, 5, read));
  EXPECT_EQ(read.day, 0x0102030405060708LL);
  EXPECT_EQ(read.count, 7u);
}

TEST_F(SignUpQuotaTest, TwelvePerDayThenTheNextDayStartsAgain) {
  int64_t today = tovemo::TodayNumber();
  ASSERT_GT(today, 40000);  // after 2009
  StoreRaw(today, 0);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_TRUE(tovemo::SignUpAllowedToday(&m_repository)) << i;
    tovemo::CountCompletedSignUp(&m_repository);
  }
  // The opening test works on a copy: it never stores.
  EXPECT_FALSE(tovemo::SignUpAllowedToday(&m_repository));
  EXPECT_FALSE(tovemo::SignUpAllowedToday(&m_repository));
  tovemo::SignUpQuota read;
  ASSERT_TRUE(tovemo::LoadSignUpQuota(&m_repository, today, read));
  EXPECT_EQ(read.count, 12u);
  // A record of yesterday counts as a new day.
  StoreRaw(today - 1, 12);
  EXPECT_TRUE(tovemo::SignUpAllowedToday(&m_repository));
  tovemo::CountCompletedSignUp(&m_repository);
  ASSERT_TRUE(tovemo::LoadSignUpQuota(&m_repository, today, read));
  EXPECT_EQ(read.day, today);
  EXPECT_EQ(read.count, 1u);
}

// The start-up's refresh writes only a record that did not read back; a
// sound one, of any day, is left as it is.
TEST_F(SignUpQuotaTest, TheRefreshStoresOnlyAMissingOrUnreadableRecord) {
  const int64_t today = tovemo::TodayNumber();
  StoreRaw(today - 3, 5);
  const std::string sound = m_repository.m_properties[tovemo::kSignUpQuotaProperty];
  const int before = m_repository.m_stores;
  tovemo::RefreshSignUpQuota(&m_repository);
  EXPECT_EQ(m_repository.m_stores, before);
  EXPECT_EQ(m_repository.m_properties[tovemo::kSignUpQuotaProperty], sound);

  for (const char* text : {"", "0G"}) {
    m_repository.m_properties[tovemo::kSignUpQuotaProperty] = text;
    const int stores = m_repository.m_stores;
    tovemo::RefreshSignUpQuota(&m_repository);
    EXPECT_EQ(m_repository.m_stores, stores + 1) << text;
    tovemo::SignUpQuota read;
    ASSERT_TRUE(tovemo::LoadSignUpQuota(&m_repository, 0, read)) << text;
    EXPECT_EQ(read.day, today);
    EXPECT_EQ(read.count, 0u);
  }
}

TEST_F(SignUpQuotaTest, MissingDamagedOrFailingRecordRefusesUntilRefreshed) {
  EXPECT_FALSE(tovemo::SignUpAllowedToday(&m_repository));  // no record yet
  tovemo::RefreshSignUpQuota(&m_repository);
  EXPECT_TRUE(tovemo::SignUpAllowedToday(&m_repository));

  const char* damaged[] = {"", "0G", "ABC", "00112233445566778899AABBCC"};  // the last is 13 bytes
  for (const char* text : damaged) {
    m_repository.m_properties[tovemo::kSignUpQuotaProperty] = text;
    tovemo::SignUpQuota read;
    EXPECT_FALSE(tovemo::LoadSignUpQuota(&m_repository, 77, read)) << text;
    EXPECT_EQ(read.day, 77);
    EXPECT_EQ(read.count, 0u);
    EXPECT_FALSE(tovemo::SignUpAllowedToday(&m_repository)) << text;
  }
  tovemo::RefreshSignUpQuota(&m_repository);
  EXPECT_TRUE(tovemo::SignUpAllowedToday(&m_repository));

  m_repository.m_failing = true;
  EXPECT_FALSE(tovemo::SignUpAllowedToday(&m_repository));
  tovemo::CountCompletedSignUp(&m_repository);  // a failed store is ignored
}

}  // namespace
