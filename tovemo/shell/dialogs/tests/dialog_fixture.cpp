/*
 * Prepares the process once for the whole run, then a host for each test. The registered
 * environment brings up COM, the common controls and the skin library, and lets go of the library
 * and COM in reverse. DialogTest lends its repository to the host after the base set-up and
 * withdraws it before the base tear-down.
 */
#include "dialog_fixture.h"

#include <objbase.h>

#include "winkit/common_controls.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace {

class DialogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(winkit::InitCommonControlClasses());
    m_skin = LoadLibraryW(L"skinpak.dll");
    ASSERT_NE(m_skin, nullptr);
    winkit::WindowModule().SetResourceInstance(m_skin);
  }
  void TearDown() override {
    // Withdrawn before FreeLibrary, so no resource is looked up in an unloaded module.
    winkit::WindowModule().SetResourceInstance(nullptr);
    if (m_skin) FreeLibrary(m_skin);
    CoUninitialize();
  }

 private:
  HMODULE m_skin = nullptr;
};

::testing::Environment* const g_registered = ::testing::AddGlobalTestEnvironment(new DialogEnvironment);

}  // namespace

void DialogTest::SetUp() {
  RepositoryTest::SetUp();
  m_host.SetRepository(m_repository.Get());
}

void DialogTest::TearDown() {
  m_host.SetNode(nullptr);
  m_host.SetSettings(nullptr);
  m_host.SetRepository(nullptr);
  m_host.SetApplicationWindow(nullptr);
  RepositoryTest::TearDown();
}

std::string DialogTest::NameOfCategory(int64 id) {
  kelcore::InterfacePtr<repos::ICategory> category;
  EXPECT_EQ(m_repository->GetCategory(id, category.Receive()), KEL_OK);
  return category ? enginetest::NameOf(category.Get()) : std::string();
}

std::wstring Resource(UINT id) { return winkit::LoadResourceString(id); }
