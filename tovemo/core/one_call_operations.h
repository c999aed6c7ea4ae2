// The operations that each wrap one call into the repository. They are
// handed to the repository (or a progress dialog) to run, and answer
// IRepositoryOperation and IOperation with the same interface. The four
// with a label start a 100-unit task with their step text and give the
// call a 100-unit sub-monitor; the other four pass the monitor through.
// Every failure of a call is Run's result.
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/ref_count.h"
#include "operation.h"
#include "repos/repository.h"

namespace tovemo {

// The shape the eight share: reference count and QueryInterface.
class OneCallOperation : public IRepositoryOperation {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_COMPONENT_REFCOUNT(OneCallOperation)

 protected:
  OneCallOperation() = default;
  virtual ~OneCallOperation() = default;
};

class SynchronizeOperation final : public OneCallOperation {
 public:
  explicit SynchronizeOperation(repos::IRepository* repository) : m_target(repository) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::IRepository> m_target;
};

class CategoryViewOperation final : public OneCallOperation {
 public:
  explicit CategoryViewOperation(repos::ICategory* category) : m_target(category) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::ICategory> m_target;
};

class AlbumLocationOperation final : public OneCallOperation {
 public:
  explicit AlbumLocationOperation(repos::IAlbum* album) : m_target(album) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::IAlbum> m_target;
};

class AlbumRelocateOperation final : public OneCallOperation {
 public:
  AlbumRelocateOperation(repos::IAlbum* album, IPath* location) : m_target(album), m_location(location) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::IAlbum> m_target;
  kelcore::InterfacePtr<IPath> m_location;
};

class CreateCategoryOperation final : public OneCallOperation {
 public:
  CreateCategoryOperation(repos::IRepository* repository, repos::ICategoryInfo* info)
      : m_target(repository), m_info(info) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::IRepository> m_target;
  kelcore::InterfacePtr<repos::ICategoryInfo> m_info;
};

class DeleteCategoryOperation final : public OneCallOperation {
 public:
  explicit DeleteCategoryOperation(repos::ICategory* category) : m_target(category) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::ICategory> m_target;
};

class CreateAlbumOperation final : public OneCallOperation {
 public:
  CreateAlbumOperation(repos::IRepository* repository, repos::IAlbumInfo* info) : m_target(repository), m_info(info) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::IRepository> m_target;
  kelcore::InterfacePtr<repos::IAlbumInfo> m_info;
};

class DeleteAlbumOperation final : public OneCallOperation {
 public:
  explicit DeleteAlbumOperation(repos::IAlbum* album) : m_target(album) {}
  KEL_METHOD Run(IProgressMonitor* monitor) override;

 private:
  kelcore::InterfacePtr<repos::IAlbum> m_target;
};

}  // namespace tovemo
