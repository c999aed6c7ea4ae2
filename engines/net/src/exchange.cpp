/*
 * Sends one request line over a new socket, reads one line back and reduces it to a status code.
 * Transport failures and a stop become kOperationNoConnection, while an answer that arrives but
 * cannot be used becomes kOperationError. Numbers from the wire pass through a fixed list of known
 * codes before a caller sees them.
 */
#include "exchange.h"

#include "net/node.h"
#include "net_log.h"

namespace net {

int32 KnownOperationCode(int64 code) {
  switch (code) {
    case kOperationSuccess:
    case kOperationNoConnection:
    case kOperationBadVersion:
    case kOperationBadParam:
    case kOperationBadUser:
    case kOperationBadPassword:
    case kOperationTooManyAttempts:
      return static_cast<int32>(code);
    default:
      return kOperationError;
  }
}

int32 KnownSignInCode(int64 code) {
// Expands to one `if` per table row; a row whose `sent` is false never matches, so its number ends
// as kSignInError.
#define NET_SIGN_IN_SENT(name, number, sent, ...) \
  if (sent && code == number) return kSignIn##name;
  NET_SIGN_IN_STATUSES(NET_SIGN_IN_SENT)
#undef NET_SIGN_IN_SENT
  return kSignInError;
}

int32 ExchangeStatus(const std::string& host, uint16 port, const std::string& request,
                     const std::atomic<bool>& stop) {
  Socket link = Connect(host, port, kConnectTimeout, stop);
  if (!link.Valid() || SendAll(link.Get(), request, kAnswerTimeout, stop) != Wait::kDone) {
    return kOperationNoConnection;
  }
  LineReader reader(kMaxLine);
  std::string line;
  Wait result = reader.ReadLine(link.Get(), line, kAnswerTimeout, stop);
  if (result == Wait::kTimeout || result == Wait::kClosed || result == Wait::kFailed || result == Wait::kStopped) {
    return kOperationNoConnection;
  }
  Message answer;
  int64 code = 0;
  // Decoding comes first because `answer` is filled by it; a code of 100 already fails the range
  // here.
  if (result != Wait::kDone || !DecodeLine(line, answer) || answer.verb != "STATUS" ||
      !FieldNumber(answer, "code", 0, 99, code)) {
    NET_LOG(NET_LOG_WARNING, "net: the service answered a request with something else than a status");
    return kOperationError;
  }
  return KnownOperationCode(code);
}

}  // namespace net
