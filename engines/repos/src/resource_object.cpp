/*
 * Shortens a brief to a one-line preview and turns a name passed in into text, refusing an empty
 * one.
 */
#include "resource_object.h"

namespace repos {

std::string ShortBrief(const std::string& brief) {
  constexpr size_t kMaxCharacters = 64;
  size_t end = brief.find_first_of("\r\n");
  std::string line = brief.substr(0, end);
  size_t characters = 0, at = 0;
  while (at < line.size()) {
    // Checked before the next character is taken, so 64 characters come back whole and only a 65th
    // brings the cut and the ellipsis.
    if (characters == kMaxCharacters) return line.substr(0, at) + "\xE2\x80\xA6";
    // Steps over a whole UTF-8 sequence.
    unsigned char lead = static_cast<unsigned char>(line[at]);
    at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++characters;
  }
  return end == std::string::npos ? line : line + "\xE2\x80\xA6";
}

std::string CheckedName(const qvStringContainer* name) {
  std::string text = engines::TextOf(name);
  if (text.empty()) KEL::ThrowInvalidArg();
  return text;
}

}  // namespace repos
