// Factories, instances and ID lookups through the process's component manager.
#include <gtest/gtest.h>

#include "test_components.h"

using namespace testing_components;

namespace {

// Registers counter factories and library locations, then checks what the process's component
// manager creates, finds and forgets. The manager is used through three views: m_components
// creates objects, m_registrar registers and replaces, and m_legacy looks things up and lets the
// caller choose whether to replace. Creation by contract ID and by class ID must end at the same
// factory. Counter::made and the tag of a made object show how many were built and by which
// constructor.
const qvID kCid1 = {0x5E110001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
const qvID kCid2 = {0x5E110002, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
// Not registered by the tests here, so lookups by class ID have something to miss.
const qvID kUnknown = {0x5E11FFFF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    // One test compares the number of counters made with an exact value, so the count must start
    // at zero.
    Counter::Reset();
    ASSERT_EQ(KEL_GetComponents(m_components.Receive()), KEL_OK);
    ASSERT_EQ(KEL_GetRegistrar(m_registrar.Receive()), KEL_OK);
    m_legacy =
        kelcore::InterfacePtr<qvILegacyComponentManager>::Adopt(Query<qvILegacyComponentManager>(m_components.Get()));
    ASSERT_TRUE(m_legacy);
  }

  kelcore::InterfacePtr<qvIComponentManager> m_components;
  kelcore::InterfacePtr<qvIComponentRegistrar> m_registrar;
  kelcore::InterfacePtr<qvILegacyComponentManager> m_legacy;
};

TEST_F(Registration, UnknownClassesAreNotRegisteredAndLeaveANullResult) {
  // Points to itself so that it is not null; the checks below then prove that each failing call
  // cleared it. It is set again before each call.
  void* out = &out;
  EXPECT_EQ(m_components->CreateInstanceByContractID("@test/nothing-here;1", nullptr, qvIBase::kIID, &out),
            KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
  out = &out;
  EXPECT_EQ(m_components->CreateInstance(kUnknown, nullptr, qvIBase::kIID, &out), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
  out = &out;
  EXPECT_EQ(m_components->GetClassObject(kUnknown, qvIFactory::kIID, &out), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
  bool registered = true;
  // Asking whether an ID is registered succeeds and answers false, while looking the same ID up is
  // an error.
  EXPECT_EQ(m_registrar->IsContractIDRegistered("@test/nothing-here;1", &registered), KEL_OK);
  EXPECT_FALSE(registered);
  qvID cid;
  EXPECT_EQ(m_legacy->LookUpClassID("@test/nothing-here;1", &cid), KEL_E_CLASS_NOT_REGISTERED);
}

TEST_F(Registration, RegisteredFactoryCreatesByClassAndContractID) {
  qvComponentInfo info = CounterInfo(kCid1, "@test/counter-one;1");
  auto factory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&info));
  ASSERT_EQ(m_registrar->RegisterFactory(kCid1, "Counter", "@test/counter-one;1", factory.Get()), KEL_OK);

  kelcore::InterfacePtr<qvIBase> a, b;
  ASSERT_EQ(m_components->CreateInstance(kCid1, nullptr, qvIBase::kIID, a.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(m_components->CreateInstanceByContractID("@test/counter-one;1", nullptr, qvIBase::kIID, b.ReceiveVoid()),
            KEL_OK);
  // Two live objects at different addresses, and a count of 2: each creation builds a new counter.
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(Counter::made, 2);

  kelcore::InterfacePtr<qvIFactory> found;
  EXPECT_EQ(m_legacy->FindFactory(kCid1, found.Receive()), KEL_OK);
  // The lookup hands back the very object that was registered, not a wrapper around it.
  EXPECT_EQ(found.Get(), factory.Get());
  bool registered = false;
  EXPECT_EQ(m_registrar->IsCIDRegistered(kCid1, &registered), KEL_OK);
  EXPECT_TRUE(registered);
  qvID cid = {};
  EXPECT_EQ(m_legacy->LookUpClassID("@test/counter-one;1", &cid), KEL_OK);
  EXPECT_EQ(cid, kCid1);
}

TEST_F(Registration, RegisteringAgainWithoutReplaceIsRefused) {
  // Same class and contract ID but different constructors: objects from CounterA carry the tag 1,
  // those from CounterB the tag 2. The tag therefore tells which factory answered.
  qvComponentInfo first = CounterInfo(kCid1, "@test/counter-one;1", CounterA);
  qvComponentInfo second = CounterInfo(kCid1, "@test/counter-one;1", CounterB);
  auto a = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&first));
  auto b = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&second));
  ASSERT_EQ(m_legacy->RegisterFactory(kCid1, "Counter", "@test/counter-one;1", a.Get(), false), KEL_OK);
  // The last argument forbids replacing, so the class keeps its first factory and the caller is
  // told that one exists.
  EXPECT_EQ(m_legacy->RegisterFactory(kCid1, "Counter", "@test/counter-one;1", b.Get(), false),
            KEL_E_FACTORY_EXISTS);
  kelcore::InterfacePtr<qvIBase> made;
  ASSERT_EQ(m_components->CreateInstanceByContractID("@test/counter-one;1", nullptr, qvIBase::kIID,
                                                     made.ReceiveVoid()),
            KEL_OK);
  EXPECT_EQ(TagOf(made.Get()), 1);  // the first factory still answers
}

TEST_F(Registration, TheRegistrarReplacesAFactoryAndItsContractID) {
  qvComponentInfo first = CounterInfo(kCid1, "@test/counter-one;1", CounterA);
  qvComponentInfo second = CounterInfo(kCid1, "@test/counter-one;1", CounterB);
  auto a = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&first));
  auto b = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&second));
  ASSERT_EQ(m_registrar->RegisterFactory(kCid1, "Counter", "@test/counter-one;1", a.Get()), KEL_OK);
  // The registrar's call has no replace argument: registering again succeeds and the new factory
  // takes over.
  ASSERT_EQ(m_registrar->RegisterFactory(kCid1, "Counter", "@test/counter-one;1", b.Get()), KEL_OK);
  kelcore::InterfacePtr<qvIBase> byContract, byClass;
  ASSERT_EQ(m_components->CreateInstanceByContractID("@test/counter-one;1", nullptr, qvIBase::kIID,
                                                     byContract.ReceiveVoid()),
            KEL_OK);
  ASSERT_EQ(m_components->CreateInstance(kCid1, nullptr, qvIBase::kIID, byClass.ReceiveVoid()), KEL_OK);
  // Both ways of creating must reach the second factory. A tag of 1 from either would mean that it
  // still led to the replaced one.
  EXPECT_EQ(TagOf(byContract.Get()), 2);
  EXPECT_EQ(TagOf(byClass.Get()), 2);

  // Only the factory in place can be unregistered; that removes the class
  // and its contract ID.
  EXPECT_EQ(m_registrar->UnregisterFactory(kCid1, a.Get()), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(m_registrar->UnregisterFactory(kCid1, b.Get()), KEL_OK);
  bool registered = true;
  EXPECT_EQ(m_registrar->IsCIDRegistered(kCid1, &registered), KEL_OK);
  EXPECT_FALSE(registered);
  EXPECT_EQ(m_registrar->IsContractIDRegistered("@test/counter-one;1", &registered), KEL_OK);
  EXPECT_FALSE(registered);
  // With the class gone, its contract ID must not lead anywhere either.
  void* out = &out;
  EXPECT_EQ(m_components->CreateInstanceByContractID("@test/counter-one;1", nullptr, qvIBase::kIID, &out),
            KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
}

TEST_F(Registration, ContractIDToCIDHandsOutACopyAndCIDToContractIDFails) {
  qvComponentInfo info = CounterInfo(kCid2, "@test/counter-two;1");
  auto factory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&info));
  ASSERT_EQ(m_registrar->RegisterFactory(kCid2, "Counter", "@test/counter-two;1", factory.Get()), KEL_OK);

  qvID* cid = nullptr;
  ASSERT_EQ(m_registrar->ContractIDToCID("@test/counter-two;1", &cid), KEL_OK);
  ASSERT_NE(cid, nullptr);
  EXPECT_EQ(*cid, kCid2);
  // The ID is an allocated copy that belongs to the caller.
  KEL_Free(cid);

  // The copy has just been freed. A fresh non-null value lets the null check below show that the
  // failing call wrote the result.
  cid = reinterpret_cast<qvID*>(&cid);
  EXPECT_EQ(m_registrar->ContractIDToCID("@test/Counter-Two;1", &cid), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(cid, nullptr);  // contract IDs match case-sensitively

  char* text = nullptr;
  // Fails even though the class was registered with a contract ID above: the lookup in this
  // direction does not find it.
  EXPECT_EQ(m_registrar->CIDToContractID(kCid2, &text), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(text, nullptr);
}

TEST_F(Registration, LocationsAreRegisteredWithoutAnEmptyContractID) {
  char* location = nullptr;
  // No file gives an empty text, not a null one, and the caller still has to free it.
  ASSERT_EQ(m_legacy->LocationTextForFile(nullptr, &location), KEL_OK);
  ASSERT_NE(location, nullptr);
  EXPECT_STREQ(location, "");
  KEL_Free(location);
  // An empty contract ID registers the class alone, so the checks below find the class but no
  // entry for "".
  ASSERT_EQ(m_registrar->RegisterFactoryLocation(kCid2, "Counter", "", nullptr, "abs:C:\\none\\x.dll", nullptr),
            KEL_OK);
  bool registered = true;
  EXPECT_EQ(m_registrar->IsContractIDRegistered("", &registered), KEL_OK);
  EXPECT_FALSE(registered);
  EXPECT_EQ(m_registrar->IsCIDRegistered(kCid2, &registered), KEL_OK);
  EXPECT_TRUE(registered);
  // A location registration does not replace a factory object in memory.
  qvComponentInfo info = CounterInfo(kCid1, nullptr);
  auto factory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&info));
  ASSERT_EQ(m_registrar->RegisterFactory(kCid1, "Counter", nullptr, factory.Get()), KEL_OK);
  // The class already has a factory object, so giving it a location is refused as an invalid
  // argument.
  EXPECT_EQ(m_registrar->RegisterFactoryLocation(kCid1, "Counter", nullptr, nullptr, "abs:C:\\x.dll", nullptr),
            KEL_E_INVALIDARG);
}

TEST_F(Registration, ALocationWhoseLibraryIsMissingCannotCreate) {
  // Registering succeeds although the library is not there; its absence shows only when an object
  // is asked for.
  ASSERT_EQ(m_legacy->RegisterComponent(kCid2, "Counter", "@test/missing-module;1",
                                        "abs:C:\\no-such-folder\\missing.dll", true, true),
            KEL_OK);
  void* out = &out;
  // A library that cannot be loaded gives the same error as a class that was never registered, so
  // this code alone does not show that the class is unknown.
  EXPECT_EQ(m_components->CreateInstanceByContractID("@test/missing-module;1", nullptr, qvIBase::kIID, &out),
            KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
  // The class stays registered until its location is unregistered, in any case.
  EXPECT_EQ(m_legacy->UnregisterComponent(kCid2, "ABS:c:\\NO-SUCH-FOLDER\\missing.dll"), KEL_OK);
  bool registered = true;
  EXPECT_EQ(m_registrar->IsCIDRegistered(kCid2, &registered), KEL_OK);
  EXPECT_FALSE(registered);
  // The contract ID goes together with the class.
  EXPECT_EQ(m_registrar->IsContractIDRegistered("@test/missing-module;1", &registered), KEL_OK);
  EXPECT_FALSE(registered);
}

}  // namespace
