// A repository of the repos module opened on a profile folder of the test's
// own and set as the repository of the tests' host; closed and withdrawn
// again when the holder goes.
#pragma once

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "pictures.h"
#include "repos/repository.h"
#include "test_host.h"

namespace apptest {

// The host the tests' windows and dialogs are made with, one per process as
// the program's is.
testsupport::TestHost& Host();

class TestRepository {
 public:
  TestRepository();
  ~TestRepository();
  TestRepository(const TestRepository&) = delete;
  TestRepository& operator=(const TestRepository&) = delete;

  repos::IRepository* Get() const { return m_repository.Get(); }
  // A new user category named `name` (a change the listeners hear of).
  kelcore::InterfacePtr<repos::ICategory> MakeCategory(const char* name);
  kelcore::InterfacePtr<repos::ICategoryInfo> CategoryInfo(const char* name);
  size_t CategoryCount();

 private:
  enginetest::TempFolder m_profile;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
};

// A path object for a folder.
kelcore::InterfacePtr<IPath> PathOf(const std::wstring& folder);
std::string NameOf(repos::IResource* resource);

}  // namespace apptest
