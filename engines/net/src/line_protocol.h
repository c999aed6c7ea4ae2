// The node server's line protocol: one line per message, a verb and
// optionally " " and fields "name=value" joined by "&", values
// percent-encoded (every byte outside A-Z a-z 0-9 "-._~"), at most
// kMaxLine bytes with the closing "\n". The service speaks the same.
//
//   SIGNUP version user password email name country gender birthday -> STATUS code
//   CHECK version user                                              -> STATUS code
//   PASSWORD version user old new                                   -> STATUS code
//   SIGNIN version user password port -> ONLINE level session ping | OFFLINE code
//   RESUME version session port       -> ONLINE level session ping | OFFLINE code
//   in a session: PING -> PONG, SIGNOUT -> BYE; the service may send KICK code
//   and ASK id what ... -> ANSWER id status size + body (see net/shared_view.md)
//   a malformed request gets ERROR
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kel/base.h"

namespace net {

inline constexpr size_t kMaxLine = 2048;

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Message {
  std::string verb;
  Fields fields;
  // The value of a field, or null.
  const std::string* Find(const char* name) const;
};

// The line with its "\n"; empty when it would be longer than kMaxLine.
std::string EncodeLine(const char* verb, const Fields& fields = {});
// The same encoding without the length limit (records inside an answer).
std::string EncodeRecord(const char* verb, const Fields& fields);
// One line without its "\n"; false when it is malformed.
bool DecodeLine(const std::string& line, Message& message);
// A field holding a decimal number within [low, high].
bool FieldNumber(const Message& message, const char* name, int64 low, int64 high, int64& value);

}  // namespace net
