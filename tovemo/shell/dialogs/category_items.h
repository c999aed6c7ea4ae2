// What the category lists of the dialogs show of a category: its name and
// the image of its access kind in the access-icon strip (bitmap 303).
#pragma once

#include <string>
#include <vector>

#include "kel/base.h"
#include "kel/interface_ptr.h"

namespace repos {
struct ICategory;
struct IRepository;
}  // namespace repos

namespace tovemo {

struct CategoryItem {
  int64 id = -1;
  std::wstring name;
  int image = -1;
};

// 0 public, 1 password, 2 on request, 3 owner only, -1 for anything else.
int AccessImageIndex(uint32 authorizeMethod);

// A category's id, name and image; a failing call is thrown.
CategoryItem ReadCategoryItem(repos::ICategory* category);

// The main category, then every category of every access kind in the
// repository's order. What was read before a failure is in `items`; the
// failure is thrown.
void ReadCategoryItems(repos::IRepository* repository, std::vector<CategoryItem>& items);

}  // namespace tovemo
