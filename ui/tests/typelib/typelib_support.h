// Helpers of the type library tests: loading the library from ui.dll, scoped
// type and function descriptions, and short text forms of GUIDs and type
// descriptions for readable failures.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "ui/exports.h"
#include "winkit/bstr.h"
#include "winkit/com_ptr.h"

// The library as the program gets it: the TYPELIB resource of ui.dll.
inline HRESULT LoadUiTypeLib(ITypeLib** lib) { return UILoadTypeLib(lib); }

inline std::string Narrow(const wchar_t* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s < 0x80 ? *s : '?');
  return out;
}

inline std::wstring Wide(const char* s) { return std::wstring(s, s + strlen(s)); }

inline std::string GuidText(const GUID& g) {
  wchar_t buf[40];
  StringFromGUID2(g, buf, 40);
  return Narrow(buf);
}

inline std::string TypeName(ITypeInfo* info) {
  winkit::Bstr name;
  info->GetDocumentation(MEMBERID_NIL, name.Receive(), nullptr, nullptr, nullptr);
  return Narrow(name.Get());
}

class TypeAttr {
 public:
  explicit TypeAttr(ITypeInfo* info) : m_info(info) { m_hr = info->GetTypeAttr(&m_attr); }
  ~TypeAttr() { if (m_attr) m_info->ReleaseTypeAttr(m_attr); }
  TypeAttr(const TypeAttr&) = delete;
  TypeAttr& operator=(const TypeAttr&) = delete;
  HRESULT Result() const { return m_hr; }
  const TYPEATTR* operator->() const { return m_attr; }

 private:
  ITypeInfo* m_info;
  TYPEATTR* m_attr = nullptr;
  HRESULT m_hr;
};

class FuncDesc {
 public:
  FuncDesc(ITypeInfo* info, UINT index) : m_info(info) { m_hr = info->GetFuncDesc(index, &m_desc); }
  ~FuncDesc() { if (m_desc) m_info->ReleaseFuncDesc(m_desc); }
  FuncDesc(const FuncDesc&) = delete;
  FuncDesc& operator=(const FuncDesc&) = delete;
  HRESULT Result() const { return m_hr; }
  const FUNCDESC* operator->() const { return m_desc; }

 private:
  ITypeInfo* m_info;
  FUNCDESC* m_desc = nullptr;
  HRESULT m_hr;
};

inline std::string MemberName(ITypeInfo* info, MEMBERID id) {
  winkit::Bstr name;
  UINT got = 0;
  info->GetNames(id, name.Receive(), 1, &got);
  return Narrow(name.Get());
}

// "I4", "BSTR", "ptr(VARIANT)", a user-defined type by its name.
inline std::string Describe(ITypeInfo* owner, const TYPEDESC& t) {
  switch (t.vt) {
    case VT_PTR: return "ptr(" + Describe(owner, *t.lptdesc) + ")";
    case VT_USERDEFINED: {
      winkit::ComPtr<ITypeInfo> ref;
      if (FAILED(owner->GetRefTypeInfo(t.hreftype, ref.Receive()))) return "?";
      return TypeName(ref.Get());
    }
    case VT_VOID: return "void";
    case VT_HRESULT: return "HRESULT";
    case VT_I2: return "I2";
    case VT_I4: return "I4";
    case VT_I8: return "I8";
    case VT_UI2: return "UI2";
    case VT_UI4: return "UI4";
    case VT_INT: return "INT";
    case VT_UINT: return "UINT";
    case VT_BSTR: return "BSTR";
    case VT_BOOL: return "BOOL";
    case VT_DATE: return "DATE";
    case VT_VARIANT: return "VARIANT";
    case VT_DISPATCH: return "IDispatch";
    case VT_UNKNOWN: return "IUnknown";
    default: return "vt" + std::to_string(t.vt);
  }
}

// The dual interface's vtable view: the TKIND_INTERFACE partner of the
// dispatch description that the library lists.
inline HRESULT VtableView(ITypeInfo* dispatchView, ITypeInfo** out) {
  HREFTYPE ref;
  HRESULT hr = dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref);
  if (FAILED(hr)) return hr;
  return dispatchView->GetRefTypeInfo(ref, out);
}
