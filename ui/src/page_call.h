// Calls of page functions by name ("func_load", ...): GetIDsOfNames on the
// page's script object, then Invoke with DISPATCH_METHOD and locale 0x400.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace ui {

// `args` in the function's order; `result` may be null. A name the page
// does not define returns the lookup's failure; a script error returns the
// engine's failure (and is reported to the page's site and logged).
HRESULT CallPageFunction(IDispatch* script, const wchar_t* name, const VARIANT* args, UINT count, VARIANT* result);

}  // namespace ui
