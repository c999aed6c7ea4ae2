// A repository of the repos module opened on a profile folder of the test's
// own and published as the application's repository; closed and withdrawn
// again when the holder goes.
#pragma once

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "pictures.h"
#include "repos/repository.h"

namespace apptest {

class TestRepository {
 public:
  TestRepository();
  ~TestRepository();
  TestRepository(const TestRepository&) = delete;
  TestRepository& operator=(const TestRepository&) = delete;

  repos::IRepository* Get() const { return m_repository.Get(); }
  // A new user category named `name` (a change the listeners hear of).
  kel::InterfacePtr<repos::ICategory> MakeCategory(const char* name);
  kel::InterfacePtr<repos::ICategoryInfo> CategoryInfo(const char* name);
  size_t CategoryCount();

 private:
  enginetest::TempFolder m_profile;
  kel::InterfacePtr<repos::IRepository> m_repository;
};

// A path object for a folder.
kel::InterfacePtr<IPath> PathOf(const std::wstring& folder);
std::string NameOf(repos::IResource* resource);

}  // namespace apptest
