// Conversions shared by the dispatch objects of ui.dll: framework texts
// (UTF-8) to and from BSTR, 64-bit IDs to and from their decimal text,
// microsecond times to Automation dates, booleans, and the arrays handed
// to scripts.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "kelcore.h"

namespace ui {

// A framework text owned by its holder: made empty, freed when it goes.
class Utf8String {
 public:
  Utf8String() { KEL_StringAlloc(&m_container, nullptr, 0, 0); }
  ~Utf8String() { KEL_StringFree(&m_container); }
  Utf8String(const Utf8String&) = delete;
  Utf8String& operator=(const Utf8String&) = delete;

  qvStringContainer* Ptr() { return &m_container; }
  const qvStringContainer& Get() const { return m_container; }

 private:
  qvStringContainer m_container;
};

// A new BSTR of the text; an empty text gives a null BSTR (and S_OK).
HRESULT BstrFromUtf8(const qvStringContainer& text, BSTR* out);
// `*out` becomes the UTF-8 form of `text` (null counts as empty).
HRESULT Utf8FromBstr(BSTR text, Utf8String* out);

// The decimal text of an ID, as a BSTR or a VT_BSTR VARIANT.
HRESULT IdToBstr(int64 id, BSTR* out);
HRESULT IdToVariant(int64 id, VARIANT* out);
// An ID from a script's or a page's value by winkit::VariantToId's rule
// (whole numbers only), preset to -1. Scripts see every refusal as
// E_INVALIDARG, with the ID left at -1: "abc", "", " 7", "12x", 1.5, a value
// past the 64-bit range, booleans, dates, empty and objects.
HRESULT VariantToId(const VARIANT& value, int64* id);

// Microseconds since 1970-01-01 00:00 UTC as a local Automation date; 0.0
// for a time the local-time conversion refuses (before 1970).
DATE MicrosecondsToDate(int64 microseconds);

inline VARIANT_BOOL ToVariantBool(int32 value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
inline int32 FromVariantBool(VARIANT_BOOL value) { return value ? 1 : 0; }

// A new SAFEARRAY of `count` VARIANTs (lower bound 0); E_OUTOFMEMORY when
// the count is too large for one array or the memory cannot be had.
HRESULT CreateVariantArray(uint64 count, SAFEARRAY** out);
// `*out` (cleared by the caller) becomes an array of 0 VARIANTs.
HRESULT EmptyVariantArray(VARIANT* out);

}  // namespace ui
