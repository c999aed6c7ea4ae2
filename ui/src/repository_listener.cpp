#include "repository_listener.h"

#include <new>

namespace ui {

RepositoryListener* RepositoryListener::Create() { return new (std::nothrow) RepositoryListener(); }

qvresult __stdcall RepositoryListener::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != repos::IRepositoryListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  AddRef();
  *out = static_cast<repos::IRepositoryListener*>(this);
  return KEL_OK;
}

uint32 __stdcall RepositoryListener::AddRef() { return uint32(InterlockedIncrement(&m_refCount)); }

uint32 __stdcall RepositoryListener::Release() {
  LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return uint32(count);
}

// A change with no delta has nothing to fire; a failed post is dropped.
qvresult __stdcall RepositoryListener::OnRepositoryChange(repos::IRepositoryDelta* delta) {
  if (delta) m_posted.Post(delta);
  return KEL_OK;
}

}  // namespace ui
