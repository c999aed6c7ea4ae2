/*
 * Turns a qvID into braced hexadecimal text and back. The writer emits lower-case digits; the
 * parser takes either case, with or without braces. Parsing moves one pointer through the text
 * with helpers that advance it on a match, so the first mismatch ends the parse.
 */
#include "runtime/id_text.h"

#include <cstdlib>

#include "kel/runtime.h"

namespace kelcore {

char* IDToText(const qvID& id) {
  // 32 digits, 4 hyphens and 2 braces make 38 characters, plus the terminator. The caller releases
  // the buffer with free.
  char* text = static_cast<char*>(malloc(39));
  if (!text) return nullptr;
  KEL_snprintf(text, 39, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", id.m0, id.m1, id.m2,
               id.m3[0], id.m3[1], id.m3[2], id.m3[3], id.m3[4], id.m3[5], id.m3[6], id.m3[7]);
  return text;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at *p; stops at the first non-digit, so a short
// text never reads past its terminator.
bool ReadHex(const char*& p, int digits, uint32* out) {
  uint32 v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(p[i]);
    if (h < 0) return false;
    // Each digit shifts the earlier ones up four bits: "1f" gives 1, then 16 + 15 = 31.
    v = (v << 4) | static_cast<uint32>(h);
  }
  p += digits;
  *out = v;
  return true;
}

bool Expect(const char*& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}
}  // namespace

bool ParseID(const char* text, qvID* out) {
  if (!text || !out) return false;
  const char* p = text;
  bool braced = *p == '{';
  if (braced) ++p;
  qvID id;
  uint32 v;
  if (!ReadHex(p, 8, &v) || !Expect(p, '-')) return false;
  id.m0 = v;
  if (!ReadHex(p, 4, &v) || !Expect(p, '-')) return false;
  id.m1 = static_cast<uint16>(v);
  if (!ReadHex(p, 4, &v) || !Expect(p, '-')) return false;
  id.m2 = static_cast<uint16>(v);
  for (int i = 0; i < 8; ++i) {
    // The last hyphen stands after the second of the eight bytes.
    if (i == 2 && !Expect(p, '-')) return false;
    if (!ReadHex(p, 2, &v)) return false;
    id.m3[i] = static_cast<uint8>(v);
  }
  if (braced && !Expect(p, '}')) return false;
  *out = id;
  return true;
}

}  // namespace kelcore
