// One request and its answer on a fresh connection to the node server.
#pragma once

#include <atomic>
#include <string>

#include "line_protocol.h"
#include "socket_io.h"

namespace net {

inline constexpr uint32 kConnectTimeout = 10000;
inline constexpr uint32 kAnswerTimeout = 15000;

// The status code of a STATUS answer to `request` (a line with its "\n"):
// kOperationNoConnection when the server cannot be reached or does not
// answer in time, kOperationError for any other answer.
int32 ExchangeStatus(const std::string& host, uint16 port, const std::string& request,
                     const std::atomic<bool>& stop);

// A code of a known value, or `otherwise`.
int32 KnownOperationCode(int64 code);
int32 KnownSignInCode(int64 code);

}  // namespace net
