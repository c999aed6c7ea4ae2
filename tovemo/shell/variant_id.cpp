/*
 * Turns a VARIANT into a signed 64-bit id according to its type tag. A by-reference value is first
 * copied into a local; integers are then widened, floating-point values go through FromDouble and
 * strings through ParseInt64. The result is collected in a local and reaches the caller only on
 * success.
 */
#include "variant_id.h"

#include <math.h>

namespace tovemo {

HRESULT ParseInt64(const wchar_t* text, int64_t& id) {
  if (!text) return DISP_E_TYPEMISMATCH;
  bool negative = false;
  const wchar_t* p = text;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  if (!*p) return DISP_E_TYPEMISMATCH;
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
  for (; *p; ++p) {
    if (*p < L'0' || *p > L'9') return DISP_E_TYPEMISMATCH;
    uint64_t digit = static_cast<uint64_t>(*p - L'0');
    // Tested before multiplying, so magnitude cannot wrap. With 922337203685477580 read and no
    // minus sign, a digit 7 passes, but 8 gives (limit - 8) / 10 = 922337203685477579 and
    // overflows; after a minus sign the limit is one higher and 8 still passes.
    if (magnitude > (limit - digit) / 10) return DISP_E_OVERFLOW;
    magnitude = magnitude * 10 + digit;
  }
  // Negated while unsigned, because a magnitude of 2^63 has no positive int64_t to negate.
  id = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return S_OK;
}

namespace {

HRESULT FromDouble(double value, int64_t& id) {
  if (!isfinite(value) || value != floor(value)) return DISP_E_TYPEMISMATCH;
  // The upper bound is exclusive because 2^63 does not fit, while -2^63 does.
  if (value < -9223372036854775808.0 || value >= 9223372036854775808.0) return DISP_E_OVERFLOW;
  id = static_cast<int64_t>(value);
  return S_OK;
}

}  // namespace

HRESULT VariantToInt64(const VARIANT& input, int64_t& id) {
  id = -1;
  const VARIANT* value = &input;
  VARIANT dereferenced;
  VariantInit(&dereferenced);
  if (V_VT(value) & VT_BYREF) {
    HRESULT hr = VariantCopyInd(&dereferenced, const_cast<VARIANT*>(value));
    if (FAILED(hr)) return hr;
    value = &dereferenced;
  }
  HRESULT hr = S_OK;
  int64_t result = -1;
  switch (V_VT(value)) {
    case VT_I1: result = V_I1(value); break;
    case VT_I2: result = V_I2(value); break;
    case VT_I4: result = V_I4(value); break;
    case VT_INT: result = V_INT(value); break;
    case VT_UI1: result = V_UI1(value); break;
    case VT_UI2: result = V_UI2(value); break;
    case VT_UI4: result = V_UI4(value); break;
    case VT_UINT: result = V_UINT(value); break;
    case VT_I8: result = V_I8(value); break;
    case VT_UI8:
      if (V_UI8(value) > 0x7FFFFFFFFFFFFFFFull) hr = DISP_E_OVERFLOW;
      else result = static_cast<int64_t>(V_UI8(value));
      break;
    case VT_R4: hr = FromDouble(V_R4(value), result); break;
    case VT_R8: hr = FromDouble(V_R8(value), result); break;
    case VT_BSTR: hr = ParseInt64(V_BSTR(value), result); break;
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:  // a missing optional argument
      hr = DISP_E_TYPEMISMATCH;
      break;
    default: {
      VARIANT converted;
      VariantInit(&converted);
      hr = VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_I8);
      if (SUCCEEDED(hr)) {
        result = V_I8(&converted);
      } else {
        // The second attempt starts again from the unconverted value and puts its text under the
        // rule of ParseInt64.
        hr = VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_BSTR);
        if (SUCCEEDED(hr)) hr = ParseInt64(V_BSTR(&converted), result);
      }
      VariantClear(&converted);
      break;
    }
  }
  // Frees the copy made for a by-reference input; otherwise the local is still VT_EMPTY and
  // nothing happens.
  VariantClear(&dereferenced);
  if (SUCCEEDED(hr)) id = result;
  return hr;
}

}  // namespace tovemo
