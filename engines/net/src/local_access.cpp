/*
 * Makes the secret at construction and tests a request in two separate ways, by its Host text and
 * by its path. LocalConnection asks for both and goes on only with the path left after the secret.
 */
#include "local_access.h"

#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>

#include "kelhelpers/errors.h"
#include "text_fields.h"

namespace net {

namespace {

bool SameIgnoringCase(const std::string& text, size_t length, const char* lowerCase) {
  // Only `text` is folded, so `lowerCase` must be lower case already and both must hold `length`
  // characters.
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerCase[i]) return false;
  }
  return true;
}

}  // namespace

LocalAccess::LocalAccess() {
  CryptoPP::byte random[kSecretBytes];
  try {
    CryptoPP::OS_GenerateRandomBlock(false, random, sizeof(random));
  } catch (...) {
    KEL::ThrowComError(KEL_E_FAIL);
  }
  static const char kDigits[] = "0123456789abcdef";
  m_secret.reserve(2 * kSecretBytes);
  for (CryptoPP::byte b : random) {
    // High half first: the byte 0x3f adds '3', then 'f'.
    m_secret += kDigits[b >> 4];
    m_secret += kDigits[b & 15];
  }
  CryptoPP::SecureWipeArray(random, sizeof(random));
}

LocalAccess::~LocalAccess() { Wipe(m_secret); }

bool LocalAccess::IsOwnHost(const std::string& host, uint16 port) {
  const std::string suffix = ":" + std::to_string(port);
  // Port 8080 gives ":8080". A host no longer than that has no name and is refused, which also
  // keeps the subtraction from wrapping.
  if (host.size() <= suffix.size() || host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const size_t name = host.size() - suffix.size();
  return (name == 9 && host.compare(0, 9, "127.0.0.1") == 0) ||
         (name == 9 && SameIgnoringCase(host, 9, "localhost"));
}

bool LocalAccess::Admits(const std::string& target, std::string& rest) const {
  rest.clear();
  const size_t length = m_secret.size();
  // "/" + secret + "/": the candidate is taken at the secret's length, so
  // the comparison costs the same whatever it holds.
  if (target.size() < length + 2 || target[0] != '/' || target[length + 1] != '/') return false;
  const auto* candidate = reinterpret_cast<const CryptoPP::byte*>(target.data() + 1);
  if (!CryptoPP::VerifyBufsEqual(candidate, reinterpret_cast<const CryptoPP::byte*>(m_secret.data()), length)) {
    return false;
  }
  // Copying starts at the second slash, so "/<secret>/a" leaves "/a".
  rest.assign(target, length + 1, std::string::npos);
  return true;
}

}  // namespace net
