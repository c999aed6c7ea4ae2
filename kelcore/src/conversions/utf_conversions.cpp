// Appending conversions between 8-bit and 16-bit texts: widening,
// narrowing, UTF-8 to UTF-16 and back.
//
// UTF-8 is counted by first bytes, the destination grown once by the count,
// then decoded; when the units written differ from the count (a bad
// continuation byte, a truncated sequence, a four-byte sequence that yields
// one replacement unit) the destination goes back to its previous length.
// An invalid first byte ends both the count and the decoding, so the units
// before it are kept.
#include "conversions/utf_conversions.h"

#include "strings/string_ops.h"

namespace kelcore {
namespace {

// Length and UTF-16 units of the sequence a first byte starts; 0 for a byte
// that cannot start one.
struct SequenceShape {
  // Counts the whole sequence, first byte included; 0 marks a byte that cannot start one, and both
  // loops below stop on it.
  uint32 m_bytes;
  uint32 m_units;
};

// The number of leading one bits gives the length: 0xE2 & 0xF0 is 0xE0, so three bytes and one
// unit. Five- and six-byte forms still get a shape, because the decoder steps over them whole and
// writes one replacement unit. Continuation bytes (0x80 to 0xBF), 0xFE and 0xFF fall through to
// {0, 0}.
SequenceShape ShapeOf(uint8 first) {
  if (first < 0x80) return {1, 1};
  if ((first & 0xE0) == 0xC0) return {2, 1};
  if ((first & 0xF0) == 0xE0) return {3, 1};
  if ((first & 0xF8) == 0xF0) return {4, 2};
  if ((first & 0xFC) == 0xF8) return {5, 1};
  if ((first & 0xFE) == 0xFC) return {6, 1};
  return {0, 0};
}

// Indexed by sequence length: the smallest value that needs that many bytes. Anything below it is
// an overlong form: C0 80 decodes to 0, less than 0x80, and becomes U+FFFD.
const uint32 kSmallestValue[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

bool IsHighSurrogate(uint32 unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32 unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-8 bytes of the unit at data[i]; `step` gets the units consumed.
uint32 Utf8BytesAt(const char16* data, uint32 length, uint32 i, uint32* step) {
  const uint32 unit = static_cast<uint16>(data[i]);
  *step = 1;
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (IsHighSurrogate(unit)) {
    // A high surrogate in the last place has no partner; this test must come before data[i + 1] is
    // read.
    if (i + 1 == length) return 0;
    *step = 2;
    return IsLowSurrogate(static_cast<uint16>(data[i + 1])) ? 4 : 0;
  }
  if (IsLowSurrogate(unit)) return 0;
  return 3;
}

}  // namespace

// Looks at first bytes only, so the result is what well-formed text would yield: 41 C3 A9 counts 1
// + 1 = 2. Continuation bytes are left for the decoder to check.
uint32 CountUtf8AsUtf16(const char* data, uint32 length) {
  uint32 units = 0;
  uint32 i = 0;
  while (i < length) {
    const SequenceShape shape = ShapeOf(static_cast<uint8>(data[i]));
    if (shape.m_bytes == 0) break;
    units += shape.m_units;
    // The step is cut to what remains, so i stops at length exactly. A truncated last sequence is
    // still counted, which is how the append form notices it.
    i += shape.m_bytes < length - i ? shape.m_bytes : length - i;
  }
  return units;
}

uint32 DecodeUtf8ToUtf16(const char* data, uint32 length, char16* out, uint32 count) {
  const uint8* bytes = reinterpret_cast<const uint8*>(data);
  uint32 written = 0;
  uint32 i = 0;
  while (i < length) {
    const SequenceShape shape = ShapeOf(bytes[i]);
    if (shape.m_bytes == 0 || shape.m_bytes > length - i) break;
    // The shift leaves just the payload bits of the first byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four.
    uint32 value = shape.m_bytes == 1 ? bytes[i] : bytes[i] & (0x7F >> shape.m_bytes);
    for (uint32 k = 1; k < shape.m_bytes; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return written;
      // Each continuation byte adds six bits. E2 82 AC goes 0x2, then 0x82, then 0x20AC.
      value = (value << 6) | (bytes[i + k] & 0x3F);
    }
    char16 units[2];
    uint32 produced = 1;
    if ((shape.m_bytes > 1 && value < kSmallestValue[shape.m_bytes]) ||
        (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF ||
        value > 0x10FFFF) {
      units[0] = 0xFFFD;
    } else if (value > 0xFFFF) {
      // 0x1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give 0xD83D. The low ten bits are
      // the same with or without the subtraction, so the next line takes them from value directly:
      // 0x200 gives 0xDE00.
      units[0] = static_cast<char16>(0xD800 | ((value - 0x10000) >> 10));
      units[1] = static_cast<char16>(0xDC00 | (value & 0x3FF));
      produced = 2;
    } else {
      units[0] = static_cast<char16>(value);
    }
    // written stays at or below count, so the subtraction cannot wrap, and a pair is written whole
    // or not at all.
    if (produced > count - written) return written;
    for (uint32 k = 0; k < produced; ++k) out[written++] = units[k];
    i += shape.m_bytes;
  }
  return written;
}

bool AppendUtf8AsUtf16(qvWStringContainer& destination, const char* data, uint32 length) {
  const uint32 count = CountUtf8AsUtf16(data, length);
  if (count == 0) return true;
  const uint32 before = destination.m_length;
  // Compared by subtraction, because before + count could wrap around in 32 bits.
  if (count > MaxCapacity<char16>() - before) return false;
  if (!SetLength(destination, before + count)) return false;
  const uint32 written = DecodeUtf8ToUtf16(data, length, destination.m_data + before, count);
  if (written != count) SetLength(destination, before);
  return true;
}

bool AppendUtf16AsUtf8(qvStringContainer& destination, const char16* data, uint32 length) {
  // Summed in 64 bits, since one unit can take three bytes: 0x60000000 units may need 0x120000000
  // bytes.
  uint64 total = 0;
  for (uint32 i = 0, step = 0; i < length; i += step) total += Utf8BytesAt(data, length, i, &step);
  if (total == 0) return true;
  const uint32 before = destination.m_length;
  if (total > MaxCapacity<char>() - before) return false;
  const uint32 count = static_cast<uint32>(total);
  if (!SetLength(destination, before + count)) return false;

  uint8* out = reinterpret_cast<uint8*>(destination.m_data + before);
  uint32 written = 0;
  // The second pass measures with the same function as the first, so both agree on the bytes and
  // on the units to step over.
  for (uint32 i = 0, step = 0; i < length; i += step) {
    const uint32 bytes = Utf8BytesAt(data, length, i, &step);
    if (bytes > count - written) break;
    const uint32 unit = static_cast<uint16>(data[i]);
    switch (bytes) {
      case 1:
        out[written++] = static_cast<uint8>(unit);
        break;
      case 2:
        out[written++] = static_cast<uint8>(0xC0 | (unit >> 6));
        out[written++] = static_cast<uint8>(0x80 | (unit & 0x3F));
        break;
      case 3:
        out[written++] = static_cast<uint8>(0xE0 | (unit >> 12));
        out[written++] = static_cast<uint8>(0x80 | ((unit >> 6) & 0x3F));
        out[written++] = static_cast<uint8>(0x80 | (unit & 0x3F));
        break;
      case 4: {
        const uint32 low = static_cast<uint16>(data[i + 1]);
        // Adding 0x40 before the shift restores the 0x10000 that UTF-16 takes away. D83D DE00
        // gives (0x3D + 0x40) << 10 = 0x1F400, then | 0x200 = 0x1F600, written as F0 9F 98 80.
        const uint32 value = (((unit & 0x3FF) + 0x40) << 10) | (low & 0x3FF);
        out[written++] = static_cast<uint8>(0xF0 | (value >> 18));
        out[written++] = static_cast<uint8>(0x80 | ((value >> 12) & 0x3F));
        out[written++] = static_cast<uint8>(0x80 | ((value >> 6) & 0x3F));
        out[written++] = static_cast<uint8>(0x80 | (value & 0x3F));
        break;
      }
      // Zero bytes means an unpaired surrogate: nothing is written and the loop moves on by step.
      default:
        break;
    }
  }
  if (written != count) SetLength(destination, before);
  return true;
}

bool AppendWidened(qvWStringContainer& destination, const char* data, uint32 length) {
  if (length == 0) return true;
  const uint32 before = destination.m_length;
  if (length > MaxCapacity<char16>() - before) return false;
  if (!SetLength(destination, before + length)) return false;
  // Going through uint8 stops sign extension where char is signed: byte 0xE9 becomes 0x00E9, not
  // 0xFFE9.
  for (uint32 i = 0; i < length; ++i) destination.m_data[before + i] = static_cast<uint8>(data[i]);
  return true;
}

bool AppendNarrowed(qvStringContainer& destination, const char16* data, uint32 length) {
  if (length == 0) return true;
  const uint32 before = destination.m_length;
  if (length > MaxCapacity<char>() - before) return false;
  if (!SetLength(destination, before + length)) return false;
  // Keeps the low byte alone, so units above 0xFF lose their upper half: 0x20AC becomes 0xAC.
  for (uint32 i = 0; i < length; ++i) destination.m_data[before + i] = static_cast<char>(data[i]);
  return true;
}

}  // namespace kelcore
