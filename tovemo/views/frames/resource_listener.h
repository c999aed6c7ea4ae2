// Binds a view object to one repository resource (an album or a category)
// and turns the repository's change sets into two callbacks: OnResourceSet
// when the bound resource was replaced or removed, OnResourceChanged when it
// changed. Used on the user-interface thread; the change sets arrive there
// through the repository change listener mixin, so the view supplies
// GetWindow and chains its map to ProcessRepositoryChange first.
#pragma once

#include <exception>

#include "kel/interface_ptr.h"
#include "kelhelpers/errors.h"
#include "repos/repository.h"
#include "repository_change_listener.h"

namespace tovemo {

// Whether two resources are the same record: both none or the same
// object; else equal ids (false when either id cannot be read).
bool IsSameResource(repos::IResource* a, repos::IResource* b);

// The resource's own delta in a change set: GetAlbumDelta or
// GetCategoryDelta by id.
inline void FindResourceDelta(repos::IRepositoryDelta* delta, repos::IAlbum*, int64 id, repos::IResourceDelta** out) {
  repos::IAlbumDelta* found = nullptr;
  KEL::CheckResult(delta->GetAlbumDelta(id, &found));
  *out = found;
}
inline void FindResourceDelta(repos::IRepositoryDelta* delta, repos::ICategory*, int64 id, repos::IResourceDelta** out) {
  repos::ICategoryDelta* found = nullptr;
  KEL::CheckResult(delta->GetCategoryDelta(id, &found));
  *out = found;
}

template <class R>
class ResourceListener : public RepositoryChangeListener {
 public:
  explicit ResourceListener(ProgramHost& host) : RepositoryChangeListener(host) {}

  R* Resource() const { return m_resource.Get(); }

  // Binds `resource` (or none). The same record again changes nothing and
  // answers true; a failing OnResourceSet leaves the listener unbound and
  // answers false.
  bool SetResource(R* resource) {
    if (IsSameResource(m_resource.Get(), resource)) return true;
    m_resource = kelcore::InterfacePtr<R>(resource);
    try {
      OnResourceSet();
      return true;
    } catch (const std::exception&) {
      m_resource.Reset();
      return false;
    }
  }

  // One change set, on the user-interface thread. Failures are thrown as
  // KEL::ComError for the caller (the mixin) to swallow.
  void HandleRepositoryChange(repos::IRepositoryDelta* delta) override {
    if (!delta || !m_resource) return;
    int64 id = -1;
    KEL::CheckResult(m_resource->GetId(&id));
    kelcore::InterfacePtr<repos::IResourceDelta> own;
    FindResourceDelta(delta, static_cast<R*>(nullptr), id, own.Receive());
    if (!own) return;
    int32 type = -1;
    KEL::CheckResult(own->GetType(&type));
    if (type == repos::kDeltaRemoved) {
      SetResource(nullptr);
    } else if (type == repos::kDeltaChanged) {
      kelcore::InterfacePtr<R> bound = m_resource;  // kept while the callbacks run
      KEL::CheckResult(bound->Update());
      OnResourceChanged(own.Get());
    }
  }

 protected:
  virtual void OnResourceSet() = 0;
  virtual void OnResourceChanged(repos::IResourceDelta* delta) = 0;

 private:
  kelcore::InterfacePtr<R> m_resource;
};

typedef ResourceListener<repos::IAlbum> AlbumListener;
typedef ResourceListener<repos::ICategory> CategoryListener;

}  // namespace tovemo
