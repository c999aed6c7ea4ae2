// The base of every object the page's script sees (window, document, nodes,
// lists, styles, events): IDispatchEx over a table of named members, plus
// the properties script adds itself (expandos). Objects live on the page's
// thread; the reference count is plain. Every method is a boundary: a C++
// exception becomes a result code (a ScriptError becomes a script
// exception with its text), never an unwind into the engine.
#pragma once

#include <windows.h>
#include <dispex.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace html {

// Thrown inside a member: the script sees an exception with this text.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const char* text, HRESULT code = E_INVALIDARG) : std::runtime_error(text), m_code(code) {}
  HRESULT Code() const { return m_code; }

 private:
  HRESULT m_code;
};

// The arguments of a call, in the caller's order (named arguments such as
// the value of a property put and "this" are kept apart).
class CallArgs {
 public:
  explicit CallArgs(DISPPARAMS* params);

  UINT Count() const { return m_count; }
  // Argument `index`, with a by-reference VARIANT followed; null when missing.
  const VARIANT* At(UINT index) const;
  bool IsMissing(UINT index) const;
  std::wstring String(UINT index) const;
  double Number(UINT index) const;
  long Int(UINT index) const;
  bool Bool(UINT index) const;
  // A VT_DISPATCH argument (not AddRef'd), else null.
  IDispatch* Object(UINT index) const;
  // The value of a property put (the named DISPID_PROPERTYPUT argument, or
  // the only one).
  const VARIANT* PutValue() const;
  std::wstring PutString() const;
  double PutNumber() const;
  long PutInt() const;
  DISPPARAMS* Raw() const { return m_params; }

 private:
  DISPPARAMS* m_params;
  UINT m_count = 0;     // positional arguments
  int m_putIndex = -1;  // index in rgvarg of the put value
};

enum class CallKind { kGet, kPut, kMethod };

struct MemberInfo {
  const wchar_t* name;
  DISPID id;
  bool method;
};

class ScriptObject : public IDispatchEx {
 public:
  ScriptObject(const ScriptObject&) = delete;
  ScriptObject& operator=(const ScriptObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override;

  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override;
  STDMETHODIMP DeleteMemberByName(BSTR name, DWORD flags) override;
  STDMETHODIMP DeleteMemberByDispID(DISPID id) override;
  STDMETHODIMP GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) override;
  STDMETHODIMP GetMemberName(DISPID id, BSTR* name) override;
  STDMETHODIMP GetNextDispID(DWORD flags, DISPID id, DISPID* next) override;
  STDMETHODIMP GetNameSpaceParent(IUnknown** parent) override;

  // Drops what script handed the object (expandos, handlers), so cycles
  // through the engine's objects end when the page closes.
  virtual void ReleaseScriptReferences();

  // The member `id` of this object, called from C++ (the same path as script).
  HRESULT CallMember(DISPID id, CallKind kind, DISPPARAMS* params, VARIANT* result);

 protected:
  ScriptObject() = default;
  virtual ~ScriptObject();

  // The named members, ending with {nullptr, 0, false}. Names are
  // case-sensitive, as in script.
  virtual const MemberInfo* Members() const = 0;
  // Names the table does not hold (list indexes); DISP_E_UNKNOWNNAME when none.
  virtual HRESULT FindOtherName(const std::wstring& name, DISPID* id) const { return DISP_E_UNKNOWNNAME; }
  // Runs member `id`; DISP_E_MEMBERNOTFOUND for an id it does not serve.
  // Writes to read-only properties are ignored, as browsers do.
  virtual HRESULT Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) = 0;
  // A private interface of the object (identifies our own objects), or null.
  virtual void* QueryPrivate(REFIID iid) { return nullptr; }

 private:
  static constexpr DISPID kExpandoBase = 0x40000000;

  HRESULT Lookup(const std::wstring& name, bool create, DISPID* id);
  HRESULT Dispatch(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);
  const MemberInfo* FindMember(DISPID id) const;

  ULONG m_refCount = 0;
  struct Expando {
    std::wstring name;
    VARIANT value;
  };
  std::vector<Expando> m_expandos;
};

// A member function read as a value (`if (el.addEventListener)`, `var f =
// el.focus`): calling it calls the member on its object.
class BoundMethod final : public ScriptObject {
 public:
  static IDispatch* Create(ScriptObject* owner, DISPID id);

 protected:
  const MemberInfo* Members() const override;
  HRESULT Call(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) override;

 private:
  BoundMethod(ScriptObject* owner, DISPID id);
  ~BoundMethod() override;
  ScriptObject* m_owner;
  DISPID m_id;
};

// Calls a script function object with `this` and arguments in the script's
// order; the result is optional.
HRESULT CallFunction(IDispatch* function, IDispatch* self, const VARIANT* args, UINT count, VARIANT* result);

}  // namespace html
