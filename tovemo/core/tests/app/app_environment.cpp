/*
 * Prepares the process once for all tests: COM, the common controls, the skin library as resource
 * source, then the KEL services with four component libraries. A static initialiser registers the
 * environment with GoogleTest, which owns it and calls SetUp before the first test and TearDown
 * after the last. TearDown undoes the steps in reverse order.
 */
#include "app_environment.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include "kelhelpers/strings.h"
#include "winkit/common_controls.h"
#include "winkit/window_module.h"

namespace apptest {
namespace {

// The ASSERT macros leave only this function, so after a failure SetUp goes on with the next
// library; the recorded failure still keeps the tests from running.
void Register(qvIComponentRegistrar* registrar, qvIProperties* directory, const char* name) {
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid()), KEL_OK);
  KEL::LocalString leaf(name);
  ASSERT_EQ(file->AppendNative(&leaf.Get()), KEL_OK);
  ASSERT_EQ(registrar->AutoRegister(file.Get()), KEL_OK) << name;
}

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(winkit::InitCommonControlClasses());
    m_skin = LoadLibraryW((ProgramFolder() + L"skinpak.dll").c_str());
    ASSERT_NE(m_skin, nullptr);
    winkit::WindowModule().SetResourceInstance(m_skin);
    ASSERT_EQ(KEL_Init(&m_services, nullptr, nullptr, nullptr, 0), KEL_OK);
    kelcore::InterfacePtr<qvIProperties> directory;
    ASSERT_EQ(m_services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                                 directory.ReceiveVoid()),
              KEL_OK);
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
    for (const char* name : {"kelaux.dll", "image.dll", "db.dll", "repos.dll"}) {
      Register(registrar.Get(), directory.Get(), name);
    }
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that stopped early, when this may still be null.
    if (m_services) {
      EXPECT_EQ(KEL_Shutdown(m_services), KEL_OK);
    }
    winkit::WindowModule().SetResourceInstance(nullptr);
    if (m_skin) FreeLibrary(m_skin);
    CoUninitialize();
  }

 private:
  qvIServiceManager* m_services = nullptr;
  HMODULE m_skin = nullptr;
};

::testing::Environment* const g_registered = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path, length);
  // Keeps the trailing separator, so a file name can be appended directly. Without a separator
  // npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find_last_of(L"\\/") + 1);
}

}  // namespace apptest
