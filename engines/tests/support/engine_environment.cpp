/*
 * Runs the component framework for a whole test process and offers helpers for file objects and
 * memory use. A global environment, created during static initialisation, calls StartFramework
 * before the first test and StopFramework after the last. Starting must obtain the service manager
 * first, since the directory service needed to register the modules comes from it; the pointer is
 * kept for the shutdown.
 */
#include "engine_environment.h"

#include <windows.h>

#include "kelhelpers/strings.h"

namespace enginetest {
namespace {

qvIServiceManager* g_services = nullptr;

// A failed ASSERT leaves only this function, so StartFramework goes on with the next module.
void Register(qvIComponentRegistrar* registrar, qvIProperties* directory, const char* name) {
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid()), KEL_OK);
  KEL::LocalString leaf(name);
  ASSERT_EQ(file->AppendNative(&leaf.Get()), KEL_OK);
  ASSERT_EQ(registrar->AutoRegister(file.Get()), KEL_OK) << name;
}

// googletest takes ownership of the registered object and deletes it.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override { StartFramework(); }
  void TearDown() override { StopFramework(); }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

void StartFramework() {
  ASSERT_EQ(KEL_Init(&g_services, nullptr, nullptr, nullptr, 0), KEL_OK);
  kelcore::InterfacePtr<qvIProperties> directory;
  ASSERT_EQ(g_services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                               directory.ReceiveVoid()),
            KEL_OK);
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  // The modules of this test executable, in the main program's order.
  for (const char* name : {"kelaux.dll", ENGINE_TEST_MODULES}) Register(registrar.Get(), directory.Get(), name);
}

void StopFramework() {
  // Nothing to shut down when the start failed early or the stop already ran.
  if (!g_services) return;
  EXPECT_EQ(KEL_Shutdown(g_services), KEL_OK);
  g_services = nullptr;
}

kelcore::InterfacePtr<qvILocalFile> FileAt(const std::wstring& path) {
  KEL::LocalWideString text(path.c_str());
  kelcore::InterfacePtr<qvILocalFile> file;
  EXPECT_EQ(KEL_NewFile(&text.Get(), 0, file.Receive()), KEL_OK);
  return file;
}

// Committed private memory of the process, walked region by region (the
// process counters are not filled in everywhere).
size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  // VirtualQuery returns 0 past the last user address, which ends the walk.
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    // Reserved pages, mapped files and loaded modules are left out.
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

}  // namespace enginetest
