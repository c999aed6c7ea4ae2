// Modules linked into the program, handed to the manager at initialisation.
#include <gtest/gtest.h>

#include "component_manager/test_components.h"
#include "components/component_access.h"
#include "components/component_manager.h"
#include "services/directory_service.h"
#include "runtime/shutting_down.h"
#include "components/static_module_loader.h"

using namespace testing_components;
using kelcore::ComponentManager;

namespace {

// Hands a table of module names and getter functions to a manager and follows when the getters and
// the component's registration callback run. The first AutoRegister loads the modules through
// their getters and registers their components; a callback that defers is run again by
// RegisterDeferred until it succeeds. Getters and callback are plain functions, so they report
// through the globals here, which the tests read after each step. The last test uses a loader
// alone, without a manager.
const qvID kStaticCid = {0x5E150001, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
int g_getterCalls = 0;
int g_registrations = 0;
// Start resets only the two counts, so the test that sets this clears it again itself.
bool g_defer = false;

qvresult __cdecl CountRegistration(qvIComponentManager*, qvIFile*, const char* loaderText, const char* type,
                                   const qvComponentInfo*) {
  ++g_registrations;
  // For a static module the location text is simply its name in the table.
  EXPECT_STREQ(loaderText, "counters");
  EXPECT_STREQ(type, KEL_STATIC_COMPONENT_TYPE);
  // A deferral is no final failure: it puts the module on the list that RegisterDeferred works
  // through.
  return g_defer ? KEL_E_REGISTRATION_DEFERRED : KEL_OK;
}

const qvComponentInfo kComponents[] = {
    {"Counter", kStaticCid, "@test/static-counter;1", CounterA, CountRegistration, nullptr, nullptr, nullptr,
     nullptr, nullptr, 0},
};

qvresult __cdecl GetCounters(qvIComponentManager*, qvIFile*, qvIModule** out) {
  ++g_getterCalls;
  // Static because its address goes to KEL_NewModule and must outlast this call.
  static const qvModuleInfo info = {1, "counters", kComponents, 1, nullptr, nullptr, 0};
  return KEL_NewModule(&info, out);
}

// Counts its call before failing, so a repeated attempt to load the broken module would be
// noticed.
qvresult __cdecl GetNothing(qvIComponentManager*, qvIFile*, qvIModule** out) {
  ++g_getterCalls;
  *out = nullptr;
  return KEL_E_OUTOFMEMORY;
}

class StaticModules : public ::testing::Test {
 protected:
  // Called by the tests instead of SetUp, because each test brings its own table and Init needs
  // it.
  void Start(const qvStaticModule* modules, uint32 count) {
    g_getterCalls = g_registrations = 0;
    kelcore::SetShuttingDown(false);
    // The manager finds its folders through the directory service.
    ASSERT_EQ(kelcore::DirectoryServiceStartup(), KEL_OK);
    ASSERT_EQ(ComponentManager::Create(&m_manager), KEL_OK);
    ASSERT_EQ(m_manager->Init(modules, count), KEL_OK);
    kelcore::SetComponentManager(m_manager);
  }
  void TearDown() override {
    kelcore::SetComponentManager(nullptr);
    if (m_manager) {
      // FreeServices refuses to work unless this flag is set, so it comes first; it is cleared at
      // the end for the next test.
      kelcore::SetShuttingDown(true);
      m_manager->FreeServices();
      m_manager->Shutdown();
      m_manager->Release();
    }
    kelcore::DirectoryServiceShutdown();
    kelcore::SetShuttingDown(false);
  }

  ComponentManager* m_manager = nullptr;
};

TEST_F(StaticModules, AreRegisteredByTheFirstAutoRegistrationAndLoadedOnce) {
  // The broken module stands first, so the test also shows that its failure does not stop the next
  // one from registering.
  const qvStaticModule modules[] = {{"broken", GetNothing}, {"counters", GetCounters}};
  Start(modules, 2);
  // The folder may not exist here; the static modules are registered first either way.
  m_manager->AutoRegister(0, nullptr);
  EXPECT_EQ(g_registrations, 1);
  m_manager->AutoRegister(0, nullptr);
  EXPECT_EQ(g_registrations, 1);  // only once

  kelcore::InterfacePtr<qvIBase> a, b;
  ASSERT_EQ(m_manager->CreateInstanceByContractID("@test/static-counter;1", nullptr, qvIBase::kIID, a.ReceiveVoid()),
            KEL_OK);
  ASSERT_EQ(m_manager->CreateInstance(kStaticCid, nullptr, qvIBase::kIID, b.ReceiveVoid()), KEL_OK);
  // One call of GetNothing plus one of GetCounters. The second AutoRegister and both creations add
  // none.
  EXPECT_EQ(g_getterCalls, 2);  // the broken module was tried once, the good one kept
}

TEST_F(StaticModules, ADeferredModuleIsRetriedUntilItRegisters) {
  const qvStaticModule modules[] = {{"counters", GetCounters}};
  Start(modules, 1);
  g_defer = true;
  m_manager->AutoRegister(0, nullptr);
  // AutoRegister need only try at least once, so its count is taken as a base. If it is 1, the
  // checks below expect 2 while still deferred, 3 on success, and 3 again afterwards.
  const int attempts = g_registrations;
  EXPECT_GE(attempts, 1);
  EXPECT_EQ(m_manager->RegisterDeferred(nullptr), KEL_OK);
  EXPECT_EQ(g_registrations, attempts + 1);
  g_defer = false;
  EXPECT_EQ(m_manager->RegisterDeferred(nullptr), KEL_OK);
  EXPECT_EQ(g_registrations, attempts + 2);
  EXPECT_EQ(m_manager->RegisterDeferred(nullptr), KEL_OK);
  EXPECT_EQ(g_registrations, attempts + 2);  // off the list once registered
}

TEST(StaticLoader, WithAnEmptyTableKnowsNoModule) {
  kelcore::StaticModuleLoader* loader = nullptr;
  ASSERT_EQ(kelcore::StaticModuleLoader::Create(nullptr, 0, &loader), KEL_OK);
  qvIFactory* factory = reinterpret_cast<qvIFactory*>(&factory);
  EXPECT_EQ(loader->GetFactory(kStaticCid, "counters", KEL_STATIC_COMPONENT_TYPE, &factory),
            KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(loader->AutoRegisterComponents(0, nullptr), KEL_OK);
  // Starts as true, so the loader has to write false to pass.
  bool registered = true;
  EXPECT_EQ(loader->RegisterDeferredComponents(0, &registered), KEL_OK);
  EXPECT_FALSE(registered);
  // The test holds the only reference, so this release brings the count to 0.
  EXPECT_EQ(loader->Release(), 0u);
}

}  // namespace
