// A 64-bit id from a VARIANT, as pages and events hand ids over.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <stdint.h>

namespace tovemo {

// Integers of every width, a BSTR of an optional sign and decimal digits
// only (the whole text), and other types through VariantChangeType; `id`
// starts as -1 and stays -1 unless the value converts exactly. An empty,
// null or missing argument, a fraction, a text that is not a number and a
// value beyond 64 bits are failures (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW).
HRESULT VariantToInt64(const VARIANT& value, int64_t& id);

// The parsing rule of a BSTR id.
HRESULT ParseInt64(const wchar_t* text, int64_t& id);

}  // namespace tovemo
