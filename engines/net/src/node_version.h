// The node's version, sent with every request; the service may refuse
// versions older than the one it serves.
#pragma once

namespace net {

inline constexpr const char* kNodeVersion = "1.0.0";

}  // namespace net
