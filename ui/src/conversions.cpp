#include "conversions.h"

#include <stdint.h>
#include <time.h>

namespace ui {

namespace {

// A wide framework text, freed when it goes.
class WideString {
 public:
  WideString() { KEL_WStringAlloc(&m_container, nullptr, 0, 0); }
  ~WideString() { KEL_WStringFree(&m_container); }
  WideString(const WideString&) = delete;
  WideString& operator=(const WideString&) = delete;
  qvWStringContainer* Ptr() { return &m_container; }

 private:
  qvWStringContainer m_container;
};

// A whole decimal number: an optional sign and digits, nothing else (no
// white space), that fits a signed 64-bit integer.
HRESULT ParseId(const wchar_t* text, UINT length, int64* id) {
  UINT i = 0;
  bool negative = false;
  if (i < length && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  if (i == length) return E_INVALIDARG;
  uint64 magnitude = 0;
  const uint64 limit = negative ? uint64(INT64_MAX) + 1 : uint64(INT64_MAX);
  for (; i < length; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return E_INVALIDARG;
    unsigned digit = unsigned(text[i] - L'0');
    if (magnitude > (limit - digit) / 10) return E_INVALIDARG;
    magnitude = magnitude * 10 + digit;
  }
  *id = negative ? int64(0 - magnitude) : int64(magnitude);
  return S_OK;
}

// A double that is a whole number inside the 64-bit range (NaN is not).
HRESULT IdFromDouble(double number, int64* id) {
  if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return E_INVALIDARG;
  int64 whole = int64(number);
  if (double(whole) != number) return E_INVALIDARG;
  *id = whole;
  return S_OK;
}

HRESULT IdOfValue(const VARIANT& value, int64* id) {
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
      if (V_UI8(&value) > uint64(INT64_MAX)) return E_INVALIDARG;
      *id = int64(V_UI8(&value));
      return S_OK;
    case VT_R4: return IdFromDouble(V_R4(&value), id);
    case VT_R8: return IdFromDouble(V_R8(&value), id);
    case VT_CY:
      if (V_CY(&value).int64 % 10000 != 0) return E_INVALIDARG;
      *id = V_CY(&value).int64 / 10000;
      return S_OK;
    case VT_DECIMAL: {
      // Whole when cutting the fraction leaves it as it is.
      DECIMAL whole;
      DECIMAL exact = V_DECIMAL(&value);
      if (FAILED(VarDecFix(&exact, &whole)) || VarDecCmp(&exact, &whole) != VARCMP_EQ) return E_INVALIDARG;
      LONG64 converted = 0;
      if (FAILED(VarI8FromDec(&whole, &converted))) return E_INVALIDARG;
      *id = converted;
      return S_OK;
    }
    case VT_BSTR: {
      BSTR text = V_BSTR(&value);
      return ParseId(text, text ? SysStringLen(text) : 0, id);
    }
    default:
      // Booleans, dates, empty, null, objects: no ID.
      return E_INVALIDARG;
  }
}

}  // namespace

HRESULT BstrFromUtf8(const qvStringContainer& text, BSTR* out) {
  *out = nullptr;
  WideString wide;
  HRESULT hr = KEL_StringToWString(&text, KEL_ENCODING_UTF8, wide.Ptr());
  if (FAILED(hr)) return hr;
  const char16* data = nullptr;
  uint32 length = KEL_WStringGetConstantData(wide.Ptr(), &data, nullptr);
  if (length == 0) return S_OK;
  *out = SysAllocStringLen(data, length);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT Utf8FromBstr(BSTR text, Utf8String* out) {
  qvWStringContainer wide;
  HRESULT hr = KEL_WStringAlloc(&wide, text ? text : L"", text ? SysStringLen(text) : 0,
                                KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  if (FAILED(hr)) return hr;
  hr = KEL_WStringToString(&wide, KEL_ENCODING_UTF8, out->Ptr());
  KEL_WStringFree(&wide);
  if (FAILED(hr)) KEL_StringSetData(out->Ptr(), nullptr, 0);
  return hr;
}

HRESULT IdToBstr(int64 id, BSTR* out) {
  wchar_t digits[24];
  wchar_t* at = digits + 24;
  uint64 rest = id < 0 ? 0 - uint64(id) : uint64(id);
  do {
    *--at = wchar_t(L'0' + rest % 10);
    rest /= 10;
  } while (rest);
  if (id < 0) *--at = L'-';
  *out = SysAllocStringLen(at, UINT(digits + 24 - at));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT IdToVariant(int64 id, VARIANT* out) {
  VariantInit(out);
  BSTR text;
  HRESULT hr = IdToBstr(id, &text);
  if (FAILED(hr)) return hr;
  V_VT(out) = VT_BSTR;
  V_BSTR(out) = text;
  return S_OK;
}

HRESULT VariantToId(const VARIANT& value, int64* id) {
  *id = -1;
  if (!(V_VT(&value) & VT_BYREF)) return IdOfValue(value, id);
  VARIANT referenced;
  VariantInit(&referenced);
  if (FAILED(VariantCopyInd(&referenced, const_cast<VARIANT*>(&value)))) return E_INVALIDARG;
  int64 result = -1;
  HRESULT hr = V_VT(&referenced) & VT_BYREF ? E_INVALIDARG : IdOfValue(referenced, &result);
  VariantClear(&referenced);
  if (SUCCEEDED(hr)) *id = result;
  return hr;
}

DATE MicrosecondsToDate(int64 microseconds) {
  __time64_t seconds = microseconds / 1000000;
  struct tm local;
  if (seconds < 0 || _localtime64_s(&local, &seconds) != 0) return 0.0;
  SYSTEMTIME time = {};
  time.wYear = WORD(local.tm_year + 1900);
  time.wMonth = WORD(local.tm_mon + 1);
  time.wDayOfWeek = WORD(local.tm_wday);
  time.wDay = WORD(local.tm_mday);
  time.wHour = WORD(local.tm_hour);
  time.wMinute = WORD(local.tm_min);
  time.wSecond = WORD(local.tm_sec);
  DATE date = 0.0;
  if (!SystemTimeToVariantTime(&time, &date)) return 0.0;
  return date;
}

HRESULT CreateVariantArray(uint64 count, SAFEARRAY** out) {
  *out = nullptr;
  // Elements are indexed by LONG, and the whole array must fit the address space.
  if (count > uint64(LONG_MAX) || count > SIZE_MAX / sizeof(VARIANT)) return E_OUTOFMEMORY;
  *out = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(count));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT EmptyVariantArray(VARIANT* out) {
  SAFEARRAY* array;
  HRESULT hr = CreateVariantArray(0, &array);
  if (FAILED(hr)) return hr;
  V_VT(out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(out) = array;
  return S_OK;
}

}  // namespace ui
