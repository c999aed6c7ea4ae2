// RepositoryDispatch: the whole repository for scripts and for the main
// program, and the source of the RepositoryChange event. The repository's
// change notifications arrive on its own threads at the listener, cross to
// this object's hidden window "TovemoRepositoryMessageWindow" and are fired
// to the advised sinks on the thread that made the object, in the order
// they were posted. Aggregation is refused.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <winkit/com_object.h>
#include <winkit/connection_points.h>
#include <winkit/dispatch_impl.h>
#include <winkit/provide_class_info.h>
#include <winkit/support_error_info.h>

#include "kel/interface_ptr.h"
#include "message_window.h"
#include "repository_listener.h"
#include "repos/repository.h"
#include "ui.h"

namespace ui {

class RepositoryDispatch : public winkit::ComObjectRoot,
                           public winkit::DispatchImpl<IRepositoryDispatch, &IID_IRepositoryDispatch>,
                           public winkit::SupportErrorInfoImpl<&IID_IRepositoryDispatch>,
                           public winkit::ProvideClassInfo2Impl<&CLSID_RepositoryDispatch,
                                                                &DIID__IRepositoryDispatchEvents>,
                           public winkit::ConnectionPointContainerImpl,
                           private MessageWindowHandler {
 public:
  static constexpr bool kAllowsAggregation = false;
  static const winkit::InterfaceEntry* Interfaces();

  // The listener and the hidden window.
  HRESULT FinalConstruct();
  void FinalRelease();

  // IBaseDispatch: the attached repository, for in-process callers only.
  STDMETHODIMP get_Handle(void** out) override;
  STDMETHODIMP put_Handle(void* value) override;
  // IRepositoryDispatch
  STDMETHODIMP get_id(BSTR* out) override;
  STDMETHODIMP get_version(ULONG* out) override;
  STDMETHODIMP get_versionString(BSTR* out) override;
  STDMETHODIMP get_mainCategory(IDispatch** out) override;
  STDMETHODIMP get_category(VARIANT id, IDispatch** out) override;
  STDMETHODIMP get_album(VARIANT id, IDispatch** out) override;
  STDMETHODIMP get_picture(VARIANT id, IDispatch** out) override;
  STDMETHODIMP get_categoryCount(ULONG* out) override;
  STDMETHODIMP get_categories(VARIANT* out) override;
  STDMETHODIMP get_albumCount(ULONG* out) override;
  STDMETHODIMP get_albums(VARIANT* out) override;

 protected:
  RepositoryDispatch();
  ~RepositoryDispatch() = default;

 private:
  LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnRepositoryChange(LPARAM lParam);

  kelcore::InterfacePtr<repos::IRepository> m_repository;
  kelcore::InterfacePtr<RepositoryListener> m_listener;
  HWND m_window = nullptr;
  winkit::ConnectionPoint m_events;
};

}  // namespace ui
