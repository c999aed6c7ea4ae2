/*
 * Turns repository categories into list items of id, name and access image. ReadCategoryItems
 * appends the main category first and then the listed ones, each through ReadCategoryItem, which
 * gets its image index from AccessImageIndex; the first failing call ends the reading with an
 * exception.
 */
#include "category_items.h"

#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "repos/repository.h"
#include "string_helpers.h"

namespace tovemo {

int AccessImageIndex(uint32 authorizeMethod) {
  switch (authorizeMethod) {
    case repos::kAuthorizePublic:
      return 0;
    case repos::kAuthorizePassword:
      return 1;
    case repos::kAuthorizeRequest:
      return 2;
    case repos::kAuthorizePrivate:
      return 3;
    default:
      return -1;
  }
}

CategoryItem ReadCategoryItem(repos::ICategory* category) {
  KEL::CheckedDeref(category);
  CategoryItem item;
  KEL::CheckResult(category->GetId(&item.id));
  KEL::LocalString name;
  KEL::CheckResult(category->GetName(name.Ptr()));
  item.name = KelStringToNewCString(name.Get());
  uint32 method = 0;
  KEL::CheckResult(category->GetAuthorizeMethod(&method));
  item.image = AccessImageIndex(method);
  return item;
}

// Appends without clearing, so a list that already holds entries keeps them in front.
void ReadCategoryItems(repos::IRepository* repository, std::vector<CategoryItem>& items) {
  KEL::CheckedDeref(repository);
  kelcore::InterfacePtr<repos::ICategory> main;
  KEL::CheckResult(repository->GetMainCategory(main.Receive()));
  items.push_back(ReadCategoryItem(main.Get()));
  uint32 count = 0;
  repos::ICategory** list = nullptr;
  KEL::CheckResult(repository->GetCategories(repos::kAuthorizeAny, &count, &list));
  // Every element is released and the array freed, whatever is thrown.
  std::vector<kelcore::InterfacePtr<repos::ICategory>> held;
  // Ownership of the elements is taken before the first one is read, because ReadCategoryItem can
  // throw partway through the list.
  for (uint32 i = 0; i < count; ++i) held.push_back(kelcore::InterfacePtr<repos::ICategory>::Adopt(list[i]));
  KEL_Free(list);
  for (auto& category : held) items.push_back(ReadCategoryItem(category.Get()));
}

}  // namespace tovemo
