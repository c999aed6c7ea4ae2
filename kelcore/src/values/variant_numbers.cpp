// Numeric conversions of a variant's value. A value that is not of the
// target type first becomes an intermediate number: a signed 64-bit integer
// (the integers up to 32 bits, unsigned ones included, int64, bool, char,
// wchar), an unsigned 64-bit integer (uint64) or a double (float, double and
// texts, parsed as numbers). Every integer target checks the range: a value
// that does not fit gives 0x80460003 and leaves the out value unwritten.
#include <math.h>
#include <prdtoa.h>
#include <string.h>

#include <limits>
#include <string>

#include "values/variant_data.h"

namespace kelcore {

namespace {

struct Number {
  enum Kind { kSigned, kUnsigned, kDouble } m_kind;
  int64 m_signed;
  uint64 m_unsigned;
  double m_double;
};

Number Signed(int64 value) { return {Number::kSigned, value, 0, 0}; }
Number Double(double value) { return {Number::kDouble, 0, 0, value}; }

// A text parsed as a number; 0x80460001 when it does not begin with one.
qvresult ParseNumber(const std::string& text, Number* out) {
  char* end = nullptr;
  const double value = PR_strtod(text.c_str(), &end);
  if (end == text.c_str()) return KEL_E_CANNOT_CONVERT;
  *out = Double(value);
  return KEL_OK;
}

// Each 16-bit unit's low byte, up to the first zero unit.
std::string NarrowUnits(const char16* data, uint32 length) {
  std::string text;
  for (uint32 i = 0; i < length && data[i]; ++i) text.push_back(static_cast<char>(data[i]));
  return text;
}

qvresult ToNumber(const VariantData& data, Number* out) {
  const VariantData::Value& v = data.m_value;
  try {
    switch (data.m_type) {
      case KEL_DATA_INT8: *out = Signed(v.m_int8); return KEL_OK;
      case KEL_DATA_CHAR: *out = Signed(static_cast<int8>(v.m_char)); return KEL_OK;
      case KEL_DATA_INT16: *out = Signed(v.m_int16); return KEL_OK;
      case KEL_DATA_INT32: *out = Signed(v.m_int32); return KEL_OK;
      case KEL_DATA_INT64: *out = Signed(v.m_int64); return KEL_OK;
      case KEL_DATA_UINT8: *out = Signed(v.m_uint8); return KEL_OK;
      case KEL_DATA_UINT16: *out = Signed(v.m_uint16); return KEL_OK;
      case KEL_DATA_UINT32: *out = Signed(v.m_uint32); return KEL_OK;
      case KEL_DATA_BOOL: *out = Signed(v.m_bool); return KEL_OK;
      case KEL_DATA_WCHAR: *out = Signed(v.m_wchar); return KEL_OK;
      case KEL_DATA_UINT64: *out = {Number::kUnsigned, 0, v.m_uint64, 0}; return KEL_OK;
      case KEL_DATA_FLOAT: *out = Double(v.m_float); return KEL_OK;
      case KEL_DATA_DOUBLE: *out = Double(v.m_double); return KEL_OK;
      case KEL_DATA_CHAR_TEXT: return ParseNumber(v.m_text, out);
      case KEL_DATA_CHAR_TEXT_SIZED: return ParseNumber(v.m_sized.m_data, out);
      case KEL_DATA_WCHAR_TEXT: return ParseNumber(NarrowUnits(v.m_wtext, 0xFFFFFFFFu), out);
      case KEL_DATA_WCHAR_TEXT_SIZED:
        return ParseNumber(NarrowUnits(v.m_wsized.m_data, v.m_wsized.m_length), out);
      case KEL_DATA_WSTRING:
      case KEL_DATA_WSTRING_OBJECT2:
        return ParseNumber(NarrowUnits(v.m_wstring->m_data, v.m_wstring->m_length), out);
      case KEL_DATA_UTF8_STRING:
      case KEL_DATA_CSTRING:
        return ParseNumber(std::string(v.m_string->m_data, v.m_string->m_length), out);
      default:
        return KEL_E_CANNOT_CONVERT;
    }
  } catch (...) {
    return KEL_E_OUTOFMEMORY;
  }
}

// An integer target: the value must fit; a double is truncated toward zero
// first and, for the targets up to 32 bits, a dropped fraction is reported.
template <class T>
qvresult ToInteger(const Number& n, T* out) {
  typedef std::numeric_limits<T> Limits;
  switch (n.m_kind) {
    case Number::kSigned:
      if (n.m_signed < int64(Limits::min())) return KEL_E_OUT_OF_RANGE;
      if (n.m_signed > 0 && uint64(n.m_signed) > uint64(Limits::max())) return KEL_E_OUT_OF_RANGE;
      *out = T(n.m_signed);
      return KEL_OK;
    case Number::kUnsigned:
      if (n.m_unsigned > uint64(Limits::max())) return KEL_E_OUT_OF_RANGE;
      *out = T(n.m_unsigned);
      return KEL_OK;
    case Number::kDouble: {
      if (isnan(n.m_double)) return KEL_E_OUT_OF_RANGE;
      const double truncated = trunc(n.m_double);
      // The limits as doubles: min is exact, max + 1 is a power of two.
      const double low = double(Limits::min());
      const double highExclusive = (double(Limits::max() / 2) + 1) * 2;
      if (truncated < low || truncated >= highExclusive) return KEL_E_OUT_OF_RANGE;
      *out = T(truncated);
      const bool reportsLoss = sizeof(T) <= 4;
      return reportsLoss && truncated != n.m_double ? KEL_S_CONVERTED_WITH_LOSS : KEL_OK;
    }
  }
  return KEL_E_CANNOT_CONVERT;
}

// The low bits of the value (truncated first when it is a double); a double
// outside the 64-bit range has no low bits to give.
template <class T>
qvresult ToLowBits(const Number& n, T* out) {
  switch (n.m_kind) {
    case Number::kSigned: *out = T(uint64(n.m_signed)); return KEL_OK;
    case Number::kUnsigned: *out = T(n.m_unsigned); return KEL_OK;
    case Number::kDouble: {
      int64 whole;
      qvresult rv = ToInteger(n, &whole);
      if (KEL_FAILED(rv)) return rv;
      *out = T(uint64(whole));
      return KEL_OK;
    }
  }
  return KEL_E_CANNOT_CONVERT;
}

double AsDouble(const Number& n) {
  switch (n.m_kind) {
    case Number::kSigned: return double(n.m_signed);
    case Number::kUnsigned: return double(n.m_unsigned);
    default: return n.m_double;
  }
}

template <class T>
qvresult Integer(const VariantData& data, uint16 ownType, T ownValue, T* out) {
  if (!out) return KEL_E_POINTER;
  if (data.m_type == ownType) {
    *out = ownValue;
    return KEL_OK;
  }
  Number n;
  qvresult rv = ToNumber(data, &n);
  if (KEL_FAILED(rv)) return rv;
  return ToInteger(n, out);
}

}  // namespace

qvresult ConvertToInt8(const VariantData& data, int8* out) {
  return Integer(data, KEL_DATA_INT8, data.m_value.m_int8, out);
}
qvresult ConvertToInt16(const VariantData& data, int16* out) {
  return Integer(data, KEL_DATA_INT16, data.m_value.m_int16, out);
}
qvresult ConvertToInt32(const VariantData& data, int32* out) {
  return Integer(data, KEL_DATA_INT32, data.m_value.m_int32, out);
}
qvresult ConvertToInt64(const VariantData& data, int64* out) {
  return Integer(data, KEL_DATA_INT64, data.m_value.m_int64, out);
}
qvresult ConvertToUint8(const VariantData& data, uint8* out) {
  return Integer(data, KEL_DATA_UINT8, data.m_value.m_uint8, out);
}
qvresult ConvertToUint16(const VariantData& data, uint16* out) {
  return Integer(data, KEL_DATA_UINT16, data.m_value.m_uint16, out);
}
qvresult ConvertToUint32(const VariantData& data, uint32* out) {
  return Integer(data, KEL_DATA_UINT32, data.m_value.m_uint32, out);
}
qvresult ConvertToUint64(const VariantData& data, uint64* out) {
  return Integer(data, KEL_DATA_UINT64, data.m_value.m_uint64, out);
}

qvresult ConvertToFloat(const VariantData& data, float* out) {
  if (!out) return KEL_E_POINTER;
  if (data.m_type == KEL_DATA_FLOAT) {
    *out = data.m_value.m_float;
    return KEL_OK;
  }
  Number n;
  qvresult rv = ToNumber(data, &n);
  if (KEL_FAILED(rv)) return rv;
  *out = float(AsDouble(n));
  return KEL_OK;
}

qvresult ConvertToDouble(const VariantData& data, double* out) {
  if (!out) return KEL_E_POINTER;
  if (data.m_type == KEL_DATA_DOUBLE) {
    *out = data.m_value.m_double;
    return KEL_OK;
  }
  Number n;
  qvresult rv = ToNumber(data, &n);
  if (KEL_FAILED(rv)) return rv;
  *out = AsDouble(n);
  return KEL_OK;
}

qvresult ConvertToBool(const VariantData& data, bool* out) {
  if (!out) return KEL_E_POINTER;
  if (data.m_type == KEL_DATA_BOOL) {
    *out = data.m_value.m_bool != 0;
    return KEL_OK;
  }
  Number n;
  qvresult rv = ToNumber(data, &n);
  if (KEL_FAILED(rv)) return rv;
  *out = AsDouble(n) != 0;
  return KEL_OK;
}

qvresult ConvertToChar(const VariantData& data, char* out) {
  if (!out) return KEL_E_POINTER;
  if (data.m_type == KEL_DATA_CHAR) {
    *out = data.m_value.m_char;
    return KEL_OK;
  }
  Number n;
  qvresult rv = ToNumber(data, &n);
  if (KEL_FAILED(rv)) return rv;
  uint8 low;
  rv = ToLowBits(n, &low);
  if (KEL_SUCCEEDED(rv)) *out = static_cast<char>(low);
  return rv;
}

qvresult ConvertToWChar(const VariantData& data, char16* out) {
  if (!out) return KEL_E_POINTER;
  if (data.m_type == KEL_DATA_WCHAR) {
    *out = data.m_value.m_wchar;
    return KEL_OK;
  }
  Number n;
  qvresult rv = ToNumber(data, &n);
  if (KEL_FAILED(rv)) return rv;
  uint16 low;
  rv = ToLowBits(n, &low);
  if (KEL_SUCCEEDED(rv)) *out = static_cast<char16>(low);
  return rv;
}

}  // namespace kelcore
