/*
 * Turns a verb and named fields into one percent-encoded line and back. EncodeRecord escapes the
 * values, so a space, "&", "=" or newline never stands raw in one, and DecodeLine can split at the
 * separators before it unquotes. Verbs and field names are written as given and checked only when
 * decoding. FieldNumber then reads a decoded value as a number within limits.
 */
#include "line_protocol.h"

#include <cstring>

namespace net {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ValidVerb(const std::string& verb) {
  if (verb.size() < 2 || verb.size() > 16) return false;
  for (char c : verb) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 16) return false;
  for (char c : name) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

bool Unquote(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Both hex digits must be there: "%41" becomes "A", while "%4" is refused.
      if (i + 2 >= text.size()) return false;
      int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (Unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      // A raw byte that the encoder would have escaped is an error, so "+" is not taken for a
      // space.
      return false;
    }
  }
  return true;
}

}  // namespace

const std::string* Message::Find(const char* name) const {
  for (const auto& field : fields) {
    // The pointer leads into `fields` and holds only until they change.
    if (field.first == name) return &field.second;
  }
  return nullptr;
}

std::string EncodeRecord(const char* verb, const Fields& fields) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string line = verb;
  for (size_t i = 0; i < fields.size(); ++i) {
    line += i == 0 ? ' ' : '&';
    line += fields[i].first;
    line += '=';
    for (char ch : fields[i].second) {
      // Plain char may be signed; without the cast byte 0xE9 could give a negative index into kHex
      // instead of "%E9".
      unsigned char c = static_cast<unsigned char>(ch);
      if (Unreserved(c)) {
        line += static_cast<char>(c);
      } else {
        line += '%';
        line += kHex[c >> 4];
        line += kHex[c & 15];
      }
    }
  }
  line += '\n';
  return line;
}

std::string EncodeLine(const char* verb, const Fields& fields) {
  std::string line = EncodeRecord(verb, fields);
  return line.size() > kMaxLine ? std::string() : line;
}

bool DecodeLine(const std::string& line, Message& message) {
  message.verb.clear();
  message.fields.clear();
  // The line comes without its newline, which the limit includes: 2047 characters pass, 2048 do
  // not.
  if (line.size() + 1 > kMaxLine) return false;
  size_t space = line.find(' ');
  // Without a space the whole line is the verb, as in "PING".
  message.verb = line.substr(0, space);
  if (!ValidVerb(message.verb)) return false;
  if (space == std::string::npos) return true;
  size_t start = space + 1;
  for (;;) {
    size_t end = line.find('&', start);
    std::string part = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t equals = part.find('=');
    // Also catches the empty part left by a trailing "&" or by a space with nothing after it.
    if (equals == std::string::npos) return false;
    std::string name = part.substr(0, equals), value;
    // A repeated name is refused, so Find has one possible answer. Fields decoded before the
    // failure stay in `message`.
    if (!ValidName(name) || message.Find(name.c_str()) || !Unquote(part.substr(equals + 1), value)) return false;
    message.fields.emplace_back(std::move(name), std::move(value));
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool FieldNumber(const Message& message, const char* name, int64 low, int64 high, int64& value) {
  const std::string* text = message.Find(name);
  // Eighteen digits always fit into int64, so the loop cannot overflow. Leading zeros are allowed:
  // "007" is 7.
  if (!text || text->empty() || text->size() > 18) return false;
  int64 number = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < low || number > high) return false;
  // Written only on success, so the caller's earlier value survives a failure.
  value = number;
  return true;
}

}  // namespace net
