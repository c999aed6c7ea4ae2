// A 64-bit id from a VARIANT, as pages, scripts and events hand ids over:
// whole numbers only. Integers of every width; a double, currency or
// decimal without a fraction; a BSTR of an optional sign and decimal digits
// and nothing else (no white space, no embedded nul); a value by reference
// is read through. Anything else (booleans, dates, empty, null, objects, a
// missing argument) is refused.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <stdint.h>

namespace winkit {

// S_OK with `*id` set; DISP_E_TYPEMISMATCH for a value that is no whole
// number, DISP_E_OVERFLOW for one beyond 64 bits. `*id` is -1 unless the
// value converts.
HRESULT VariantToId(const VARIANT& value, int64_t* id);

}  // namespace winkit
