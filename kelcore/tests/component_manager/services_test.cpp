// Services: one object per class, made on first request and kept.
#include <gtest/gtest.h>

#include "test_components.h"

using namespace testing_components;

namespace {

const qvID kServiceCid = {0x5E120001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
const qvID kOtherCid = {0x5E120002, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// The counts in Counter are static and carry over between tests, so SetUp clears them before
// anything is made. It then registers one class under both a class ID and a contract ID, without
// creating an instance of it.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    Counter::Reset();
    ASSERT_EQ(KEL_GetServices(m_services.Receive()), KEL_OK);
    ASSERT_EQ(KEL_GetRegistrar(m_registrar.Receive()), KEL_OK);
    // Query returns a pointer that already carries the reference QueryInterface added, so it is
    // adopted and the smart pointer becomes its owner.
    m_legacy = kelcore::InterfacePtr<qvILegacyServiceManager>::Adopt(Query<qvILegacyServiceManager>(m_services.Get()));
    ASSERT_TRUE(m_legacy);
    m_info = CounterInfo(kServiceCid, "@test/counter-service;1");
    m_factory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&m_info));
    ASSERT_EQ(m_registrar->RegisterFactory(kServiceCid, "Counter", "@test/counter-service;1", m_factory.Get()),
              KEL_OK);
  }

  // Declared before m_factory because members are destroyed in reverse order: the factory reads
  // this record, so the record has to go after the fixture's reference to the factory.
  qvComponentInfo m_info;
  kelcore::InterfacePtr<qvIFactory> m_factory;
  kelcore::InterfacePtr<qvIServiceManager> m_services;
  kelcore::InterfacePtr<qvIComponentRegistrar> m_registrar;
  kelcore::InterfacePtr<qvILegacyServiceManager> m_legacy;
};

TEST_F(Services, AServiceIsMadeOnceAndAgainAfterUnregistering) {
  // Starts as true so that the later check for false proves the call wrote the value even though
  // it returned an error.
  bool instantiated = true;
  EXPECT_EQ(m_services->IsServiceInstantiated(kServiceCid, qvIBase::kIID, &instantiated),
            KEL_E_SERVICE_NOT_AVAILABLE);
  EXPECT_FALSE(instantiated);

  kelcore::InterfacePtr<qvIBase> first, second, byContract;
  ASSERT_EQ(m_services->GetService(kServiceCid, qvIBase::kIID, first.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(m_services->GetService(kServiceCid, qvIBase::kIID, second.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(Counter::made, 1);
  EXPECT_EQ(m_services->IsServiceInstantiated(kServiceCid, qvIBase::kIID, &instantiated), KEL_OK);
  EXPECT_TRUE(instantiated);

  // The contract ID names the same entry, so the same object.
  ASSERT_EQ(m_services->GetServiceByContractID("@test/counter-service;1", qvIBase::kIID, byContract.ReceiveVoid()),
            KEL_OK);
  EXPECT_EQ(byContract.Get(), first.Get());

  // Unregistering drops the kept object but not the class. A second call finds nothing to drop,
  // while the next GetService can still make a new object through the factory.
  EXPECT_EQ(m_legacy->UnregisterService(kServiceCid), KEL_OK);
  EXPECT_EQ(m_legacy->UnregisterService(kServiceCid), KEL_E_SERVICE_NOT_AVAILABLE);
  kelcore::InterfacePtr<qvIBase> fresh;
  ASSERT_EQ(m_services->GetService(kServiceCid, qvIBase::kIID, fresh.ReceiveVoid()), KEL_OK);
  // The test still holds the old object here, so its address cannot have been reused and a
  // different pointer really means a different object.
  EXPECT_NE(fresh.Get(), first.Get());
  EXPECT_EQ(Counter::made, 2);

  first.Reset();
  second.Reset();
  byContract.Reset();
  EXPECT_EQ(Counter::live, 1);  // the manager keeps only the current one
}

TEST_F(Services, AServiceMadeForAnInterfaceItLacksIsNotKept) {
  void* out = &out;
  // Counter answers qvIBase only, so the request fails. The live count of 0 shows that the object
  // made along the way was destroyed rather than stored.
  EXPECT_EQ(m_services->GetService(kServiceCid, qvIFactory::kIID, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Counter::live, 0);

  kelcore::InterfacePtr<qvIBase> service;
  ASSERT_EQ(m_services->GetService(kServiceCid, qvIBase::kIID, service.ReceiveVoid()), KEL_OK);
  bool instantiated = true;
  // A service now exists, so the error is about the missing interface and not about availability;
  // the flag is still set to false.
  EXPECT_EQ(m_services->IsServiceInstantiated(kServiceCid, qvIFactory::kIID, &instantiated), KEL_E_NOINTERFACE);
  EXPECT_FALSE(instantiated);
}

TEST_F(Services, RegisteredObjectsAreHandedOutAsServices) {
  // A Counter starts with no references, so this AddRef is the test's own. It keeps the object
  // alive until the final Release.
  Counter* object = new Counter(7);
  object->AddRef();
  ASSERT_EQ(m_legacy->RegisterService(kOtherCid, object), KEL_OK);
  EXPECT_EQ(m_legacy->RegisterService(kOtherCid, object), KEL_E_FAIL);
  kelcore::InterfacePtr<qvIBase> got;
  ASSERT_EQ(m_services->GetService(kOtherCid, qvIBase::kIID, got.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(got.Get(), object);
  // A service-only entry has no factory to make instances with.
  auto components = kelcore::InterfacePtr<qvIComponentManager>::Adopt(Query<qvIComponentManager>(m_services.Get()));
  void* out = &out;
  EXPECT_EQ(components->CreateInstance(kOtherCid, nullptr, qvIBase::kIID, &out), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);

  // The same object may be registered again under a contract ID, here one that belongs to no
  // registered class.
  ASSERT_EQ(m_legacy->RegisterService("@test/registered-only;1", object), KEL_OK);
  kelcore::InterfacePtr<qvIBase> byContract;
  ASSERT_EQ(m_services->GetServiceByContractID("@test/registered-only;1", qvIBase::kIID, byContract.ReceiveVoid()),
            KEL_OK);
  EXPECT_EQ(byContract.Get(), object);
  EXPECT_EQ(m_legacy->UnregisterService("@test/registered-only;1"), KEL_OK);
  EXPECT_EQ(m_legacy->UnregisterService(kOtherCid), KEL_OK);
  got.Reset();
  byContract.Reset();
  // Both registrations and both smart pointers have let go by now, so a result of 0 proves the
  // manager gave back every reference it took.
  EXPECT_EQ(object->Release(), 0u);
}

// Carries the arguments and the answer of one thread. The services pointer is borrowed from the
// fixture, and a successful result holds a reference the test must release.
struct ServiceRequest {
  qvIServiceManager* services;
  qvIBase* result;
  qvresult rv;
};

DWORD WINAPI RequestService(void* arg) {
  auto* request = static_cast<ServiceRequest*>(arg);
  request->rv = request->services->GetService(kServiceCid, qvIBase::kIID, reinterpret_cast<void**>(&request->result));
  return 0;
}

TEST_F(Services, TwoThreadsAskingAtOnceGetOneObject) {
  // Both constructors run at the same time: each waits for the other.
  Counter::rendezvous = 2;
  // Each rv starts as a failure, so a thread that never stored its answer cannot pass for a
  // successful one.
  ServiceRequest requests[2] = {{m_services.Get(), nullptr, KEL_E_FAIL}, {m_services.Get(), nullptr, KEL_E_FAIL}};
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, RequestService, &requests[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  // Waits for both threads before their requests are read. The 20 s limit is longer than the 5 s a
  // constructor may wait for its partner.
  ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 20000), WAIT_OBJECT_0);
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  Counter::rendezvous = 0;

  ASSERT_EQ(requests[0].rv, KEL_OK);
  ASSERT_EQ(requests[1].rv, KEL_OK);
  EXPECT_EQ(Counter::made, 2);  // both were made...
  EXPECT_EQ(requests[0].result, requests[1].result);  // ...but both callers got the one kept
  kelcore::InterfacePtr<qvIBase> later;
  ASSERT_EQ(m_services->GetService(kServiceCid, qvIBase::kIID, later.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(later.Get(), requests[0].result);
  // Each caller received its own reference to the shared object, so both are released. The one
  // live object left is the manager's; the losing one is already gone.
  requests[0].result->Release();
  requests[1].result->Release();
  later.Reset();
  EXPECT_EQ(Counter::live, 1);
}

}  // namespace
