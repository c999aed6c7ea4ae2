// Text conversions of a variant's value. Texts of one kind move to another
// as follows: 8-bit texts widen byte by byte, 16-bit texts narrow to their
// low bytes, UTF-8 objects decode from UTF-8; every other value is written
// as an 8-bit text first (numbers, IDs; void and empty give a void text).
#include <prdtoa.h>
#include <string.h>

#include <string>

#include "kel/conversions.h"
#include "kel/memory.h"
#include "kel/runtime.h"
#include "runtime/id_text.h"
#include "values/variant_data.h"

namespace kelcore {

namespace {

// Containers that refer to a value's units for the length of a conversion.
class NarrowRef {
 public:
  // Nothing is copied, so the units must outlive this object. They are flagged as unterminated
  // because a sized text need not end in a zero.
  NarrowRef(const char* data, uint32 length) {
    KEL_StringAlloc(&m_text, data, length, KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  }
  ~NarrowRef() { KEL_StringFree(&m_text); }
  // A copy would have two destructors free the same container.
  NarrowRef(const NarrowRef&) = delete;
  NarrowRef& operator=(const NarrowRef&) = delete;
  const qvStringContainer* Get() const { return &m_text; }

 private:
  qvStringContainer m_text;
};

class WideRef {
 public:
  // The wide counterpart of NarrowRef; it also wraps a single m_wchar, which has no terminator
  // after it.
  WideRef(const char16* data, uint32 length) {
    KEL_WStringAlloc(&m_text, data, length, KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  }
  ~WideRef() { KEL_WStringFree(&m_text); }
  WideRef(const WideRef&) = delete;
  WideRef& operator=(const WideRef&) = delete;
  const qvWStringContainer* Get() const { return &m_text; }

 private:
  qvWStringContainer m_text;
};

// Own temporary containers.
struct NarrowTemp {
  // Starts as an empty container that a conversion can fill; the destructor frees it on every
  // return path, early error returns included.
  NarrowTemp() { KEL_StringAlloc(&m_text, nullptr, 0, 0); }
  ~NarrowTemp() { KEL_StringFree(&m_text); }
  NarrowTemp(const NarrowTemp&) = delete;
  NarrowTemp& operator=(const NarrowTemp&) = delete;
  qvStringContainer m_text;
};

struct WideTemp {
  WideTemp() { KEL_WStringAlloc(&m_text, nullptr, 0, 0); }
  ~WideTemp() { KEL_WStringFree(&m_text); }
  WideTemp(const WideTemp&) = delete;
  WideTemp& operator=(const WideTemp&) = delete;
  qvWStringContainer m_text;
};

// Success is judged by the length the container has after the set; a different one is reported as
// out of memory.
qvresult SetNarrow(qvStringContainer* out, const char* data, uint32 length) {
  KEL_StringSetData(out, data, length);
  return out->m_length == length ? KEL_OK : KEL_E_OUTOFMEMORY;
}

qvresult SetWide(qvWStringContainer* out, const char16* data, uint32 length) {
  KEL_WStringSetData(out, data, length);
  return out->m_length == length ? KEL_OK : KEL_E_OUTOFMEMORY;
}

bool IsVoid(const qvStringContainer& text) { return (text.m_flags & KEL_STRING_VOID) != 0; }

// 8-bit texts widened byte by byte, keeping a void text void.
qvresult Widen(const qvStringContainer* text, qvWStringContainer* out) {
  // Void is a flag, not a length, so it is passed on by hand instead of going through the
  // conversion.
  if (IsVoid(*text)) {
    KEL_WStringSetNull(out, 1);
    return KEL_OK;
  }
  return KEL_ASCIIToUTF16(text, out);
}

// Goes by way of UTF-16 because an 8-bit text is not taken to be UTF-8: the byte 0xE9 widens to
// the unit 0x00E9, which becomes the two bytes C3 A9.
qvresult WidenToUTF8(const qvStringContainer* text, qvStringContainer* out) {
  if (IsVoid(*text)) {
    KEL_StringSetNull(out, 1);
    return KEL_OK;
  }
  WideTemp wide;
  qvresult rv = KEL_ASCIIToUTF16(text, &wide.m_text);
  if (KEL_FAILED(rv)) return rv;
  return KEL_UTF16ToUTF8(&wide.m_text, out);
}

template <class... Args>
qvresult Printed(qvStringContainer* out, const char* format, Args... args) {
  // The longest results, the lowest int64 and the highest uint64, take 20 characters each, so 32
  // leaves room for the terminator.
  char buffer[32];
  const uint32 length = KEL_snprintf(buffer, sizeof(buffer), format, args...);
  return SetNarrow(out, buffer, length);
}

// The 8-bit text of a value that is not itself a text.
qvresult BasicText(const VariantData& data, qvStringContainer* out) {
  // Serves the default case of the three ConvertTo functions below, which handle the text types
  // and wchar themselves. Those types would end in the error at the bottom here, as arrays and
  // interfaces do.
  const VariantData::Value& v = data.m_value;
  switch (data.m_type) {
    // The cast makes the argument match the format and prints an int8 as a number; the character
    // 'A' is written as a letter just for KEL_DATA_CHAR.
    case KEL_DATA_INT8: return Printed(out, "%d", int(v.m_int8));
    case KEL_DATA_INT16: return Printed(out, "%d", int(v.m_int16));
    case KEL_DATA_INT32: return Printed(out, "%d", int(v.m_int32));
    // The stored integer is printed as it is, so true gives "1" and not a word.
    case KEL_DATA_BOOL: return Printed(out, "%d", int(v.m_bool));
    case KEL_DATA_INT64: return Printed(out, "%lld", static_cast<long long>(v.m_int64));
    case KEL_DATA_UINT8: return Printed(out, "%u", unsigned(v.m_uint8));
    case KEL_DATA_UINT16: return Printed(out, "%u", unsigned(v.m_uint16));
    case KEL_DATA_UINT32: return Printed(out, "%u", unsigned(v.m_uint32));
    case KEL_DATA_UINT64: return Printed(out, "%llu", static_cast<unsigned long long>(v.m_uint64));
    case KEL_DATA_CHAR: return SetNarrow(out, &v.m_char, 1);
    case KEL_DATA_FLOAT: return FormatNumber(v.m_float, out);
    case KEL_DATA_DOUBLE: return FormatNumber(v.m_double, out);
    case KEL_DATA_ID: {
      // IDToText hands over a heap text, so the result of the copy is kept until that text has
      // been freed.
      char* text = IDToText(v.m_id);
      if (!text) return KEL_E_OUTOFMEMORY;
      qvresult rv = SetNarrow(out, text, uint32(strlen(text)));
      KEL_Free(text);
      return rv;
    }
    // Sets the void flag, which Widen and WidenToUTF8 then carry over to the caller's container.
    case KEL_DATA_VOID:
    case KEL_DATA_EMPTY:
      KEL_StringSetNull(out, 1);
      return KEL_OK;
    default:
      return KEL_E_CANNOT_CONVERT;
  }
}

}  // namespace

// Builds the text from up to 6 rounded digits and the place of the decimal point, counted from the
// first digit: 1234.5 gives "12345" with exponent 4, hence "1234.5".
qvresult FormatNumber(double value, qvStringContainer* out) {
  char digits[40];
  int exponent = 0;
  int sign = 0;
  char* end = nullptr;
  // Mode 2 with 6 asks for at most 6 significant digits and drops trailing zeros, so the branches
  // below must put back the zeros they need.
  if (PR_dtoa(value, 2, 6, &exponent, &sign, &end, digits, sizeof(digits)) != PR_SUCCESS)
    return KEL_E_FAIL;
  const std::string d(digits, end);
  std::string text;
  try {
    // The sign is taken from the value itself, so negative zero and not-a-number get no minus,
    // while negative infinity does.
    if (value < 0) text = "-";
    if (exponent == 9999) {  // infinity or not-a-number: the digits are its name
      text += d;
    } else if (exponent > 7 || exponent < -5) {
      // One digit stands before the point, so the printed power is exponent - 1: 12345678 gives
      // "123457" with exponent 8 and becomes "1.23457e+7".
      text += d[0];
      if (d.size() > 1) text += "." + d.substr(1);
      char power[16];
      KEL_snprintf(power, sizeof(power), "e%+d", exponent - 1);
      text += power;
    } else if (exponent < 0) {
      // A negative exponent counts the zeros between the point and the first digit: 0.00123 gives
      // "123" with -2. The smallest value written this way has -5, as 0.00000123 does.
      text += "0." + std::string(size_t(-exponent), '0') + d;
    } else if (exponent == 0) {
      text += "0";
      if (!d.empty()) text += "." + d;
    } else {
      const size_t whole = size_t(exponent);
      // With more digits than places before the point the rest becomes the fraction; with fewer,
      // zeros fill up. 1234567 gives "123457" with exponent 7 and becomes "1234570". Zero comes as
      // the digit "0" with exponent 1.
      text += d.substr(0, whole);
      if (d.size() < whole) text += std::string(whole - d.size(), '0');
      if (d.size() > whole) text += "." + d.substr(whole);
    }
  } catch (...) {
    return KEL_E_OUTOFMEMORY;
  }
  return SetNarrow(out, text.data(), uint32(text.size()));
}

// The type picks the shortest route to UTF-16: 16-bit texts are copied, UTF-8 objects decoded,
// other 8-bit texts widened, and the rest pass through BasicText.
qvresult ConvertToWide(const VariantData& data, qvWStringContainer* out) {
  const VariantData::Value& v = data.m_value;
  switch (data.m_type) {
    case KEL_DATA_WCHAR:
      return SetWide(out, &v.m_wchar, 1);
    case KEL_DATA_WSTRING:
    case KEL_DATA_WSTRING_OBJECT2:
      return KEL_WStringCopy(out, v.m_wstring);
    case KEL_DATA_CHAR_TEXT:
      // The temporary NarrowRef lives until the whole return expression is done, so Get() stays
      // valid during Widen. Keeping that pointer past the statement would leave it dangling.
      return Widen(NarrowRef(v.m_text, uint32(strlen(v.m_text))).Get(), out);
    case KEL_DATA_CHAR_TEXT_SIZED:
      return Widen(NarrowRef(v.m_sized.m_data, v.m_sized.m_length).Get(), out);
    case KEL_DATA_CSTRING:
      return Widen(v.m_string, out);
    case KEL_DATA_WCHAR_TEXT:
      return SetWide(out, v.m_wtext, uint32(wcslen(v.m_wtext)));
    case KEL_DATA_WCHAR_TEXT_SIZED:
      return SetWide(out, v.m_wsized.m_data, v.m_wsized.m_length);
    case KEL_DATA_UTF8_STRING:
      return KEL_UTF8ToUTF16(v.m_string, out);
    default: {
      // BasicText writes 8-bit units, so a temporary holds them and `out` stays untouched if that
      // step fails.
      NarrowTemp text;
      qvresult rv = BasicText(data, &text.m_text);
      if (KEL_FAILED(rv)) return rv;
      return Widen(&text.m_text, out);
    }
  }
}

qvresult ConvertToNarrow(const VariantData& data, qvStringContainer* out) {
  const VariantData::Value& v = data.m_value;
  switch (data.m_type) {
    case KEL_DATA_WCHAR: {
      // Just the low byte is kept: the unit 0x0141 becomes 0x41, 'A'.
      const char low = static_cast<char>(v.m_wchar);
      return SetNarrow(out, &low, 1);
    }
    case KEL_DATA_WSTRING:
    case KEL_DATA_WSTRING_OBJECT2:
      return KEL_UTF16ToASCII(v.m_wstring, out);
    case KEL_DATA_WCHAR_TEXT:
      return KEL_UTF16ToASCII(WideRef(v.m_wtext, uint32(wcslen(v.m_wtext))).Get(), out);
    case KEL_DATA_WCHAR_TEXT_SIZED:
      return KEL_UTF16ToASCII(WideRef(v.m_wsized.m_data, v.m_wsized.m_length).Get(), out);
    case KEL_DATA_CHAR_TEXT:
      return SetNarrow(out, v.m_text, uint32(strlen(v.m_text)));
    case KEL_DATA_CHAR_TEXT_SIZED:
      return SetNarrow(out, v.m_sized.m_data, v.m_sized.m_length);
    case KEL_DATA_UTF8_STRING: {
      // UTF-8 is decoded first so that each unit, not each byte, is narrowed: C3 A9 becomes 0x00E9
      // and then the single byte E9.
      WideTemp wide;
      qvresult rv = KEL_UTF8ToUTF16(v.m_string, &wide.m_text);
      if (KEL_FAILED(rv)) return rv;
      return KEL_UTF16ToASCII(&wide.m_text, out);
    }
    case KEL_DATA_CSTRING:
      return KEL_StringCopy(out, v.m_string);
    default:
      // The result is already an 8-bit text, so it goes straight into `out`, void flag included.
      return BasicText(data, out);
  }
}

// Wide values are encoded directly and a UTF-8 object is copied as it stands; 8-bit texts take the
// detour through WidenToUTF8.
qvresult ConvertToUTF8(const VariantData& data, qvStringContainer* out) {
  const VariantData::Value& v = data.m_value;
  switch (data.m_type) {
    case KEL_DATA_WCHAR:
      return KEL_UTF16ToUTF8(WideRef(&v.m_wchar, 1).Get(), out);
    case KEL_DATA_WSTRING:
    case KEL_DATA_WSTRING_OBJECT2:
      return KEL_UTF16ToUTF8(v.m_wstring, out);
    case KEL_DATA_WCHAR_TEXT:
      return KEL_UTF16ToUTF8(WideRef(v.m_wtext, uint32(wcslen(v.m_wtext))).Get(), out);
    case KEL_DATA_WCHAR_TEXT_SIZED:
      return KEL_UTF16ToUTF8(WideRef(v.m_wsized.m_data, v.m_wsized.m_length).Get(), out);
    case KEL_DATA_CHAR_TEXT:
      return WidenToUTF8(NarrowRef(v.m_text, uint32(strlen(v.m_text))).Get(), out);
    case KEL_DATA_CHAR_TEXT_SIZED:
      return WidenToUTF8(NarrowRef(v.m_sized.m_data, v.m_sized.m_length).Get(), out);
    case KEL_DATA_CSTRING:
      return WidenToUTF8(v.m_string, out);
    case KEL_DATA_UTF8_STRING:
      return KEL_StringCopy(out, v.m_string);
    default: {
      NarrowTemp text;
      qvresult rv = BasicText(data, &text.m_text);
      if (KEL_FAILED(rv)) return rv;
      // Needed for a KEL_DATA_CHAR of 0x80 or above, which takes two bytes in UTF-8; the ASCII
      // digits of numbers come out unchanged.
      return WidenToUTF8(&text.m_text, out);
    }
  }
}

}  // namespace kelcore
