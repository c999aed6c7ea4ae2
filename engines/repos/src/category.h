// A category of the repository.
#pragma once

#include "records.h"
#include "resource_object.h"

namespace repos {

// Presents one category record as an ICategory object, with the store and the record held by the
// ResourceObject base. The static functions supply the table name, load a record by ID and compare
// two records, while MakeCommit describes how the differences are written and reported. Edits and
// album access both pass through the store given at construction.
class Category final : public ResourceObject<ICategory, CategoryRecord, Category> {
 public:
  Category(std::shared_ptr<Store> store, CategoryRecord record) : ResourceObject(std::move(store), std::move(record)) {}

  static const char* Table() { return "categories"; }
  static std::optional<CategoryRecord> Reload(engines::Database& db, int64 id) { return LoadCategory(db, id); }
  static uint32 Differences(const CategoryRecord& a, const CategoryRecord& b);
  Change MakeCommit(const CategoryRecord& stored, const CategoryRecord& current, uint32 flags);

  KEL_METHOD GetType(int32* type) override;
  KEL_METHOD GetAuthorizeMethod(uint32* method) override;
  KEL_METHOD SetAuthorizeMethod(uint32 method) override;
  KEL_METHOD GetPassword(qvStringContainer* password) override;
  KEL_METHOD SetPassword(const qvStringContainer* password) override;
  KEL_METHOD GetPasswordHint(qvStringContainer* hint) override;
  KEL_METHOD SetPasswordHint(const qvStringContainer* hint) override;
  KEL_METHOD GetAlbumCount(uint32* count) override;
  KEL_METHOD GetAlbums(uint32* count, IAlbum*** albums) override;
  KEL_METHOD RunViewTask(IProgressMonitor* monitor) override;
  // The two reserved values are accepted and ignored.
  KEL_METHOD Delete(uint32 mode, uint32 reserved1, uint32 reserved2, IProgressMonitor* monitor) override;

 private:
  friend class ResourceObject<ICategory, CategoryRecord, Category>;
  // Private, so only the class itself and its befriended base can destroy a category.
  ~Category() = default;
};

kelcore::InterfacePtr<ICategory> MakeCategory(const std::shared_ptr<Store>& store, CategoryRecord record);

}  // namespace repos
