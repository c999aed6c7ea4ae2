// The manager's life from creation to destruction, driven the way start-up
// and shutdown drive it.
#include <gtest/gtest.h>

#include "component_manager/test_components.h"
#include "components/component_access.h"
#include "components/component_manager.h"
#include "services/directory_service.h"
#include "runtime/shutting_down.h"

using namespace testing_components;
using kelcore::ComponentManager;

namespace {

// Takes a separately created ComponentManager through Init, use, FreeServices, Shutdown and its
// last release, and checks its answers at each stage. The fixture starts the directory service,
// initialises the manager and only then installs it for the library's shortcuts; TearDown undoes
// this in reverse. Two things make the manager refuse work: the process-wide shutting-down flag,
// which can be cleared again, and its own state, which stays kShutDown. Counter::live shows
// whether the manager still holds the service.
const qvID kServiceCid = {0x5E140001, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};

class ManagerLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counts are shared by all tests in the process, so each test starts them afresh.
    Counter::Reset();
    kelcore::SetShuttingDown(false);
    // The manager finds its folders through the directory service.
    ASSERT_EQ(kelcore::DirectoryServiceStartup(), KEL_OK);
    ASSERT_EQ(ComponentManager::Create(&m_manager), KEL_OK);
    ASSERT_EQ(m_manager->Init(nullptr, 0), KEL_OK);
    kelcore::SetComponentManager(m_manager);
  }
  void TearDown() override {
    // Uninstalled before the release, so the shortcuts cannot reach a destroyed manager.
    kelcore::SetComponentManager(nullptr);
    kelcore::SetShuttingDown(false);
    // Null when a test has already given up the last reference itself, or when SetUp failed early.
    if (m_manager) m_manager->Release();
    kelcore::DirectoryServiceShutdown();
  }

  // What start-up registers and a caller keeps.
  void RegisterCounterService() {
    // Kept in the fixture, so the address given to NewFactory stays valid after this helper
    // returns.
    m_info = CounterInfo(kServiceCid, "@test/lifecycle-service;1");
    auto factory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&m_info));
    ASSERT_EQ(m_manager->RegisterFactory(kServiceCid, "Counter", "@test/lifecycle-service;1", factory.Get()),
              KEL_OK);
    // This reference ends with the helper. The counter that stays alive afterwards is the one held
    // by the manager.
    kelcore::InterfacePtr<qvIBase> service;
    ASSERT_EQ(m_manager->GetService(kServiceCid, qvIBase::kIID, service.ReceiveVoid()), KEL_OK);
  }

  ComponentManager* m_manager = nullptr;
  qvComponentInfo m_info;
};

TEST_F(ManagerLifecycle, InitialisesOnce) {
  EXPECT_EQ(m_manager->GetState(), ComponentManager::kRunning);
  // While running, a second Init has its own error code; after Shutdown the answer is KEL_E_FAIL.
  EXPECT_EQ(m_manager->Init(nullptr, 0), KEL_E_ALREADY_INITIALIZED);
  EXPECT_EQ(m_manager->ComponentTypeCount(), 2u);  // the native and the static loader
}

TEST_F(ManagerLifecycle, ServicesAreFreedOnlyWhileShuttingDown) {
  RegisterCounterService();
  // With the flag clear the call is refused and the service stays alive. Once the flag is set, the
  // same call drops it and Counter::live falls from 1 to 0.
  EXPECT_EQ(m_manager->FreeServices(), KEL_E_FAIL);
  EXPECT_EQ(Counter::live, 1);
  kelcore::SetShuttingDown(true);
  EXPECT_EQ(m_manager->FreeServices(), KEL_OK);
  EXPECT_EQ(Counter::live, 0);
}

TEST_F(ManagerLifecycle, AKeptReferenceRefusesWorkAfterShutdown) {
  RegisterCounterService();
  // The manager has several interface bases; the cast chooses the one through which Query reaches
  // it.
  auto kept = kelcore::InterfacePtr<qvIComponentManager>::Adopt(
      Query<qvIComponentManager>(static_cast<qvIComponentManager*>(m_manager)));
  auto keptServices = kelcore::InterfacePtr<qvIServiceManager>::Adopt(
      Query<qvIServiceManager>(static_cast<qvIComponentManager*>(m_manager)));

  kelcore::SetShuttingDown(true);
  void* out = &out;
  // Refused because of the flag alone, as Shutdown has not been called yet.
  EXPECT_EQ(kept->CreateInstance(kServiceCid, nullptr, qvIBase::kIID, &out), KEL_E_UNEXPECTED);
  EXPECT_EQ(keptServices->GetService(kServiceCid, qvIBase::kIID, &out), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_manager->FreeServices(), KEL_OK);
  ASSERT_EQ(m_manager->Shutdown(), KEL_OK);
  EXPECT_EQ(m_manager->GetState(), ComponentManager::kShutDown);
  // Shutdown works once, and a manager that has been shut down cannot be initialised again.
  EXPECT_EQ(m_manager->Shutdown(), KEL_E_FAIL);
  EXPECT_EQ(m_manager->Init(nullptr, 0), KEL_E_FAIL);

  const char* contract = "@test/lifecycle-service;1";
  bool flag = false;
  // In the first pass the flag could explain the refusals. The second pass clears it, so only the
  // manager's own state is left to cause them.
  for (bool shuttingDown : {true, false}) {
    // Also once a new start-up has cleared the process's flag: this manager
    // is finished for good.
    kelcore::SetShuttingDown(shuttingDown);
    out = &out;
    EXPECT_EQ(kept->CreateInstance(kServiceCid, nullptr, qvIBase::kIID, &out), KEL_E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kept->CreateInstanceByContractID(contract, nullptr, qvIBase::kIID, &out), KEL_E_UNEXPECTED);
    EXPECT_EQ(keptServices->GetService(kServiceCid, qvIBase::kIID, &out), KEL_E_UNEXPECTED);
    EXPECT_EQ(keptServices->GetServiceByContractID(contract, qvIBase::kIID, &out), KEL_E_UNEXPECTED);
    EXPECT_EQ(keptServices->IsServiceInstantiated(kServiceCid, qvIBase::kIID, &flag), KEL_E_UNEXPECTED);
    EXPECT_EQ(m_manager->IsCIDRegistered(kServiceCid, &flag), KEL_E_UNEXPECTED);
  }
}

TEST_F(ManagerLifecycle, WeakReferencesLetGoWhenTheManagerIsDestroyed) {
  kelcore::InterfacePtr<qvIWeakRef> weak, again;
  ASSERT_EQ(m_manager->GetWeakReference(weak.Receive()), KEL_OK);
  ASSERT_EQ(m_manager->GetWeakReference(again.Receive()), KEL_OK);
  EXPECT_EQ(weak.Get(), again.Get());  // one proxy per object
  again.Reset();

  kelcore::InterfacePtr<qvIServiceManager> strong;
  ASSERT_EQ(weak->QueryReferent(qvIServiceManager::kIID, strong.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(strong.Get(), static_cast<qvIServiceManager*>(m_manager));
  // Has to go before the release below. Otherwise this reference would keep the manager alive and
  // the weak one would still find it.
  strong.Reset();

  kelcore::SetComponentManager(nullptr);
  kelcore::SetShuttingDown(true);
  ASSERT_EQ(m_manager->Shutdown(), KEL_OK);
  m_manager->Release();  // the last reference
  // Tells TearDown that there is nothing left to release.
  m_manager = nullptr;
  void* out = &out;
  // The weak reference outlives its object and can still be called; it answers with an error and a
  // null result.
  EXPECT_EQ(weak->QueryReferent(qvIServiceManager::kIID, &out), KEL_E_POINTER);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ManagerLifecycle, EachInterfaceHasItsOwnTableInOrder) {
  // The order here is the order in which the manager must lay out its interface bases. Reordering
  // those bases, or letting two entries share an address, fails the strict comparison below.
  const qvID* iids[] = {&qvIComponentManager::kIID,     &qvIServiceManager::kIID,
                        &qvIComponentRegistrar::kIID,   &qvIWeakRefSource::kIID,
                        &qvIInterfaceLookup::kIID,      &qvIComponentFileRecords::kIID,
                        &qvILegacyServiceManager::kIID, &qvILegacyComponentManager::kIID};
  // Null is below any object address, so the first interface passes.
  char* previous = nullptr;
  for (const qvID* iid : iids) {
    void* view = nullptr;
    ASSERT_EQ(m_manager->QueryInterface(*iid, &view), KEL_OK);
    EXPECT_GT(static_cast<char*>(view), previous);
    previous = static_cast<char*>(view);
    // Gives back the reference that QueryInterface added, so the manager's count is unchanged
    // after the loop.
    static_cast<qvIBase*>(view)->Release();
  }
  void* base = nullptr;
  ASSERT_EQ(m_manager->QueryInterface(qvIBase::kIID, &base), KEL_OK);
  // Of the several qvIBase views, the one handed out for identity is that of qvIComponentManager.
  EXPECT_EQ(base, static_cast<qvIComponentManager*>(m_manager));
  static_cast<qvIBase*>(base)->Release();
  void* other = &other;
  EXPECT_EQ(m_manager->QueryInterface(qvIFactory::kIID, &other), KEL_E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

TEST_F(ManagerLifecycle, TheLibraryShortcutsNeedAManager) {
  RegisterCounterService();
  kelcore::InterfacePtr<qvIBase> service;
  EXPECT_EQ(kelcore::GetService(kServiceCid, qvIBase::kIID, service.ReceiveVoid()), KEL_OK);
  EXPECT_TRUE(service);
  // Only the installed pointer is cleared. The manager and its service still exist, so the errors
  // below come from the shortcuts finding no manager.
  kelcore::SetComponentManager(nullptr);
  void* out = &out;
  EXPECT_EQ(kelcore::GetServiceByContractID("@test/lifecycle-service;1", qvIBase::kIID, &out), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(out, nullptr);
  out = &out;
  EXPECT_EQ(kelcore::CreateByCID(kServiceCid, nullptr, qvIBase::kIID, &out), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(out, nullptr);
}

}  // namespace

namespace {

// Does without the fixture, whose SetUp would start the directory service.
TEST(ManagerInitialisation, WithoutItsFoldersFailsAndLeavesNothingBehind) {
  kelcore::DirectoryServiceShutdown();  // no directory service: no components folder
  ComponentManager* manager = nullptr;
  ASSERT_EQ(ComponentManager::Create(&manager), KEL_OK);
  // A probe for destruction: it does not keep the manager alive, and shows after the release
  // whether the object is gone.
  kelcore::InterfacePtr<qvIWeakRef> weak;
  ASSERT_EQ(manager->GetWeakReference(weak.Receive()), KEL_OK);
  EXPECT_EQ(manager->Init(nullptr, 0), KEL_E_OUTOFMEMORY);
  // A failed Init leaves the manager finished, not ready for another attempt.
  EXPECT_EQ(manager->GetState(), ComponentManager::kShutDown);
  manager->Release();
  // Destroyed by that release: the loaders made on the way no longer hold it.
  void* out = &out;
  EXPECT_EQ(weak->QueryReferent(qvIComponentManager::kIID, &out), KEL_E_POINTER);
}

}  // namespace
