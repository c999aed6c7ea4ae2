/*
 * Copies text between the framework's containers and std::string, and checks names, passwords and
 * capped texts. The two checks that accept non-ASCII text go through Utf8Length, so malformed
 * UTF-8 fails both, whatever its length.
 */
#include "text_fields.h"

#include <windows.h>

#include "net/node.h"

namespace net {

namespace {

// Compared by hand because isalnum depends on the locale and is undefined for negative char
// values.
bool AsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string TextOf(const qvStringContainer* container) {
  if (!container) KEL::ThrowComError(KEL_E_POINTER);
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(container, &data, nullptr);
  // The length is passed on, so zero bytes inside the text survive; a container without data gives
  // an empty string.
  return std::string(data ? data : "", data ? length : 0);
}

void SetText(qvStringContainer* container, const std::string& text) {
  if (!container) KEL::ThrowComError(KEL_E_POINTER);
  KEL::CheckResult(KEL_StringSetData(container, text.data(), static_cast<uint32>(text.size())));
}

void Wipe(std::string& text) {
  // SecureZeroMemory is not optimized away as a plain memset before a free could be. It must come
  // before clear, which drops the size.
  if (!text.empty()) SecureZeroMemory(&text[0], text.size());
  text.clear();
}

bool Utf8Length(const std::string& text, size_t& length) {
  length = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32 code;
    if (c < 0x80) {
      extra = 0;
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (extra > 0 && i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9, one
      // code point from two bytes.
      code = (code << 6) | (next & 0x3F);
    }
    static const uint32 kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses longer encodings than needed (C0 80 gives 0, below 0x80), surrogates, and values
    // past the end of Unicode.
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
    ++length;
  }
  return true;
}

bool ValidUserName(const std::string& name) {
  // This must come first: the minimum length is what makes name[3] below a valid index.
  if (name.size() < kUserNameMin || name.size() > kUserNameMax) return false;
  for (char c : name) {
    if (!AsciiAlnum(c) && c != '-') return false;
  }
  // A host name label "xn--..." shows in a browser as the Unicode letters it
  // encodes, which can imitate another user's name.
  bool encoded = (name[0] == 'x' || name[0] == 'X') && (name[1] == 'n' || name[1] == 'N') && name[2] == '-' &&
                 name[3] == '-';
  return !encoded && AsciiAlnum(name.front()) && AsciiAlnum(name.back());
}

bool ValidPassword(const std::string& password) {
  size_t length = 0;
  // The limits count code points, so 24 characters may take up to 96 bytes.
  return Utf8Length(password, length) && length >= kPasswordMin && length <= kPasswordMax;
}

bool WithinCap(const std::string& text, size_t maxBytes) {
  size_t length = 0;
  // The cap counts bytes and is tested first, so an oversized text is not scanned. An empty text
  // passes.
  return text.size() <= maxBytes && Utf8Length(text, length);
}

}  // namespace net
