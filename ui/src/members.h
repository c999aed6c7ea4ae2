// The common frame of the dispatch objects' members, for the usual shapes
// of an outside call: a null out pointer gives E_POINTER, the out value is
// cleared first, nothing attached gives S_FALSE and nothing else, and a
// failure of the outside call is returned unchanged with the out value
// still cleared.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "conversions.h"
#include "kel/interface_ptr.h"
#include "wrapping.h"

namespace ui {

template <class B, class... A>
using OutsideMethod = qvresult (__stdcall B::*)(A...);

// The outside object behind a member's holder: a plain pointer or an owned one.
template <class O>
O* Outside(O* object) {
  return object;
}
template <class O>
O* Outside(const kelcore::InterfacePtr<O>& object) {
  return object.Get();
}

// The frame's first steps; S_OK when the member goes on.
template <class V>
HRESULT BeginGet(V* out, V cleared, const void* attached) {
  if (!out) return E_POINTER;
  *out = cleared;
  return attached ? S_OK : S_FALSE;
}
template <class V, class O>
HRESULT BeginGet(V* out, V cleared, const kelcore::InterfacePtr<O>& attached) {
  return BeginGet<V>(out, cleared, attached.Get());
}

inline HRESULT Done(qvresult rv) { return KEL_FAILED(rv) ? HRESULT(rv) : S_OK; }

template <class O, class B>
HRESULT GetText(const O& holder, OutsideMethod<B, qvStringContainer*> get, BSTR* out) {
  auto* object = Outside(holder);
  HRESULT hr = BeginGet<BSTR>(out, nullptr, object);
  if (hr != S_OK) return hr;
  Utf8String text;
  qvresult rv = (object->*get)(text.Ptr());
  if (KEL_FAILED(rv)) return rv;
  return BstrFromUtf8(text.Get(), out);
}

template <class O, class B>
HRESULT SetText(const O& holder, OutsideMethod<B, const qvStringContainer*> set, BSTR value) {
  auto* object = Outside(holder);
  if (!object) return S_FALSE;
  Utf8String text;
  HRESULT hr = Utf8FromBstr(value, &text);
  if (FAILED(hr)) return hr;
  return Done((object->*set)(&text.Get()));
}

template <class O, class B>
HRESULT GetIdText(const O& holder, OutsideMethod<B, int64*> get, BSTR* out) {
  auto* object = Outside(holder);
  HRESULT hr = BeginGet<BSTR>(out, nullptr, object);
  if (hr != S_OK) return hr;
  int64 id = -1;
  qvresult rv = (object->*get)(&id);
  if (KEL_FAILED(rv)) return rv;
  return IdToBstr(id, out);
}

template <class O, class B>
HRESULT GetBool(const O& holder, OutsideMethod<B, int32*> get, VARIANT_BOOL* out) {
  auto* object = Outside(holder);
  HRESULT hr = BeginGet<VARIANT_BOOL>(out, VARIANT_FALSE, object);
  if (hr != S_OK) return hr;
  int32 value = 0;
  qvresult rv = (object->*get)(&value);
  if (KEL_FAILED(rv)) return rv;
  *out = ToVariantBool(value);
  return S_OK;
}

template <class O, class B>
HRESULT GetDate(const O& holder, OutsideMethod<B, int64*> get, DATE* out) {
  auto* object = Outside(holder);
  HRESULT hr = BeginGet<DATE>(out, 0.0, object);
  if (hr != S_OK) return hr;
  int64 time = 0;
  qvresult rv = (object->*get)(&time);
  if (KEL_FAILED(rv)) return rv;
  *out = MicrosecondsToDate(time);
  return S_OK;
}

// A number passed through as it is delivered.
template <class V, class T, class O, class B>
HRESULT GetNumber(const O& holder, OutsideMethod<B, T*> get, V* out) {
  auto* object = Outside(holder);
  HRESULT hr = BeginGet<V>(out, V(0), object);
  if (hr != S_OK) return hr;
  T value = 0;
  qvresult rv = (object->*get)(&value);
  if (KEL_FAILED(rv)) return rv;
  *out = V(value);
  return S_OK;
}

// An outside object that the member returns, as a pooled wrapper of class
// T (a null answer gives a wrapper with nothing attached).
template <class T, class X, class O, class B>
HRESULT GetWrapped(const O& holder, OutsideMethod<B, X**> get, IDispatch** out) {
  auto* object = Outside(holder);
  HRESULT hr = BeginGet<IDispatch*>(out, nullptr, object);
  if (hr != S_OK) return hr;
  kelcore::InterfacePtr<X> result;
  qvresult rv = (object->*get)(result.Receive());
  if (KEL_FAILED(rv)) return rv;
  return MakePooled<T>(result.Get(), out);
}

// A list member: the list wrapped as an array of class T.
template <class T, class X, class O, class B>
HRESULT GetList(const O& holder, OutsideMethod<B, uint32*, X***> get, VARIANT* out) {
  auto* object = Outside(holder);
  return GetWrappedArray<T, X>(object != nullptr, out,
                               [&](uint32* count, X*** array) { return (object->*get)(count, array); });
}

}  // namespace ui
