// The wide printf engine: formats each conversion and sends the pieces to
// the sink.
#include "printf/wide_format_engine.h"

#include <prdtoa.h>
#include <stdlib.h>

#include "conversions/utf_conversions.h"
#include "printf/wide_format_arguments.h"

namespace kelcore {
namespace {

// Bounds what FormatDouble can write: for the largest double, "f" gives a sign, 309 integer
// digits, a point and 50 places, 361 units in all, which fits its text[600].
const int32 kMaxFloatPrecision = 50;
const uint32 kMaxProduced = 0x7FFFFFFF;  // %n stores a 32-bit signed count

const char16 kLowerDigits[] = L"0123456789abcdef";
const char16 kUpperDigits[] = L"0123456789ABCDEF";
const char16 kNullText[] = L"(null)";

// One Formatter serves one WideFormat call. Run splits the format into literal runs and
// conversions, Convert fetches the arguments and picks a Format method, and their text leaves
// through Emit, which counts it. A negative result goes straight up through all of them and ends
// the call; pieces the sink has already taken stay there.
class Formatter {
 public:
  explicit Formatter(WideFormatState* state) : m_state(state), m_produced(0) {}

  int32 Run(const char16* format, va_list* args, const ArgumentTable& table);

 private:
  int32 Emit(const char16* units, uint32 count);
  int32 EmitRepeated(char16 unit, uint32 count);
  int32 Convert(const Conversion& c, va_list* args, const ArgumentTable& table);
  int32 FormatInteger(uint64 magnitude, bool negative, bool isSigned, uint32 base,
                      const char16* digitTable, int32 width, int32 precision, uint32 flags);
  int32 FormatText(const char16* text, uint32 length, int32 width, int32 precision, uint32 flags);
  int32 FormatUnit(char16 unit, int32 width, uint32 flags);
  int32 FormatUTF8(const char* text, int32 width, int32 precision, uint32 flags);
  int32 FormatDouble(double value, char16 type, int32 width, int32 precision, uint32 flags);

  WideFormatState* m_state;
  uint32 m_produced;  // units sent so far, for %n
};

int32 Formatter::Emit(const char16* units, uint32 count) {
  if (count == 0) return 0;
  // Compared by subtraction because m_produced + count could wrap; m_produced never exceeds
  // kMaxProduced, so the difference cannot.
  if (count > kMaxProduced - m_produced) return -1;
  int32 rv = m_state->m_sink(m_state, units, count);
  if (rv < 0) return rv;
  m_produced += count;
  return rv;
}

int32 Formatter::EmitRepeated(char16 unit, uint32 count) {
  const uint32 kChunk = 256;
  char16 chunk[kChunk];
  // No later piece is longer than the first, so the units filled here serve every round of the
  // loop.
  for (uint32 i = 0; i < kChunk && i < count; ++i) chunk[i] = unit;
  while (count > 0) {
    uint32 n = count < kChunk ? count : kChunk;
    int32 rv = Emit(chunk, n);
    if (rv < 0) return rv;
    count -= n;
  }
  return 0;
}

// Digits are written backwards from the end of the area, lowest first; the longest case, 64 bits
// in octal, takes 22 of its 100 units. A precision sets the least number of digits and the width
// then pads the whole: 42 with width 8 and precision 5 gives three spaces and 00042.
int32 Formatter::FormatInteger(uint64 magnitude, bool negative, bool isSigned, uint32 base,
                               const char16* digitTable, int32 width, int32 precision,
                               uint32 flags) {
  char16 area[100];
  char16* end = area + 100;
  char16* digits = end;
  if (magnitude == 0) {
    if (precision == 0) return 0;  // not even the width's spaces
    *--digits = L'0';
  }
  while (magnitude != 0) {
    *--digits = digitTable[magnitude % base];
    magnitude /= base;
  }
  uint32 digitCount = static_cast<uint32>(end - digits);

  char16 sign = 0;
  if (isSigned) {
    if (negative)
      sign = L'-';
    else if (flags & kFlagPlus)
      sign = L'+';
    else if (flags & kFlagSpace)
      sign = L' ';
  }
  uint32 precisionZeros = 0;
  if (precision > 0 && static_cast<uint32>(precision) > digitCount)
    precisionZeros = static_cast<uint32>(precision) - digitCount;
  uint64 total = (sign ? 1 : 0) + static_cast<uint64>(precisionZeros) + digitCount;

  uint32 leftSpaces = 0, fillZeros = 0, rightSpaces = 0;
  if (width > 0 && total < static_cast<uint64>(width)) {
    uint32 pad = static_cast<uint32>(width - total);
    // Zeros fill the width only when no precision was given (negative); otherwise the "0" flag is
    // ignored and spaces are used. Convert has already dropped kFlagZeros if kFlagLeft is set, so
    // the two do not compete here.
    if ((flags & kFlagZeros) && precision < 0)
      fillZeros = pad;
    else if (flags & kFlagLeft)
      rightSpaces = pad;
    else
      leftSpaces = pad;
  }

  int32 rv = EmitRepeated(L' ', leftSpaces);
  // The sign goes after the spaces but before either kind of zeros: -42 with width 6 and the "0"
  // flag gives -00042.
  if (rv >= 0 && sign) rv = Emit(&sign, 1);
  if (rv >= 0) rv = EmitRepeated(L'0', precisionZeros);
  if (rv >= 0) rv = EmitRepeated(L'0', fillZeros);
  if (rv >= 0) rv = Emit(digits, digitCount);
  if (rv >= 0) rv = EmitRepeated(L' ', rightSpaces);
  return rv;
}

// The precision cuts the text before the padding is worked out: "abcdef" with width 5 and
// precision 3 gives two spaces and "abc". A negative precision means no cut. The null text is cut
// the same way.
int32 Formatter::FormatText(const char16* text, uint32 length, int32 width, int32 precision,
                            uint32 flags) {
  if (!text) {
    text = kNullText;
    length = 6;
  }
  // This returns before the padding, so a precision of 0 prints nothing whatever the width.
  // FormatDouble passes -1 because its precision is already used up in the digits.
  if (precision == 0) return 0;
  if (precision > 0 && static_cast<uint32>(precision) < length) length = static_cast<uint32>(precision);
  uint32 pad = 0;
  if (width > 0 && static_cast<uint32>(width) > length) pad = static_cast<uint32>(width) - length;

  if (flags & kFlagLeft) {
    int32 rv = Emit(text, length);
    return rv < 0 ? rv : EmitRepeated(L' ', pad);
  }
  int32 rv = EmitRepeated((flags & kFlagZeros) ? L'0' : L' ', pad);
  return rv < 0 ? rv : Emit(text, length);
}

// The "0" flag has no effect here: a single unit is padded with spaces only.
int32 Formatter::FormatUnit(char16 unit, int32 width, uint32 flags) {
  uint32 pad = width > 1 ? static_cast<uint32>(width - 1) : 0;
  if (flags & kFlagLeft) {
    int32 rv = Emit(&unit, 1);
    return rv < 0 ? rv : EmitRepeated(L' ', pad);
  }
  int32 rv = EmitRepeated(L' ', pad);
  return rv < 0 ? rv : Emit(&unit, 1);
}

int32 Formatter::FormatUTF8(const char* text, int32 width, int32 precision, uint32 flags) {
  if (!text) return FormatText(nullptr, 0, width, precision, flags);
  uint32 length = 0;
  while (text[length]) ++length;
  // The text conversion's rules: a bad sequence leaves nothing, an invalid
  // first byte ends the text. Short texts stay on the stack.
  const uint32 kInlineUnits = 64;
  char16 inlineUnits[kInlineUnits];
  uint32 count = CountUtf8AsUtf16(text, length);
  char16* units = inlineUnits;
  if (count > kInlineUnits) {
    // Keeps the byte size within 31 bits, so the multiplication below cannot wrap.
    if (count > 0x7FFFFFFFu / sizeof(char16)) return -1;
    units = static_cast<char16*>(malloc(count * sizeof(char16)));
    if (!units) return -1;
  }
  // A count that differs from the measured one discards the text as a whole. The width still pads
  // the empty result, since units is not null and "(null)" is not used.
  if (DecodeUtf8ToUtf16(text, length, units, count) != count) count = 0;
  int32 rv = FormatText(units, count, width, precision, flags);
  // The result is held in rv so that the heap block is freed also when the sink has failed.
  if (units != inlineUnits) free(units);
  return rv;
}

// Appends "e+NN" style exponents: sign always, at least two digits.
char16* WriteExponent(char16* out, char16 marker, int32 exponent) {
  *out++ = marker;
  *out++ = exponent < 0 ? L'-' : L'+';
  // Negated as unsigned, which is defined even for the lowest int32.
  uint32 magnitude = exponent < 0 ? 0u - static_cast<uint32>(exponent) : static_cast<uint32>(exponent);
  char16 area[12];
  int32 n = 0;
  // The body runs at least once, so an exponent of 0 still yields a digit; the padding after the
  // loop then makes it "e+00", and 5 becomes "e+05".
  do {
    area[n++] = static_cast<char16>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 2) area[n++] = L'0';
  while (n > 0) *out++ = area[--n];
  return out;
}

// PR_dtoa gives bare digits and decpt, the position of the decimal point counted from the first
// digit: 123.45 gives "12345" and 3. The branches below only lay these out. Trailing zeros are not
// among the digits, so each layout must add those it needs.
int32 Formatter::FormatDouble(double value, char16 type, int32 width, int32 precision,
                              uint32 flags) {
  if (precision < 0) precision = 6;
  if (precision > kMaxFloatPrecision) precision = kMaxFloatPrecision;
  // Mode 2 asks for ndigits significant digits, mode 3 for ndigits places after the point. "e"
  // needs one more than its precision for the digit before the point.
  int mode = 2;
  int ndigits = precision;
  if (type == L'e' || type == L'E') {
    ndigits = precision + 1;
  } else if (type == L'f') {
    mode = 3;
  } else if (precision == 0) {  // g, G
    // The exponent test below uses this raised value too; with 0 left in place, 5 would come out
    // as 5e+00.
    precision = 1;
    ndigits = 1;
  }

  // Mode 3 of the largest double gives 309 integer digits plus the fraction.
  char digits[512];
  int decpt = 0;
  int sign = 0;
  char* digitsEnd = nullptr;
  if (PR_dtoa(value, mode, ndigits, &decpt, &sign, &digitsEnd, digits, sizeof digits) != PR_SUCCESS)
    return -1;
  int32 digitCount = static_cast<int32>(digitsEnd - digits);

  char16 text[600];
  char16* out = text;
  if (sign)
    *out++ = L'-';
  else if (flags & kFlagPlus)
    *out++ = L'+';

  // This must be tested before the layouts: "f" would take 9999 for a number of integer digits and
  // write past the end of text.
  if (decpt == 9999) {  // "Infinity" or "NaN"
    for (int32 i = 0; i < digitCount; ++i) *out++ = static_cast<char16>(digits[i]);
  } else if (type == L'f') {
    int32 next = 0;
    if (decpt > 0) {
      // Zeros stand in once the digits run out: 1500 arrives as "15" with decpt 4.
      for (int32 i = 0; i < decpt; ++i) *out++ = next < digitCount ? digits[next++] : L'0';
    } else {
      *out++ = L'0';
    }
    if (precision > 0) {
      *out++ = L'.';
      for (int32 i = 0; i < precision; ++i) {
        // A negative position is a zero between the point and the first digit. 0.05 with precision
        // 2 has digits "5" and decpt -1: place 0 is at -1 and gives 0, place 1 is at 0 and gives
        // 5.
        int32 position = decpt + i;  // digit index of the i-th fraction place
        if (position < 0 || next >= digitCount)
          *out++ = L'0';
        else
          *out++ = digits[next++];
      }
    }
  } else {
    int32 exponent = decpt - 1;
    // With precision 6, "g" writes 1234567 (exponent 6) as 1.23457e+06, while 0.0001 (exponent -4)
    // stays in plain form.
    bool exponential = (type == L'e' || type == L'E') || exponent < -4 || exponent >= precision;
    char16 marker = (type == L'E' || type == L'G') ? L'E' : L'e';
    if (type == L'e' || type == L'E') {
      *out++ = digits[0];
      if (precision > 0) {
        *out++ = L'.';
        // "e" fills up to its precision, so 1.5 with precision 3 gives 1.500e+00; the "g" layouts
        // write no such trailing fraction zeros.
        for (int32 i = 1; i <= precision; ++i) *out++ = i < digitCount ? digits[i] : L'0';
      }
      out = WriteExponent(out, marker, exponent);
    } else if (exponential) {
      *out++ = digits[0];
      if (digitCount > 1) {
        *out++ = L'.';
        for (int32 i = 1; i < digitCount; ++i) *out++ = digits[i];
      }
      out = WriteExponent(out, marker, exponent);
    } else if (decpt <= 0) {
      *out++ = L'0';
      *out++ = L'.';
      // One zero for each step decpt lies below 0: 0.00012 has digits "12" and decpt -3, so three
      // zeros come before them.
      for (int32 i = decpt; i < 0; ++i) *out++ = L'0';
      for (int32 i = 0; i < digitCount; ++i) *out++ = digits[i];
    } else {
      for (int32 i = 0; i < decpt; ++i) *out++ = i < digitCount ? digits[i] : L'0';
      if (digitCount > decpt) {
        *out++ = L'.';
        for (int32 i = decpt; i < digitCount; ++i) *out++ = digits[i];
      }
    }
  }
  // Padded like a string, so "0" puts its zeros in front of the sign.
  return FormatText(text, static_cast<uint32>(out - text), width, -1, flags);
}

// Arguments are taken in the order width, precision, value, as the caller passed them; another
// order would read the wrong ones.
int32 Formatter::Convert(const Conversion& c, va_list* args, const ArgumentTable& table) {
  int32 width = c.width;
  int32 precision = c.precision;
  uint32 flags = c.flags;
  if (c.widthFromArg) {
    width = va_arg(*args, int32);
    if (width < 0) {  // a negative width left-justifies
      // The lowest int32 has no positive counterpart, so negating it would overflow.
      if (width == static_cast<int32>(0x80000000)) return -1;
      width = -width;
      flags |= kFlagLeft;
    }
  }
  if (c.precisionFromArg) {
    precision = va_arg(*args, int32);
    if (precision < 0) precision = -1;
  }
  // Conflicts are settled once here, left over zeros and plus over space, so the Format methods
  // need not expect both.
  if (flags & kFlagLeft) flags &= ~kFlagZeros;
  if (flags & kFlagPlus) flags &= ~kFlagSpace;

  ArgKind kind = KindOf(c);
  if (kind == kArgNone) {
    // Not a conversion after all: "%" and the character, without flags,
    // width or precision.
    char16 units[2] = {L'%', c.type};
    return Emit(units, 2);
  }
  ArgValue value;
  // Numbered conversions look their value up in the table WideFormat built before Run; the others
  // take the next one from args.
  if (c.numbered) {
    if (!table.Get(c.argNumber, kind, &value)) return -1;
  } else {
    ReadArgument(args, kind, &value);
  }

  switch (c.type) {
    case L'd':
    case L'i': {
      // With "h" a signed conversion still takes the whole 32-bit value.
      int64 v = c.size == 64 ? value.i64 : static_cast<int64>(value.i32);
      // Negated as unsigned, so the lowest int64 gives 2^63 without overflow.
      uint64 magnitude = v < 0 ? 0 - static_cast<uint64>(v) : static_cast<uint64>(v);
      return FormatInteger(magnitude, v < 0, true, 10, kLowerDigits, width, precision, flags);
    }
    case L'u':
    case L'o':
    case L'x':
    case L'X': {
      // The casts cut the value to its size before it is widened: an i32 of -1 becomes 65535 for
      // size 16 and 4294967295 for 32 bits. Without them the sign would fill the upper bits of v.
      uint64 v;
      if (c.size == 64)
        v = static_cast<uint64>(value.i64);
      else if (c.size == 16)
        v = static_cast<uint16>(value.i32);
      else
        v = static_cast<uint32>(value.i32);
      uint32 base = c.type == L'u' ? 10 : c.type == L'o' ? 8 : 16;
      return FormatInteger(v, false, false, base, c.type == L'X' ? kUpperDigits : kLowerDigits,
                           width, precision, flags);
    }
    case L'p':
      return FormatInteger(static_cast<uint32>(value.i32), false, false, 16, kLowerDigits, width,
                           precision, flags);
    case L'c':
      return FormatUnit(static_cast<char16>(value.i32 & 0xFFFF), width, flags);
    case L'S': {
      const char16* text = static_cast<const char16*>(value.p);
      // The length is measured up to the zero unit before the precision applies, so the text must
      // be terminated even if only its start is printed.
      uint32 length = 0;
      if (text)
        while (text[length]) ++length;
      return FormatText(text, length, width, precision, flags);
    }
    case L's':
      return FormatUTF8(static_cast<const char*>(value.p), width, precision, flags);
    case L'n':
      // Prints nothing. The cast keeps the value because Emit holds m_produced to kMaxProduced.
      // Units that the fixed buffer sink dropped are counted too.
      if (value.p) *static_cast<int32*>(const_cast<void*>(value.p)) = static_cast<int32>(m_produced);
      return 0;
    default:  // e, E, f, g, G
      return FormatDouble(value.d, c.type, width, precision, flags);
  }
}

int32 Formatter::Run(const char16* format, va_list* args, const ArgumentTable& table) {
  const char16* p = format;
  while (*p) {
    if (*p != L'%') {
      const char16* run = p;
      while (*p && *p != L'%') ++p;
      int32 rv = Emit(run, static_cast<uint32>(p - run));
      if (rv < 0) return rv;
      continue;
    }
    if (p[1] == L'%') {
      int32 rv = Emit(p, 1);
      if (rv < 0) return rv;
      p += 2;
      continue;
    }
    Conversion c;
    // ParseConversion also gets p itself: the loop depends on it to move past the conversion, as
    // nothing below advances p.
    if (!ParseConversion(p + 1, &c, &p)) return -1;
    if (c.type == 0) {
      // The format ends inside a conversion: print its "%" and stop there.
      int32 rv = Emit(L"%", 1);
      if (rv < 0) return rv;
      break;
    }
    int32 rv = Convert(c, args, table);
    if (rv < 0) return rv;
  }
  // Sent directly to the sink and not through Emit, so it is not counted. A failed call returns
  // earlier and sends no terminator, which leaves that to the caller.
  const char16 terminator = 0;
  return m_state->m_sink(m_state, &terminator, 1);
}

}  // namespace

int32 WideFormat(WideFormatState* state, const char16* format, va_list args) {
  if (!format) return -1;
  va_list list;
  // The copy can be passed by address on every platform, which a va_list parameter cannot where
  // the type is an array.
  va_copy(list, args);
  ArgumentTable table;
  int32 rv = table.Build(format, &list);
  if (rv >= 0) {
    Formatter formatter(state);
    rv = formatter.Run(format, &list, table);
  }
  // Reached also when Build fails, since every va_copy needs its va_end.
  va_end(list);
  return rv;
}

}  // namespace kelcore
