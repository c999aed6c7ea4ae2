/*
 * Turns values between the framework's forms and those of Automation, for the dispatch objects to
 * hand out or take in. Texts pass through a temporary wide container in both directions, and IDs
 * become decimal text because not every script number can hold 64 bits exactly. Whatever a
 * function returns in a BSTR, VARIANT or SAFEARRAY belongs to the caller.
 */
#include "conversions.h"

#include <stdint.h>
#include <time.h>

#include "winkit/variant_id.h"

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

}  // namespace

HRESULT BstrFromUtf8(const qvStringContainer& text, BSTR* out) {
  *out = nullptr;
  // The destructor frees the wide text on each return path below, so the early returns need no
  // cleanup.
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
  // SysStringLen takes the stored length, so characters after an embedded null are kept. A null
  // BSTR is replaced by an empty text of length 0.
  HRESULT hr = KEL_WStringAlloc(&wide, text ? text : L"", text ? SysStringLen(text) : 0,
                                KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  if (FAILED(hr)) return hr;
  hr = KEL_WStringToString(&wide, KEL_ENCODING_UTF8, out->Ptr());
  KEL_WStringFree(&wide);
  // After a failed conversion the caller finds an empty text, not a partial one.
  if (FAILED(hr)) KEL_StringSetData(out->Ptr(), nullptr, 0);
  return hr;
}

HRESULT IdToBstr(int64 id, BSTR* out) {
  // The longest result, -9223372036854775808, takes 20 characters, so 24 are enough.
  wchar_t digits[24];
  wchar_t* at = digits + 24;
  // Negating as unsigned avoids signed overflow for the lowest ID, whose magnitude
  // 9223372036854775808 has no signed 64-bit form.
  uint64 rest = id < 0 ? 0 - uint64(id) : uint64(id);
  // Digits are written backwards from the buffer's end: -120 stores 0, 2, 1, then the sign.
  // Testing after the body makes ID 0 give "0".
  do {
    *--at = wchar_t(L'0' + rest % 10);
    rest /= 10;
  } while (rest);
  if (id < 0) *--at = L'-';
  *out = SysAllocStringLen(at, UINT(digits + 24 - at));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT IdToVariant(int64 id, VARIANT* out) {
  // Overwrites the VARIANT without freeing what it held; if the text cannot be made, it stays
  // VT_EMPTY.
  VariantInit(out);
  BSTR text;
  HRESULT hr = IdToBstr(id, &text);
  if (FAILED(hr)) return hr;
  V_VT(out) = VT_BSTR;
  V_BSTR(out) = text;
  return S_OK;
}

HRESULT VariantToId(const VARIANT& value, int64* id) {
  int64_t parsed = -1;
  const HRESULT hr = winkit::VariantToId(value, &parsed);
  *id = parsed;
  return FAILED(hr) ? E_INVALIDARG : S_OK;
}

DATE MicrosecondsToDate(int64 microseconds) {
  __time64_t seconds = microseconds / 1000000;
  struct tm local;
  if (seconds < 0 || _localtime64_s(&local, &seconds) != 0) return 0.0;
  // SYSTEMTIME wants the full year and months from 1, while tm counts years from 1900 and months
  // from 0: 124 and 0 mean January 2024.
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
  // Written only once the array exists; on failure the caller's VARIANT is left untouched.
  V_VT(out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(out) = array;
  return S_OK;
}

}  // namespace ui
