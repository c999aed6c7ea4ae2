/*
 * Issues and checks time-limited tokens by recomputing an HMAC instead of storing what was handed
 * out, and keeps a sliding window of wrong attempts per category. Token and Valid both build their
 * bytes in Mac, so the two agree only while the field order there is the same for both. MayTry and
 * WrongPassword share m_wrong under m_lock and drop old times through Forget before they look at
 * the count. The token side only reads m_key, which is set in the constructor, and takes no lock.
 */
#include "category_unlocks.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include "kelhelpers/errors.h"
#include "text_fields.h"

namespace net {

namespace {

constexpr size_t kKeyBytes = 32;
// Twelve digits keep the number that Valid builds below 10^12, far inside int64.
constexpr size_t kExpiryDigits = 12;

// A field of the signed message: its length first, so no two value sets
// give the same bytes.
void Append(std::string& message, const std::string& value) {
  // User "a" before "bc" gives "1:a2:bc", while "ab" before "c" gives "2:ab1:c"; without the
  // lengths both would be "abc".
  message += std::to_string(value.size());
  message += ':';
  message += value;
}

}  // namespace

CategoryUnlocks::CategoryUnlocks() {
  CryptoPP::byte random[kKeyBytes];
  try {
    CryptoPP::OS_GenerateRandomBlock(false, random, sizeof(random));
  } catch (...) {
    KEL::ThrowComError(KEL_E_FAIL);
  }
  m_key.assign(reinterpret_cast<const char*>(random), sizeof(random));
  CryptoPP::SecureWipeArray(random, sizeof(random));
}

CategoryUnlocks::~CategoryUnlocks() { Wipe(m_key); }

std::string CategoryUnlocks::Mac(const std::string& user, int64 category, const std::string& password,
                                 int64 expiry) const {
  std::string message;
  Append(message, user);
  Append(message, std::to_string(category));
  Append(message, std::to_string(expiry));
  Append(message, password);
  CryptoPP::HMAC<CryptoPP::SHA256> hmac(reinterpret_cast<const CryptoPP::byte*>(m_key.data()), m_key.size());
  CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
  hmac.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size());
  // The message holds the password in plain text; it may go only after the digest has been
  // calculated from it.
  Wipe(message);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof(digest));
  for (CryptoPP::byte b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::string CategoryUnlocks::Token(const std::string& user, int64 category, const std::string& password,
                                   int64 now) const {
  const int64 expiry = now + kUnlockSeconds;
  return std::to_string(expiry) + "." + Mac(user, category, password, expiry);
}

bool CategoryUnlocks::Valid(const std::string& token, const std::string& user, int64 category,
                            const std::string& password, int64 now) const {
  const size_t dot = token.find('.');
  // Refuses a missing dot, an empty expiry and one of more than twelve digits before any digit is
  // read.
  if (dot == std::string::npos || dot == 0 || dot > kExpiryDigits) return false;
  int64 expiry = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    expiry = expiry * 10 + (token[i] - '0');
  }
  // Expired, or later than this node ever gives.
  if (expiry <= now || expiry > now + kUnlockSeconds) return false;
  const std::string expected = Mac(user, category, password, expiry);
  // The comparison below reads expected.size() bytes from both buffers, so the lengths must match
  // first.
  if (token.size() - dot - 1 != expected.size()) return false;
  return CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(token.data() + dot + 1),
                                   reinterpret_cast<const CryptoPP::byte*>(expected.data()), expected.size());
}

// The caller holds m_lock. Times are appended as they come, so the oldest is in front and the loop
// can stop at the first one still inside the window: a time of 1000 is dropped from 301000 on.
void CategoryUnlocks::Forget(std::deque<uint64>& times, uint64 nowMs) const {
  while (!times.empty() && nowMs - times.front() >= kWrongPasswordWindowMs) times.pop_front();
}

bool CategoryUnlocks::MayTry(int64 category, uint64 nowMs) {
  Monitor::Hold hold(m_lock);
  auto found = m_wrong.find(category);
  if (found == m_wrong.end()) return true;
  Forget(found->second, nowMs);
  if (found->second.empty()) {
    // Dropping the empty entry keeps the map from growing with categories that were once mistyped.
    m_wrong.erase(found);
    return true;
  }
  return found->second.size() < kWrongPasswordsAllowed;
}

void CategoryUnlocks::WrongPassword(int64 category, uint64 nowMs) {
  Monitor::Hold hold(m_lock);
  std::deque<uint64>& times = m_wrong[category];
  Forget(times, nowMs);
  // The category is refused from the last allowed wrong one on; more are not kept.
  if (times.size() < kWrongPasswordsAllowed) times.push_back(nowMs);
}

}  // namespace net
