// A base for a test's stand-in repository: every method answers
// KEL_E_NOTIMPL, so a stand-in writes only what its test serves. It is not
// counted (it lives on the test's stack or in its fixture); a counted one
// overrides AddRef and Release.
#pragma once

#include "repos/repository.h"

namespace testsupport {

// Gives a derived class a complete IRepository, so it can be instantiated after overriding only
// the calls its test makes. The stubs do nothing but return the code: out parameters stay
// unwritten, so a caller must look at the result before it reads them.
class NotImplementedRepository : public repos::IRepository {
 public:
  // Knows two identifiers, IRepository and qvIBase, and answers both with the same pointer. A
  // derived class that serves a further interface has to override this.
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // The out pointer is already null here, so a refused identifier does not leave the caller with
    // an old value.
    if (iid != repos::IRepository::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
    *out = static_cast<repos::IRepository*>(this);
    // No AddRef is needed before handing out the pointer, because the counts are constants.
    return KEL_OK;
  }
  // Constant counts: Release does not reach 0 and deletes nothing, so the object must outlive
  // every pointer given out.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD Open(qvIFile*, uint32, uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Close(uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetId(qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetVersion(uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetProperty(const char*, qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetProperty(const char*, const qvStringContainer*) override { return KEL_E_NOTIMPL; }
  // The listener is not kept, so a test that waits for notifications has to override this and
  // RemoveListener.
  KEL_METHOD AddListener(repos::IRepositoryListener*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD RemoveListener(repos::IRepositoryListener*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetMainCategory(repos::ICategory**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCategoryCount(uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCategories(uint32, uint32*, repos::ICategory***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCategory(int64, repos::ICategory**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD CreateCategory(repos::ICategoryInfo*, IProgressMonitor*, repos::ICategory**) override {
    return KEL_E_NOTIMPL;
  }
  KEL_METHOD GetAlbumCount(uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAlbums(uint32*, repos::IAlbum***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAlbum(int64, repos::IAlbum**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD CreateAlbum(repos::IAlbumInfo*, IProgressMonitor*, repos::IAlbum**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetPicture(int64, repos::IPicture**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD BeginTransaction(repos::IRepositoryTransaction**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD StartWithSynchronize(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD StartWithoutSynchronize(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  // The operation is not run and the listener is not told.
  KEL_METHOD RunOperation(IRepositoryOperation*, IProgressMonitor*, IOperationListener*) override {
    return KEL_E_NOTIMPL;
  }
};

}  // namespace testsupport
