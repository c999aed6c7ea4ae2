#include "aggregated_view.h"

#include <winkit/aggregation.h>

#include "page_call.h"
#include "repository_view.h"

namespace ui {

HRESULT AggregatedView::QueryInner(void* object, REFIID iid, void** out) {
  IUnknown* inner = static_cast<AggregatedView*>(object)->m_inner.Get();
  if (!inner) return E_NOINTERFACE;
  return inner->QueryInterface(iid, out);
}

HRESULT AggregatedView::CreateInner(IUnknown* outer) {
  if (m_inner) return S_OK;
  return winkit::AggregatedObject<RepositoryView>::Create(outer, m_inner.Receive());
}

void AggregatedView::ReleaseInner() { m_inner.Reset(); }

winkit::ComPtr<IRepositoryView> AggregatedView::InnerView() const {
  winkit::ComPtr<IRepositoryView> view;
  if (m_inner && FAILED(m_inner->QueryInterface(IID_IRepositoryView, view.ReceiveVoid()))) view.Reset();
  return view;
}

winkit::ComPtr<IDispatch> AggregatedView::PageScript() const {
  winkit::ComPtr<IDispatch> script;
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (view && FAILED(view->get_Script(script.Receive()))) script.Reset();
  return script;
}

HRESULT AggregatedView::GetUrl(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return S_FALSE;
  HRESULT hr = view->get_URL(out);
  return hr;
}

HRESULT AggregatedView::PutUrl(BSTR value) {
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return S_FALSE;
  HRESULT hr = view->put_URL(value);
  return hr;
}

HRESULT AggregatedView::GetRepository(IRepositoryDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return S_FALSE;
  HRESULT hr = view->get_Repository(out);
  return hr;
}

HRESULT AggregatedView::PutRepository(IRepositoryDispatch* value) {
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return S_FALSE;
  HRESULT hr = view->put_Repository(value);
  return hr;
}

HRESULT AggregatedView::GetRepositoryHost(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return S_FALSE;
  HRESULT hr = view->get_RepositoryHost(out);
  return hr;
}

HRESULT AggregatedView::PutRepositoryHost(BSTR value) {
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return S_FALSE;
  HRESULT hr = view->put_RepositoryHost(value);
  return hr;
}

HRESULT AggregatedView::LoadIntoPage(const VARIANT& argument) {
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return S_FALSE;
  HRESULT hr = view->Load(argument);
  return hr;
}

HRESULT AggregatedView::CallPage(const wchar_t* name, const VARIANT* args, UINT count, VARIANT* result) {
  winkit::ComPtr<IDispatch> script = PageScript();
  if (!script) return S_FALSE;
  return CallPageFunction(script.Get(), name, args, count, result);
}

HRESULT AggregatedView::RefireAction(winkit::ConnectionPoint& events, IUnknown* self, DISPPARAMS* params) {
  const VARIANT* id = winkit::EventArgument(params, 0);
  const VARIANT* first = winkit::EventArgument(params, 1);
  const VARIANT* second = winkit::EventArgument(params, 2);
  VARIANT empty1, empty2;
  VariantInit(&empty1);
  VariantInit(&empty2);
  VARIANT args[3];
  args[0].vt = VT_I4;
  args[0].lVal = id && id->vt == VT_I4 ? id->lVal : 0;
  // The page's own VARIANTs go on by reference, as the inner view gave them.
  args[1].vt = VT_BYREF | VT_VARIANT;
  args[1].pvarVal = first && first->vt == (VT_BYREF | VT_VARIANT) ? first->pvarVal : &empty1;
  args[2].vt = VT_BYREF | VT_VARIANT;
  args[2].pvarVal = second && second->vt == (VT_BYREF | VT_VARIANT) ? second->pvarVal : &empty2;
  winkit::ComPtr<IUnknown> alive(self);  // kept while the sinks run
  events.Fire(kActionEvent, args, 3);
  return S_OK;
}

}  // namespace ui
