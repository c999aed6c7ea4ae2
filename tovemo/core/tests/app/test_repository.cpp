/*
 * Ties a repository to the shared test host: the constructor opens it on the profile folder and
 * hands it to Host(), and the destructor undoes both in reverse. The category helpers work on that
 * open repository, MakeCategory by way of CategoryInfo, while PathOf and NameOf need no repository
 * of their own. Results are checked with EXPECT, so a failing call is recorded and the helper
 * still carries on.
 */
#include "test_repository.h"

#include <gtest/gtest.h>

#include "app_environment.h"
#include "kelhelpers/strings.h"

namespace apptest {

// Built on the first call and kept until the process ends, so it outlives each TestRepository held
// in a test.
testsupport::TestHost& Host() {
  static testsupport::TestHost host;
  return host;
}

TestRepository::TestRepository() {
  m_repository = Create<repos::IRepository>(repos::kRepositoryCid);
  KEL::LocalWideString path(m_profile.Path().c_str());
  kelcore::InterfacePtr<qvILocalFile> folder;
  EXPECT_EQ(KEL_NewFile(&path.Get(), 0, folder.Receive()), KEL_OK);
  EXPECT_EQ(m_repository->Open(folder.Get(), 0, 0), KEL_OK);
  Host().SetRepository(m_repository.Get());
}

TestRepository::~TestRepository() {
  // The host holds its own reference, so it lets go before the repository is closed.
  Host().SetRepository(nullptr);
  if (m_repository) {
    EXPECT_EQ(m_repository->Close(0), KEL_OK);
  }
}

kelcore::InterfacePtr<repos::ICategoryInfo> TestRepository::CategoryInfo(const char* name) {
  auto info = Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
  KEL::LocalString text(name);
  EXPECT_EQ(info->SetName(&text.Get()), KEL_OK);
  return info;
}

kelcore::InterfacePtr<repos::ICategory> TestRepository::MakeCategory(const char* name) {
  kelcore::InterfacePtr<repos::ICategory> category;
  EXPECT_EQ(m_repository->CreateCategory(CategoryInfo(name).Get(), nullptr, category.Receive()), KEL_OK);
  return category;
}

size_t TestRepository::CategoryCount() {
  uint32 count = 0;
  EXPECT_EQ(m_repository->GetCategoryCount(repos::kAuthorizeAny, &count), KEL_OK);
  return count;
}

kelcore::InterfacePtr<IPath> PathOf(const std::wstring& folder) {
  auto paths = Service<IPathService>(KEL_PATH_SERVICE_CID);
  KEL::LocalWideString wide(folder.c_str());
  KEL::LocalString text;
  EXPECT_EQ(KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, text.Ptr()), KEL_OK);
  kelcore::InterfacePtr<IPath> path;
  EXPECT_EQ(paths->CreateFromString(&text.Get(), path.Receive()), KEL_OK);
  return path;
}

std::string NameOf(repos::IResource* resource) {
  KEL::LocalString name;
  EXPECT_EQ(resource->GetName(name.Ptr()), KEL_OK);
  // A name without data becomes "", so no null pointer reaches std::string.
  return std::string(name.Data() ? name.Data() : "", name.Length());
}

}  // namespace apptest
