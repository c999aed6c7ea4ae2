// The part shared by the controls built on an aggregated RepositoryView
// (the information views and the navigator view): the inner view made
// with this object as its outer unknown, the control interfaces handed to
// it, the forwarded URL / Repository / RepositoryHost members, page loads
// and the re-fired Action event.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <winkit/com_ptr.h>
#include <winkit/connection_points.h>
#include <winkit/event_sink.h>
#include <winkit/interface_list.h>

#include "ui.h"

namespace ui {

class AggregatedView {
 public:
  static constexpr DISPID kActionEvent = 0x1F6;
  static constexpr DISPID kContextMenuEvent = 0x1F7;

  // The control interfaces that the inner view answers for its outer object.
  static HRESULT QueryInner(void* object, REFIID iid, void** out);
  template <class T>
  static constexpr winkit::InterfaceEntry Inner(const IID& iid) {
    return winkit::InterfaceEntry{&iid, nullptr, &QueryInnerOf<T>};
  }

 protected:
  AggregatedView() = default;
  ~AggregatedView() = default;
  AggregatedView(const AggregatedView&) = delete;
  AggregatedView& operator=(const AggregatedView&) = delete;

  // Makes the inner RepositoryView inside `outer`; its failure fails the creation.
  HRESULT CreateInner(IUnknown* outer);
  // Releases the inner view (after the sink on it is gone).
  void ReleaseInner();
  // The inner view's IRepositoryView, or empty.
  winkit::ComPtr<IRepositoryView> InnerView() const;
  // The inner view's current page script, or empty.
  winkit::ComPtr<IDispatch> PageScript() const;

  HRESULT GetUrl(BSTR* out);
  HRESULT PutUrl(BSTR value);
  HRESULT GetRepository(IRepositoryDispatch** out);
  HRESULT PutRepository(IRepositoryDispatch* value);
  HRESULT GetRepositoryHost(BSTR* out);
  HRESULT PutRepositoryHost(BSTR value);

  // The inner view's Load with `argument`; S_FALSE without an inner view.
  HRESULT LoadIntoPage(const VARIANT& argument);
  // A page function by name on the current script; S_FALSE without one.
  HRESULT CallPage(const wchar_t* name, const VARIANT* args, UINT count, VARIANT* result);

  // Re-fires the inner view's Action on `events` with the page's values
  // passed on by reference.
  static HRESULT RefireAction(winkit::ConnectionPoint& events, IUnknown* self, DISPPARAMS* params);

  winkit::ComPtr<IUnknown> m_inner;

 private:
  template <class T>
  static HRESULT QueryInnerOf(void* object, REFIID iid, void** out) {
    return QueryInner(static_cast<AggregatedView*>(static_cast<T*>(object)), iid, out);
  }
};

}  // namespace ui
