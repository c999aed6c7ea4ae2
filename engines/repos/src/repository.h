// The repository object: opens and closes the store of a profile folder and
// answers for the whole repository. The store it holds is swapped under
// its lock; each call works on the store it found.
#pragma once

#include <memory>

#include "kelhelpers/ref_count.h"
#include "repos/repository.h"
#include "store.h"

namespace repos {

class Repository final : public IRepository {
  KEL_COMPONENT_REFCOUNT(Repository)

 public:
  Repository();

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD Open(qvIFile* profileFolder, uint32 flags, uint32 reserved) override;
  KEL_METHOD Close(uint32 flags) override;
  KEL_METHOD GetId(qvStringContainer* id) override;
  KEL_METHOD GetVersion(uint32* version) override;
  KEL_METHOD GetProperty(const char* name, qvStringContainer* value) override;
  KEL_METHOD SetProperty(const char* name, const qvStringContainer* value) override;
  KEL_METHOD AddListener(IRepositoryListener* listener) override;
  KEL_METHOD RemoveListener(IRepositoryListener* listener) override;
  KEL_METHOD GetMainCategory(ICategory** category) override;
  KEL_METHOD GetCategoryCount(uint32 mask, uint32* count) override;
  KEL_METHOD GetCategories(uint32 mask, uint32* count, ICategory*** categories) override;
  KEL_METHOD GetCategory(int64 id, ICategory** category) override;
  KEL_METHOD CreateCategory(ICategoryInfo* info, IProgressMonitor* monitor, ICategory** category) override;
  KEL_METHOD GetAlbumCount(uint32* count) override;
  KEL_METHOD GetAlbums(uint32* count, IAlbum*** albums) override;
  KEL_METHOD GetAlbum(int64 id, IAlbum** album) override;
  KEL_METHOD CreateAlbum(IAlbumInfo* info, IProgressMonitor* monitor, IAlbum** album) override;
  KEL_METHOD GetPicture(int64 id, IPicture** picture) override;
  KEL_METHOD BeginTransaction(IRepositoryTransaction** transaction) override;
  KEL_METHOD StartWithSynchronize(IProgressMonitor* monitor) override;
  KEL_METHOD StartWithoutSynchronize(IProgressMonitor* monitor) override;
  KEL_METHOD RunOperation(IRepositoryOperation* operation, IProgressMonitor* monitor,
                          IOperationListener* listener) override;

 private:
  ~Repository();
  // The open store; REPOS_E_NOT_OPEN without one.
  std::shared_ptr<Store> OpenStore();

  KEL_Mutex* m_lock;
  std::shared_ptr<Store> m_store;
};

qvresult __cdecl RepositoryConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace repos
