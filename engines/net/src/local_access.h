// Who may use the local connection: the program's own pages only. Every
// request names the node's per-run secret as the first segment of its path
// and gives the loopback address with the bound port as its Host. The
// secret never reaches the log.
#pragma once

#include <string>

#include "kel/base.h"

namespace net {

// 128 bits from the system's random source, as 32 lowercase hex digits.
inline constexpr size_t kSecretBytes = 16;

class LocalAccess {
 public:
  // A new secret; a failing random source is thrown.
  LocalAccess();
  ~LocalAccess();
  LocalAccess(const LocalAccess&) = delete;
  LocalAccess& operator=(const LocalAccess&) = delete;

  const std::string& Secret() const { return m_secret; }
  // Whether `host` is "127.0.0.1:<port>" or "localhost:<port>".
  static bool IsOwnHost(const std::string& host, uint16 port);
  // Whether `target` is "/<secret>" followed by "/..."; `rest` gets what
  // follows the secret. The secret is compared in constant time.
  bool Admits(const std::string& target, std::string& rest) const;

 private:
  std::string m_secret;
};

}  // namespace net
