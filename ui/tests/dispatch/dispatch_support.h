// Helpers of the dispatch object tests: the framework started once with
// kelaux registered (paths, versions), ui.dll's objects made through its
// exports, late-bound calls as a page makes them, a bounded message pump
// and an event sink that records what it is told.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_repository.h"
#include "pump.h"
#include "ui/exports.h"
#include "winkit/bstr.h"

// A VARIANT cleared when the holder goes.
class Variant {
 public:
  Variant() { VariantInit(&m_value); }
  explicit Variant(const wchar_t* text) : Variant() {
    V_VT(&m_value) = VT_BSTR;
    V_BSTR(&m_value) = SysAllocString(text);
  }
  explicit Variant(LONG number) : Variant() {
    V_VT(&m_value) = VT_I4;
    V_I4(&m_value) = number;
  }
  ~Variant() { VariantClear(&m_value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* Ptr() { return &m_value; }
  VARIANT& Get() { return m_value; }
  VARTYPE Type() const { return V_VT(&m_value); }
  IDispatch* Dispatch() const { return V_VT(&m_value) == VT_DISPATCH ? V_DISPATCH(&m_value) : nullptr; }

 private:
  VARIANT m_value;
};

// Registers a component module of the program folder with the framework.
qvresult RegisterModule(const char* fileName);

// New objects of ui.dll through its exports.
kelcore::InterfacePtr<IRepositoryDispatch> NewRepositoryDispatch();
kelcore::InterfacePtr<ICategoryDispatch> NewCategoryDispatch(repos::ICategory* attached = nullptr);
kelcore::InterfacePtr<IAlbumDispatch> NewAlbumDispatch(repos::IAlbum* attached = nullptr);
kelcore::InterfacePtr<IPictureDispatch> NewPictureDispatch(repos::IPicture* attached = nullptr);
template <class I>
kelcore::InterfacePtr<I> Query(IUnknown* object, REFIID iid) {
  kelcore::InterfacePtr<I> result;
  if (object) object->QueryInterface(iid, reinterpret_cast<void**>(result.Receive()));
  return result;
}

// Late binding as a script does it: the DISPID by name, then Invoke.
DISPID IdOf(IDispatch* object, const wchar_t* name);
HRESULT GetByName(IDispatch* object, const wchar_t* name, VARIANT* result, VARIANT* argument = nullptr);
HRESULT PutByName(IDispatch* object, const wchar_t* name, VARIANT* value);
HRESULT CallByName(IDispatch* object, const wchar_t* name, VARIANT* result);
// Property `name` of `object` as text ("" for VT_EMPTY, VT_NULL or a failure).
std::wstring TextByName(IDispatch* object, const wchar_t* name);
// A boolean property of `object`; false when it is not one.
bool BoolByName(IDispatch* object, const wchar_t* name);
// The elements of an array a script received.
std::vector<IDispatch*> Elements(const VARIANT& array, std::vector<VARTYPE>* types = nullptr);

// The hidden window of the RepositoryDispatch made last on this thread.
HWND FindRepositoryWindow();

// Records every RepositoryChange: the thread it came on, how it was called
// and what the delta said (its category delta IDs, read during the call).
class ChangeSink final : public IDispatch {
 public:
  struct Call {
    DWORD thread;
    DISPID id;
    WORD flags;
    UINT arguments;
    bool resultAsked;
    std::wstring categoryIds;  // "1,2"
  };
  std::vector<Call> calls;
  kelcore::InterfacePtr<IDispatch> lastDelta;  // the argument of the last call, kept
  std::function<void()> onChange;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // lives on the test's stack
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override;
  ULONG Refs() const { return m_refs; }

 private:
  ULONG m_refs = 0;
};

// Advises `sink` on the object's RepositoryChange point; the cookie.
DWORD Advise(IRepositoryDispatch* repository, IUnknown* sink);
