/*
 * Presents C++ objects to script through IDispatchEx. Lookup turns a name into an ID, and Dispatch
 * acts on it for Invoke, InvokeEx and CallMember alike. Table members count up from kFirstMember
 * and properties added by script from kExpandoBase; other IDs go through FindOtherName and
 * CallOther. CallArgs reads COM's reversed arguments in script order, and CallFunction reverses
 * them again to call a function object. An expando's ID is its position in the list, so deleting
 * one empties the slot but never removes it.
 */
#include "html/script_object.h"

#include <math.h>

#include <new>

#include <winkit/com_boundary.h>

#include "html/script_guids.h"
#include "html/text.h"

namespace html {

namespace {

// Unwraps variants that merely point to another variant, however deep. The result can be null.
const VARIANT* Follow(const VARIANT* value) {
  while (value && value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
  return value;
}

std::wstring Widen(const char* text) {
  std::wstring out;
  // Going through unsigned char keeps bytes from 128 up from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (; *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return out;
}

}  // namespace

CallArgs::CallArgs(DISPPARAMS* params) : m_params(params) {
  if (!params) return;
  // Named arguments occupy the front of rgvarg, in step with rgdispidNamedArgs, so an index into
  // one array fits the other. A property write marks its value this way. With three arguments and
  // one of them named, two are left to count as positional.
  UINT named = params->cNamedArgs;
  for (UINT i = 0; i < named && params->rgdispidNamedArgs; ++i) {
    if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) m_putIndex = static_cast<int>(i);
  }
  // The comparison keeps the unsigned subtraction from wrapping round when there are no positional
  // arguments.
  m_count = params->cArgs > named ? params->cArgs - named : 0;
}

const VARIANT* CallArgs::At(UINT index) const {
  if (index >= m_count || !m_params->rgvarg) return nullptr;
  // Positional arguments are stored last to first. With three arguments and one of them named,
  // index 0 reads rgvarg[2], index 1 reads rgvarg[1], and rgvarg[0] is the named one.
  return Follow(&m_params->rgvarg[m_params->cArgs - 1 - index]);
}

bool CallArgs::IsMissing(UINT index) const {
  const VARIANT* value = At(index);
  // An omitted argument, undefined and an explicitly skipped optional parameter all count as
  // missing. A script null (VT_NULL) does not.
  return !value || value->vt == VT_EMPTY || (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND);
}

std::wstring CallArgs::String(UINT index) const { return VariantText(At(index)); }

namespace {

// Follows script's number conversion: undefined gives NaN, while null and a blank string give 0.
double NumberOf(const VARIANT* value) {
  if (!value) return NAN;
  switch (value->vt) {
    case VT_I4:
      return value->lVal;
    case VT_R8:
      return value->dblVal;
    case VT_BOOL:
      return value->boolVal ? 1 : 0;
    case VT_NULL:
      return 0;
    case VT_EMPTY:
      return NAN;
    case VT_BSTR: {
      std::wstring text = Trim(VariantText(value));
      if (text.empty()) return 0;
      size_t used = 0;
      double number = ParseNumber(text, &used);
      // The whole trimmed text has to be a number: "12px" leaves characters unused and gives NaN.
      return used == text.size() ? number : NAN;
    }
    default: {
      VARIANT number;
      VariantInit(&number);
      double out = NAN;
      // A fixed locale keeps the user's regional settings from changing the result.
      if (SUCCEEDED(VariantChangeTypeEx(&number, const_cast<VARIANT*>(value), 0x409, 0, VT_R8))) out = number.dblVal;
      VariantClear(&number);
      return out;
    }
  }
}

// The limits are tested before the cast, because converting a double outside the range of long is
// undefined. 3000000000 becomes 2147483647, -1.9 becomes -1, and NaN or an infinity becomes 0.
long IntOf(double number) {
  if (isnan(number) || isinf(number)) return 0;
  if (number > 2147483647.0) return 2147483647;
  // Written as a subtraction because the literal 2147483648 does not fit a long.
  if (number < -2147483648.0) return -2147483647 - 1;
  return static_cast<long>(number);
}

}  // namespace

double CallArgs::Number(UINT index) const { return NumberOf(At(index)); }

long CallArgs::Int(UINT index) const { return IntOf(Number(index)); }

bool CallArgs::Bool(UINT index) const {
  const VARIANT* value = At(index);
  if (!value) return false;
  switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL:
      return false;
    case VT_BOOL:
      return value->boolVal != VARIANT_FALSE;
    case VT_BSTR:
      // A string is true when it is not empty, whatever it says, so "false" and "0" are both true,
      // as in script.
      return value->bstrVal && SysStringLen(value->bstrVal) > 0;
    case VT_DISPATCH:
      return value->pdispVal != nullptr;
    default: {
      double number = Number(index);
      return !isnan(number) && number != 0;
    }
  }
}

IDispatch* CallArgs::Object(UINT index) const {
  const VARIANT* value = At(index);
  // The pointer is borrowed from the arguments without a new reference, so a caller that keeps it
  // beyond the call must hold it itself.
  return value && value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
}

// Prefers the value named DISPID_PROPERTYPUT and falls back to the first positional argument for
// callers that do not name it.
const VARIANT* CallArgs::PutValue() const {
  if (!m_params || !m_params->rgvarg) return nullptr;
  if (m_putIndex >= 0) return Follow(&m_params->rgvarg[m_putIndex]);
  return At(0);
}

std::wstring CallArgs::PutString() const { return VariantText(PutValue()); }

double CallArgs::PutNumber() const { return NumberOf(PutValue()); }

long CallArgs::PutInt() const { return IntOf(PutNumber()); }

ScriptObject::~ScriptObject() {
  for (Expando& expando : m_expandos) VariantClear(&expando.value);
}

STDMETHODIMP ScriptObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidDispatchEx)) {
    *out = static_cast<IDispatchEx*>(this);
  } else {
    *out = QueryPrivate(iid);
  }
  if (!*out) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) ScriptObject::Release() {
  ULONG count = --m_refCount;
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP ScriptObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP ScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return DISP_E_BADINDEX;
}

STDMETHODIMP ScriptObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  try {
    // Only the first name can be a member; the ones after it would be parameter names and fail.
    // One failure makes the whole call fail, though ids[0] may still be valid.
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      // Named parameters are not part of the subset.
      HRESULT one = i == 0 && names[0] ? Lookup(names[0], false, &ids[0]) : DISP_E_UNKNOWNNAME;
      if (FAILED(one)) hr = one;
    }
    return hr;
  } catch (...) {
    return winkit::ResultOfCurrentException();
  }
}

STDMETHODIMP ScriptObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* exception, UINT*) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return Dispatch(id, flags, params, result, exception);
}

STDMETHODIMP ScriptObject::GetDispID(BSTR name, DWORD flags, DISPID* id) {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  if (!name) return DISP_E_UNKNOWNNAME;
  try {
    // With fdexNameEnsure an unknown name is created as an empty property. Taking the length from
    // the BSTR keeps embedded zero characters in the name.
    return Lookup(std::wstring(name, SysStringLen(name)), (flags & fdexNameEnsure) != 0, id);
  } catch (...) {
    return winkit::ResultOfCurrentException();
  }
}

STDMETHODIMP ScriptObject::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO* exception, IServiceProvider*) {
  return Dispatch(id, flags, params, result, exception);
}

STDMETHODIMP ScriptObject::DeleteMemberByName(BSTR name, DWORD) {
  if (!name) return S_FALSE;
  for (Expando& expando : m_expandos) {
    if (expando.name == name) {
      // The entry stays in the list with an empty value, because erasing it would shift the IDs of
      // all later properties that the engine may have stored.
      VariantClear(&expando.value);
      return S_OK;
    }
  }
  return S_FALSE;
}

STDMETHODIMP ScriptObject::DeleteMemberByDispID(DISPID id) {
  if (id < kExpandoBase || static_cast<size_t>(id - kExpandoBase) >= m_expandos.size()) return S_FALSE;
  VariantClear(&m_expandos[static_cast<size_t>(id - kExpandoBase)].value);
  return S_OK;
}

STDMETHODIMP ScriptObject::GetMemberProperties(DISPID, DWORD, DWORD* properties) {
  if (properties) *properties = 0;
  return E_NOTIMPL;
}

STDMETHODIMP ScriptObject::GetMemberName(DISPID id, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (const Member* member = FindMember(id)) {
    *name = SysAllocString(member->name.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  if (id >= kExpandoBase && static_cast<size_t>(id - kExpandoBase) < m_expandos.size()) {
    *name = SysAllocString(m_expandos[static_cast<size_t>(id - kExpandoBase)].name.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  return DISP_E_UNKNOWNNAME;
}

// Enumeration (for ... in) covers the properties script added.
STDMETHODIMP ScriptObject::GetNextDispID(DWORD, DISPID id, DISPID* next) {
  if (!next) return E_POINTER;
  // The search goes on after the given ID, and an ID below kExpandoBase starts it at the first
  // property.
  size_t start = id >= kExpandoBase ? static_cast<size_t>(id - kExpandoBase) + 1 : 0;
  for (size_t i = start; i < m_expandos.size(); ++i) {
    // Deleted slots are empty and are passed over here. A property that holds undefined looks the
    // same and is passed over as well.
    if (m_expandos[i].value.vt != VT_EMPTY) {
      *next = kExpandoBase + static_cast<DISPID>(i);
      return S_OK;
    }
  }
  *next = DISPID_UNKNOWN;
  return S_FALSE;
}

STDMETHODIMP ScriptObject::GetNameSpaceParent(IUnknown** parent) {
  if (parent) *parent = nullptr;
  return E_NOTIMPL;
}

void ScriptObject::ReleaseScriptReferences() {
  // A script function stored on the object may hold the object in turn; emptying the values breaks
  // such a cycle. The slots stay, so IDs remain valid.
  for (Expando& expando : m_expandos) VariantClear(&expando.value);
}

// The entry for native callers, through the same Dispatch that script uses. As no EXCEPINFO is
// passed, a ScriptError comes back as its own code rather than DISP_E_EXCEPTION.
HRESULT ScriptObject::CallMember(DISPID id, CallKind kind, DISPPARAMS* params, VARIANT* result) {
  WORD flags = kind == CallKind::kGet ? DISPATCH_PROPERTYGET
               : kind == CallKind::kPut ? DISPATCH_PROPERTYPUT
                                        : DISPATCH_METHOD;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return Dispatch(id, flags, params ? params : &none, result, nullptr);
}

// Searches table members first, then FindOtherName, then the expandos, so a property added by
// script cannot hide a built-in one. With create set, an unknown name is appended: the third
// expando gets kExpandoBase + 2.
HRESULT ScriptObject::Lookup(const std::wstring& name, bool create, DISPID* id) {
  const MemberTable& members = Members();
  for (size_t i = 0; i < members.size(); ++i) {
    if (name == members[i].name) {
      *id = kFirstMember + static_cast<DISPID>(i);
      return S_OK;
    }
  }
  if (SUCCEEDED(FindOtherName(name, id))) return S_OK;
  for (size_t i = 0; i < m_expandos.size(); ++i) {
    if (m_expandos[i].name == name) {
      *id = kExpandoBase + static_cast<DISPID>(i);
      return S_OK;
    }
  }
  if (!create) return DISP_E_UNKNOWNNAME;
  Expando expando;
  expando.name = name;
  VariantInit(&expando.value);
  m_expandos.push_back(expando);
  *id = kExpandoBase + static_cast<DISPID>(m_expandos.size() - 1);
  return S_OK;
}

const Member* ScriptObject::FindMember(DISPID id) const {
  const MemberTable& members = Members();
  if (id < kFirstMember || static_cast<size_t>(id - kFirstMember) >= members.size()) return nullptr;
  return &members[static_cast<size_t>(id - kFirstMember)];
}

HRESULT ScriptObject::Run(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  const Member* member = FindMember(id);
  if (!member) return CallOther(id, kind, args, result);
  if (member->method) {
    // A write to a method calls it, without a result, as it always has.
    member->method(*this, args, kind == CallKind::kPut ? nullptr : result);
  } else if (kind == CallKind::kPut) {
    // Writing to a member without a setter is ignored and still reports success.
    if (member->set) member->set(*this, args);
  } else {
    member->get(*this, result);
  }
  return S_OK;
}

// Decides what a call means from the kind of ID and the flags. Expandos are handled here directly,
// everything else goes through Run, and exceptions end here as result codes.
HRESULT ScriptObject::Dispatch(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) {
  if (result) VariantInit(result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  // Hold the object: a member may drop the last other reference to it.
  winkit::ComPtr<ScriptObject> hold = Hold(this);
  HRESULT hr;
  try {
    CallArgs args(params);
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (id >= kExpandoBase && static_cast<size_t>(id - kExpandoBase) < m_expandos.size()) {
      VARIANT& value = m_expandos[static_cast<size_t>(id - kExpandoBase)].value;
      if (put) {
        const VARIANT* given = args.PutValue();
        hr = given ? VariantCopy(&value, const_cast<VARIANT*>(given)) : DISP_E_PARAMNOTFOUND;
      } else if (flags & DISPATCH_PROPERTYGET) {
        hr = result ? VariantCopy(result, &value) : S_OK;
      } else if (value.vt == VT_DISPATCH && value.pdispVal) {
        // The called function may overwrite this property, or add others and so move the list that
        // value refers to. The extra reference keeps the function alive until it returns.
        winkit::ComPtr<IDispatch> function = Hold(value.pdispVal);
        std::vector<VARIANT> list;
        // These are plain copies without references of their own. The caller's arguments stay
        // alive during the call, so the copies must not be cleared.
        for (UINT i = 0; i < args.Count(); ++i) list.push_back(*args.At(i));
        hr = CallFunction(function.Get(), this, list.empty() ? nullptr : list.data(), static_cast<UINT>(list.size()),
                          result);
      } else {
        hr = DISP_E_MEMBERNOTFOUND;
      }
    } else {
      const Member* member = FindMember(id);
      if (put) {
        hr = Run(id, CallKind::kPut, args, nullptr);
      } else if (member && member->method) {
        // Engines may set the method and property-get flags together, and a call then wins over a
        // read.
        if (flags & DISPATCH_METHOD) {
          hr = Run(id, CallKind::kMethod, args, result);
        } else {
          // Reading a method without calling it yields an object that remembers its owner, so
          // script can store the method and call it later.
          auto bound = winkit::ComPtr<IDispatch>::Adopt(BoundMethod::Create(this, id));
          SetObject(result, bound.Get());
          hr = S_OK;
        }
      } else if (!member && id == DISPID_VALUE && (flags & DISPATCH_METHOD)) {
        hr = Run(id, CallKind::kMethod, args, result);
      } else if (flags & DISPATCH_PROPERTYGET) {
        hr = Run(id, CallKind::kGet, args, result);
      } else {
        // A property called as a function: call the function it holds.
        VARIANT value;
        VariantInit(&value);
        // The getter runs without arguments; the caller's arguments go to the function it returns,
        // with this object as "this".
        CallArgs noArgs(nullptr);
        hr = Run(id, CallKind::kGet, noArgs, &value);
        if (SUCCEEDED(hr)) {
          if (value.vt == VT_DISPATCH && value.pdispVal) {
            std::vector<VARIANT> list;
            for (UINT i = 0; i < args.Count(); ++i) list.push_back(*args.At(i));
            hr = CallFunction(value.pdispVal, this, list.empty() ? nullptr : list.data(),
                              static_cast<UINT>(list.size()), result);
          } else {
            hr = DISP_E_MEMBERNOTFOUND;
          }
        }
        // Cleared only after the call, since this value may hold the last reference to the
        // function.
        VariantClear(&value);
      }
    }
  } catch (const ScriptError& error) {
    if (result) VariantClear(result);
    if (exception) {
      ZeroMemory(exception, sizeof(*exception));
      exception->bstrSource = SysAllocString(L"page");
      exception->bstrDescription = SysAllocString(Widen(error.what()).c_str());
      exception->scode = error.Code();
      hr = DISP_E_EXCEPTION;
    } else {
      hr = error.Code();
    }
  } catch (...) {
    if (result) VariantClear(result);
    hr = winkit::ResultOfCurrentException();
  }
  return hr;
}

// Since IDs are positions, the order of the parts fixes the IDs, and when two parts share a name
// Lookup finds the earlier one.
MemberTable JoinMembers(std::initializer_list<const MemberTable*> parts) {
  MemberTable out;
  for (const MemberTable* part : parts) out.insert(out.end(), part->begin(), part->end());
  return out;
}

IDispatch* BoundMethod::Create(ScriptObject* owner, DISPID id) {
  BoundMethod* method = new BoundMethod(owner, id);
  // This reference belongs to the caller, which either adopts or releases it.
  method->AddRef();
  return method;
}

BoundMethod::BoundMethod(ScriptObject* owner, DISPID id) : m_owner(Hold(owner)), m_id(id) {}

const MemberTable& BoundMethod::Members() const {
  // With an empty table every ID that is not an expando ends up in CallOther.
  static const MemberTable none;
  return none;
}

HRESULT BoundMethod::CallOther(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) {
  // Only a direct call of the object is accepted. The unchanged argument block goes on to the
  // owner's member, and m_owner keeps that owner alive as long as the method object exists.
  if (id != DISPID_VALUE || kind != CallKind::kMethod) return DISP_E_MEMBERNOTFOUND;
  return m_owner->CallMember(m_id, CallKind::kMethod, args.Raw(), result);
}

// Calls a function object with arguments given in script order. The arguments and self are
// borrowed for the call, and a result that is passed in is overwritten without being cleared
// first.
HRESULT CallFunction(IDispatch* function, IDispatch* self, const VARIANT* args, UINT count, VARIANT* result) {
  if (!function) return E_POINTER;
  std::vector<VARIANT> reversed(count + 1);
  // COM expects the last argument first, so a, b is stored as b, a.
  for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
  if (result) VariantInit(result);
  winkit::ComPtr<IDispatchEx> ex;
  HRESULT hr;
  if (self && SUCCEEDED(function->QueryInterface(kIidDispatchEx, reinterpret_cast<void**>(ex.Receive())))) {
    // "this" goes first as the one named argument.
    std::vector<VARIANT> withThis(count + 1);
    withThis[0].vt = VT_DISPATCH;
    withThis[0].pdispVal = self;
    // For arguments a and b the array becomes self, b, a, with three arguments of which one is
    // named.
    for (UINT i = 0; i < count; ++i) withThis[i + 1] = reversed[i];
    DISPID named = DISPID_THIS;
    DISPPARAMS params = {withThis.data(), &named, count + 1, 1};
    EXCEPINFO exception = {};
    hr = ex->InvokeEx(DISPID_VALUE, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, &exception, nullptr);
    // Error texts are dropped here; the caller learns of a failure only through the result code.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  } else {
    // Without self or IDispatchEx the function is called through plain IDispatch, which has no way
    // to pass "this".
    DISPPARAMS params = {count ? reversed.data() : nullptr, nullptr, count, 0};
    EXCEPINFO exception = {};
    hr = function->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                          &exception, nullptr);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  return hr;
}

}  // namespace html
