/*
 * Calls a script function by name through late binding: the name becomes a DISPID, the arguments
 * are turned round, and Invoke runs the function. Script exceptions go to the debugger output and
 * their strings are freed here.
 */
#include "page_call.h"

#include <vector>

namespace ui {

HRESULT CallPageFunction(IDispatch* script, const wchar_t* name, const VARIANT* args, UINT count, VARIANT* result) {
  if (!script || !name) return E_POINTER;
  if (result) VariantInit(result);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names = const_cast<LPOLESTR>(name);
  HRESULT hr = script->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // The spare element keeps the vector from being empty when count is 0.
  std::vector<VARIANT> reversed(count + 1);
  // DISPPARAMS takes arguments last to first, so (a, b, c) is stored as c, b, a. These are plain
  // bitwise copies that are not cleared here; strings and objects inside them stay the caller's.
  for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
  DISPPARAMS params = {count ? reversed.data() : nullptr, nullptr, count, 0};
  EXCEPINFO exception = {};
  UINT badArgument = 0;
  hr = script->Invoke(id, IID_NULL, 0x400, DISPATCH_METHOD, &params, result, &exception, &badArgument);
  if (hr == DISP_E_EXCEPTION) {
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    // The %.40s limit keeps the text within 128 characters: 18 + 40 + 11 + 8 + 3 = 80 at the
    // longest, plus the terminator.
    wchar_t text[128];
    wsprintfW(text, L"ui: page function %.40s failed (0x%08lX): ", name, static_cast<unsigned long>(exception.scode));
    OutputDebugStringW(text);
    OutputDebugStringW(exception.bstrDescription ? exception.bstrDescription : L"");
    OutputDebugStringW(L"\n");
  }
  // Runs on success too: the structure began zeroed, and SysFreeString accepts null.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

}  // namespace ui
