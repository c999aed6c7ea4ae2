// The base of every object the page's script sees (window, document, nodes,
// lists, styles, events): IDispatchEx over one table of named members per
// object kind, plus the properties script adds itself (expandos). Objects live on the page's
// thread; the reference count is plain. Every method is a boundary: a C++
// exception becomes a result code (a ScriptError becomes a script
// exception with its text), never an unwind into the engine.
#pragma once

#include <windows.h>
#include <dispex.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <winkit/com_ptr.h>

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

class ScriptObject;

// One member of an object kind as script sees it: a property (a getter, and
// a setter unless it is read-only) or a method. The member's DISPID is its
// place in the kind's table.
struct Member {
  std::wstring name;
  std::function<void(ScriptObject& self, VARIANT* result)> get;
  std::function<void(ScriptObject& self, CallArgs& args)> set;
  std::function<void(ScriptObject& self, CallArgs& args, VARIANT* result)> method;
};
using MemberTable = std::vector<Member>;

// A new reference to `object`, owned by the result.
template <class T>
winkit::ComPtr<T> Hold(T* object) {
  if (object) object->AddRef();
  return winkit::ComPtr<T>::Adopt(object);
}

// Table entries whose functions take the object as the kind T.
template <class T>
struct MembersOf {
  using Getter = std::function<void(T& self, VARIANT* result)>;
  using Setter = std::function<void(T& self, CallArgs& args)>;
  using Function = std::function<void(T& self, CallArgs& args, VARIANT* result)>;

  static Member Property(std::wstring name, Getter get, Setter set = nullptr) {
    Member member{std::move(name), [get](ScriptObject& self, VARIANT* result) { get(static_cast<T&>(self), result); },
                  nullptr, nullptr};
    if (set) member.set = [set](ScriptObject& self, CallArgs& args) { set(static_cast<T&>(self), args); };
    return member;
  }
  static Member Method(std::wstring name, Function method) {
    return {std::move(name), nullptr, nullptr, [method](ScriptObject& self, CallArgs& args, VARIANT* result) {
              method(static_cast<T&>(self), args, result);
            }};
  }
};

// The tables of a kind and of what it is built on, in one.
MemberTable JoinMembers(std::initializer_list<const MemberTable*> parts);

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

  // The object's members. Names are case-sensitive, as in script.
  virtual const MemberTable& Members() const = 0;
  // Names the table does not hold (list indexes); DISP_E_UNKNOWNNAME when none.
  virtual HRESULT FindOtherName(const std::wstring& name, DISPID* id) const { return DISP_E_UNKNOWNNAME; }
  // Runs an id outside the table (a list index, a function's own value);
  // DISP_E_MEMBERNOTFOUND for an id it does not serve.
  virtual HRESULT CallOther(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) { return DISP_E_MEMBERNOTFOUND; }
  // A private interface of the object (identifies our own objects), or null.
  virtual void* QueryPrivate(REFIID iid) { return nullptr; }

 private:
  static constexpr DISPID kFirstMember = 1;
  static constexpr DISPID kExpandoBase = 0x40000000;

  HRESULT Lookup(const std::wstring& name, bool create, DISPID* id);
  HRESULT Dispatch(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);
  const Member* FindMember(DISPID id) const;
  // Runs member `id`. Writes to read-only properties are ignored, as
  // browsers do.
  HRESULT Run(DISPID id, CallKind kind, CallArgs& args, VARIANT* result);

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
  const MemberTable& Members() const override;
  HRESULT CallOther(DISPID id, CallKind kind, CallArgs& args, VARIANT* result) override;

 private:
  BoundMethod(ScriptObject* owner, DISPID id);
  winkit::ComPtr<ScriptObject> m_owner;
  DISPID m_id;
};

// Calls a script function object with `this` and arguments in the script's
// order; the result is optional.
HRESULT CallFunction(IDispatch* function, IDispatch* self, const VARIANT* args, UINT count, VARIANT* result);

}  // namespace html
