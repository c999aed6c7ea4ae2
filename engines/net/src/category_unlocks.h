// The node's own decision about password categories. A right password gets
// an unlock token that only this node can make and check: an HMAC-SHA256,
// with a key drawn per run from the system's random source, over the user,
// the category, the category's password at the time and an expiry. The
// service keeps the token in the visitor's cookie and passes it back; a
// changed password ends every token of the category at once. Wrong
// passwords are counted per category whatever the service limits, and a
// category that had too many is refused until the window has passed.
// Safe from several threads at once.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "kel/base.h"
#include "monitor.h"

namespace net {

// How long a token opens its category.
inline constexpr int64 kUnlockSeconds = 2 * 3600;
// Wrong passwords per category within the window, then refused.
inline constexpr size_t kWrongPasswordsAllowed = 10;
inline constexpr uint64 kWrongPasswordWindowMs = 5 * 60 * 1000;

class CategoryUnlocks {
 public:
  // A new key; a failing random source is thrown.
  CategoryUnlocks();
  ~CategoryUnlocks();
  CategoryUnlocks(const CategoryUnlocks&) = delete;
  CategoryUnlocks& operator=(const CategoryUnlocks&) = delete;

  // "<expiry>.<64 hex digits>", the expiry in seconds since 1970 (`now`
  // plus kUnlockSeconds).
  std::string Token(const std::string& user, int64 category, const std::string& password, int64 now) const;
  // Whether `token` was made by Token for these values and has not expired.
  bool Valid(const std::string& token, const std::string& user, int64 category, const std::string& password,
             int64 now) const;

  // Whether a password may be tried for the category at `nowMs` (a
  // steady clock); a wrong one is then counted with WrongPassword.
  bool MayTry(int64 category, uint64 nowMs);
  void WrongPassword(int64 category, uint64 nowMs);

 private:
  std::string Mac(const std::string& user, int64 category, const std::string& password, int64 expiry) const;
  void Forget(std::deque<uint64>& times, uint64 nowMs) const;

  std::string m_key;
  Monitor m_lock;  // guards m_wrong
  std::map<int64, std::deque<uint64>> m_wrong;
};

}  // namespace net
