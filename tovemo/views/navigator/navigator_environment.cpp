/*
 * Supplies a hosted view with a lazily made dispatch wrapper of the host's repository and with
 * page URLs from the resource module.
 */
#include "navigator_environment.h"

#include "kel/interface_ptr.h"
#include "page_url.h"
#include "repos/repository.h"
#include "ui/exports.h"
#include "winkit/window_module.h"

namespace tovemo {

ApplicationViewEnvironment::~ApplicationViewEnvironment() {
  if (m_repository) m_repository->Release();
}

IDispatch* ApplicationViewEnvironment::RepositoryDispatch() {
  if (m_repository) return m_repository;
  kelcore::InterfacePtr<repos::IRepository> repository(m_host.Repository());
  if (!repository) return nullptr;
  IRepositoryDispatch* dispatch = nullptr;
  if (FAILED(UICreateRepositoryDispatch(&dispatch)) || !dispatch) return nullptr;
  if (FAILED(dispatch->put_Handle(repository.Get()))) {
    dispatch->Release();
    return nullptr;
  }
  // Kept once it has accepted the repository, so after a failure the next call tries again. This
  // object owns the reference; callers get a borrowed pointer.
  m_repository = dispatch;
  return m_repository;
}

BSTR ApplicationViewEnvironment::ResourceUrl(UINT pageId) {
  return MakePageUrl(winkit::ResourceInstance(), pageId);
}

}  // namespace tovemo
