// The node's unlock tokens and its count of wrong category passwords.
#include <gtest/gtest.h>

#include <string>

#include "category_unlocks.h"

namespace {

constexpr int64 kNow = 1700000000;

TEST(CategoryUnlocks, ATokenOpensOnlyWhatItWasMadeForUntilItExpires) {
  net::CategoryUnlocks unlocks;
  const std::string token = unlocks.Token("walter", 5, "bone", kNow);
  ASSERT_EQ(token.compare(0, token.find('.'), std::to_string(kNow + net::kUnlockSeconds)), 0) << token;
  EXPECT_TRUE(unlocks.Valid(token, "walter", 5, "bone", kNow));
  std::string changed = token;
  changed.back() = changed.back() == '0' ? '1' : '0';
  const std::string sooner = std::to_string(kNow + net::kUnlockSeconds - 1) + token.substr(token.find('.'));
  struct Case {
    const char* name;
    std::string token, user;
    int64 category;
    std::string password;
    int64 now;
  } cases[] = {
      {"another user", token, "walter2", 5, "bone", kNow},
      {"another category", token, "walter", 6, "bone", kNow},
      {"a changed password", token, "walter", 5, "bones", kNow},
      {"an empty password", token, "walter", 5, "", kNow},
      {"expired", token, "walter", 5, "bone", kNow + net::kUnlockSeconds},
      {"a changed signature", changed, "walter", 5, "bone", kNow},
      {"a changed expiry", sooner, "walter", 5, "bone", kNow},
      {"no signature", token.substr(0, token.find('.') + 1), "walter", 5, "bone", kNow},
      {"a short signature", token.substr(0, token.size() - 2), "walter", 5, "bone", kNow},
      {"no expiry", token.substr(token.find('.')), "walter", 5, "bone", kNow},
      {"empty", "", "walter", 5, "bone", kNow},
  };
  for (const Case& c : cases) EXPECT_FALSE(unlocks.Valid(c.token, c.user, c.category, c.password, c.now)) << c.name;
  // Still valid just before it expires; a token that runs longer than
  // the node ever gives is refused (its clock went back, or it is forged).
  EXPECT_TRUE(unlocks.Valid(token, "walter", 5, "bone", kNow + net::kUnlockSeconds - 1));
  EXPECT_FALSE(unlocks.Valid(token, "walter", 5, "bone", kNow - 1));
  // Another run of the node (another key) does not take it.
  net::CategoryUnlocks other;
  EXPECT_FALSE(other.Valid(token, "walter", 5, "bone", kNow));
}

TEST(CategoryUnlocks, WrongPasswordsAreCountedPerCategoryInASlidingWindow) {
  net::CategoryUnlocks unlocks;
  const uint64 start = 1000;
  for (size_t i = 0; i < net::kWrongPasswordsAllowed; ++i) {
    ASSERT_TRUE(unlocks.MayTry(1, start + i * 1000)) << i;
    unlocks.WrongPassword(1, start + i * 1000);
  }
  EXPECT_FALSE(unlocks.MayTry(1, start + net::kWrongPasswordsAllowed * 1000));
  EXPECT_TRUE(unlocks.MayTry(2, start + net::kWrongPasswordsAllowed * 1000)) << "another category";
  // Refused until the first wrong one leaves the window, then one more try.
  EXPECT_FALSE(unlocks.MayTry(1, start + net::kWrongPasswordWindowMs - 1));
  EXPECT_TRUE(unlocks.MayTry(1, start + net::kWrongPasswordWindowMs));
  unlocks.WrongPassword(1, start + net::kWrongPasswordWindowMs);
  EXPECT_FALSE(unlocks.MayTry(1, start + net::kWrongPasswordWindowMs + 500));
  // Once every wrong one is out of the window, all tries are back.
  const uint64 later = start + net::kWrongPasswordWindowMs * 2 + 1;
  for (size_t i = 0; i < net::kWrongPasswordsAllowed; ++i) {
    ASSERT_TRUE(unlocks.MayTry(1, later)) << i;
    unlocks.WrongPassword(1, later);
  }
  EXPECT_FALSE(unlocks.MayTry(1, later));
}

}  // namespace
