/*
 * Connects an event sink to a source object and disconnects it again. Both functions find the
 * source's connection point for the event interface, make one call on it and release it, so the
 * caller has to keep the cookie for the later disconnect.
 */
#include "winkit/event_sink.h"

namespace winkit {

namespace {

HRESULT FindPoint(IUnknown* source, REFIID events, IConnectionPoint** point) {
  *point = nullptr;
  if (!source) return E_POINTER;
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  if (!container) return E_NOINTERFACE;
  hr = container->FindConnectionPoint(events, point);
  container->Release();
  // A success without a point becomes a failure, so the callers may use the pointer after checking
  // just the HRESULT.
  if (SUCCEEDED(hr) && !*point) hr = E_NOINTERFACE;
  return hr;
}

}  // namespace

HRESULT AdviseSink(IUnknown* source, REFIID events, IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  IConnectionPoint* point;
  HRESULT hr = FindPoint(source, events, &point);
  if (FAILED(hr)) return hr;
  hr = point->Advise(sink, cookie);
  point->Release();
  return hr;
}

HRESULT UnadviseSink(IUnknown* source, REFIID events, DWORD cookie) {
  IConnectionPoint* point;
  HRESULT hr = FindPoint(source, events, &point);
  if (FAILED(hr)) return hr;
  hr = point->Unadvise(cookie);
  point->Release();
  return hr;
}

}  // namespace winkit
