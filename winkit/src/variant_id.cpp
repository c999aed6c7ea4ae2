/*
 * Turns a VARIANT of many number types, or text, into a signed 64-bit id without rounding.
 * VariantToId follows a reference first, and IdOfValue then picks the conversion by type. A value
 * that is not a whole number gives a type mismatch, and a whole one out of range an overflow.
 */
#include "winkit/variant_id.h"

#include <math.h>

namespace winkit {

namespace {

constexpr uint64_t kLargest = 0x7FFFFFFFFFFFFFFFull;

// An optional sign and digits, nothing else, that fit a signed 64-bit integer.
HRESULT IdOfText(const wchar_t* text, UINT length, int64_t* id) {
  UINT i = 0;
  bool negative = false;
  if (i < length && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  if (i == length) return DISP_E_TYPEMISMATCH;
  uint64_t magnitude = 0;
  // The negative range reaches one further than the positive.
  const uint64_t limit = negative ? kLargest + 1 : kLargest;
  for (; i < length; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return DISP_E_TYPEMISMATCH;
    const unsigned digit = unsigned(text[i] - L'0');
    // Tests before multiplying, so the magnitude cannot wrap: for a positive number,
    // 922337203685477580 may be followed by 7 but not by 8, as (limit - 8) / 10 is one less.
    if (magnitude > (limit - digit) / 10) return DISP_E_OVERFLOW;
    magnitude = magnitude * 10 + digit;
  }
  *id = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  return S_OK;
}

// A whole double inside the 64-bit range; NaN and the infinities are no number.
HRESULT IdOfDouble(double number, int64_t* id) {
  if (!isfinite(number)) return DISP_E_TYPEMISMATCH;
  // The upper bound is exclusive because the largest 64-bit integer has no exact double and would
  // round up to this value. The test must precede the cast, which is undefined outside the range.
  if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return DISP_E_OVERFLOW;
  const int64_t whole = int64_t(number);
  if (double(whole) != number) return DISP_E_TYPEMISMATCH;
  *id = whole;
  return S_OK;
}

HRESULT IdOfValue(const VARIANT& value, int64_t* id) {
  switch (V_VT(&value)) {
    case VT_I1: *id = V_I1(&value); return S_OK;
    case VT_I2: *id = V_I2(&value); return S_OK;
    case VT_I4: *id = V_I4(&value); return S_OK;
    case VT_INT: *id = V_INT(&value); return S_OK;
    case VT_UI1: *id = V_UI1(&value); return S_OK;
    case VT_UI2: *id = V_UI2(&value); return S_OK;
    case VT_UI4: *id = V_UI4(&value); return S_OK;
    case VT_UINT: *id = V_UINT(&value); return S_OK;
    case VT_I8: *id = V_I8(&value); return S_OK;
    case VT_UI8:
      if (V_UI8(&value) > kLargest) return DISP_E_OVERFLOW;
      *id = int64_t(V_UI8(&value));
      return S_OK;
    case VT_R4: return IdOfDouble(V_R4(&value), id);
    case VT_R8: return IdOfDouble(V_R8(&value), id);
    case VT_CY:
      // Currency is stored in ten-thousandths: 12.5 is 125000 and leaves 5000, so it is refused,
      // while 120000 gives 12.
      if (V_CY(&value).int64 % 10000 != 0) return DISP_E_TYPEMISMATCH;
      *id = V_CY(&value).int64 / 10000;
      return S_OK;
    case VT_DECIMAL: {
      // Whole when cutting the fraction leaves it as it is.
      DECIMAL whole;
      DECIMAL exact = V_DECIMAL(&value);
      if (FAILED(VarDecFix(&exact, &whole)) || VarDecCmp(&exact, &whole) != VARCMP_EQ) return DISP_E_TYPEMISMATCH;
      LONG64 converted = 0;
      if (FAILED(VarI8FromDec(&whole, &converted))) return DISP_E_OVERFLOW;
      *id = converted;
      return S_OK;
    }
    case VT_BSTR: {
      BSTR text = V_BSTR(&value);
      return IdOfText(text, text ? SysStringLen(text) : 0, id);
    }
    default:
      // Booleans, dates, empty, null, errors (a missing argument), objects: no id.
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace

HRESULT VariantToId(const VARIANT& value, int64_t* id) {
  *id = -1;
  // Failure leaves the caller's id at -1, but text or a number can also yield -1, so only the
  // HRESULT tells them apart.
  int64_t result = -1;
  HRESULT hr;
  if (!(V_VT(&value) & VT_BYREF)) {
    hr = IdOfValue(value, &result);
  } else {
    VARIANT referenced;
    VariantInit(&referenced);
    if (FAILED(VariantCopyInd(&referenced, const_cast<VARIANT*>(&value)))) return DISP_E_TYPEMISMATCH;
    // One level of reference is followed; a value that is still a reference is refused.
    hr = V_VT(&referenced) & VT_BYREF ? DISP_E_TYPEMISMATCH : IdOfValue(referenced, &result);
    // The copy owns its contents, such as a string, and is released on success and failure alike.
    VariantClear(&referenced);
  }
  if (SUCCEEDED(hr)) *id = result;
  return hr;
}

}  // namespace winkit
