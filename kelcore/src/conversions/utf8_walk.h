// Stepping and decoding over UTF-8 bytes without reading past the bytes a
// caller gave: either an end pointer, or (end null) the zero byte.
#pragma once

#include "kel/conversions.h"

namespace kelcore {

// Past the sequence at `p`, by KEL_UTF8_Skip, stopping early at `end` (or,
// when end is null, at a zero byte inside the sequence).
inline const char* Utf8Next(const char* p, const char* end) {
  uint32 length = KEL_UTF8_Skip[static_cast<uint8>(*p)];
  if (end) {
    const uint32 left = static_cast<uint32>(end - p);
    return p + (length < left ? length : left);
  }
  const char* next = p + 1;
  while (--length && *next) ++next;
  return next;
}

// The code point of the sequence at `p`: the payload of the first byte
// followed by six bits of each continuation byte its leading one bits ask
// for; the bytes are not checked. A sequence cut short by `end` (or the zero
// byte) gives the bits read so far.
inline uint32 Utf8DecodeAt(const char* p, const char* end) {
  const uint8 first = static_cast<uint8>(*p);
  if (first < 0x80) return first;
  uint32 ones = 0;
  while (ones < 8 && (first & (0x80 >> ones))) ++ones;
  uint32 continuations = ones - 1 < 5 ? ones - 1 : 5;
  uint32 value = first & (0x7F >> ones);
  for (const char* q = p + 1; continuations; --continuations, ++q) {
    if (end ? q >= end : *q == 0) break;
    value = (value << 6) | (static_cast<uint8>(*q) & 0x3F);
  }
  return value;
}

inline bool IsUtf8Continuation(char byte) { return (static_cast<uint8>(byte) & 0xC0) == 0x80; }

}  // namespace kelcore
