/*
 * Checks factories built from a single component record and modules built from a table of such
 * records. The factory tests create objects through the record's constructor and read its data
 * back. The module tests ask for class objects or self-registration and compare what a
 * FakeRegistrar recorded. Constructors, destructors and registration hooks report through counters
 * at file level, so each module test resets them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <windows.h>

#include "fake_registrar.h"

namespace {

// A tiny component: answers qvIBase only.
struct Counter final : qvIBase {
  // Starts at 0; CounterConstructor adds the first reference before it queries the object.
  int32 refs = 0;
  static int32 live;
  Counter() { KEL_AtomicIncrement(&live); }
  ~Counter() { KEL_AtomicDecrement(&live); }
  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return KEL_AtomicIncrement(&refs); }
  uint32 __stdcall Release() override {
    int32 n = KEL_AtomicDecrement(&refs);
    if (n == 0) delete this;
    return n;
  }
};
int32 Counter::live = 0;

// Holds a temporary reference around the query: if the interface is refused, the Release takes the
// count from 1 to 0 and deletes the object, otherwise the caller's reference remains.
qvresult __cdecl CounterConstructor(qvIBase* outer, const qvID& iid, void** out) {
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  Counter* c = new Counter;
  c->AddRef();
  qvresult rv = c->QueryInterface(iid, out);
  c->Release();
  return rv;
}

int g_factoryDestroyed = 0;
void __cdecl OnFactoryDestroyed() { ++g_factoryDestroyed; }

const qvID kCidA = {0xAAAA0001, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
const qvID kCidB = {0xAAAA0002, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
const qvID kCidC = {0xAAAA0003, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
// Appears in no record of kComponents, so a module has to refuse it.
const qvID kUnknown = {0xBBBB0000, 0, 0, {0}};

// The object must not be null. A non-null result carries a reference that the caller releases.
template <class T>
T* Query(qvIBase* obj) {
  void* out = nullptr;
  return KEL_SUCCEEDED(obj->QueryInterface(T::kIID, &out)) ? static_cast<T*>(out) : nullptr;
}

}  // namespace

TEST(GenericFactory, CreatesThroughTheRecordAndDescribesIt) {
  // The record below holds the address of this variable, which lets the test watch the factory set
  // it and clear it again.
  qvIClassInfo* cell = nullptr;
  qvComponentInfo info{"Counter", kCidA, "@test/counter;1", CounterConstructor, nullptr, nullptr,
                       OnFactoryDestroyed, nullptr, nullptr, &cell, 0x20};
  g_factoryDestroyed = 0;
  qvIGenericFactory* factory = nullptr;
  ASSERT_EQ(KEL_NewFactory(&factory, &info), KEL_OK);

  qvIClassInfo* classInfo = Query<qvIClassInfo>(factory);
  ASSERT_NE(classInfo, nullptr);
  EXPECT_EQ(cell, classInfo);  // the record's cell points at the live factory
  uint32 flags = 0, language = 0;
  EXPECT_EQ(classInfo->GetFlags(&flags), KEL_OK);
  EXPECT_EQ(flags, 0x20u);
  EXPECT_EQ(classInfo->GetLanguage(&language), KEL_OK);
  EXPECT_EQ(language, 1u);
  char* text = nullptr;
  EXPECT_EQ(classInfo->GetContractID(&text), KEL_OK);
  EXPECT_STREQ(text, "@test/counter;1");
  // The returned strings and the class ID belong to the caller, who frees each with KEL_Free.
  KEL_Free(text);
  EXPECT_EQ(classInfo->GetClassDescription(&text), KEL_OK);
  EXPECT_STREQ(text, "Counter");
  KEL_Free(text);
  qvID* cid = nullptr;
  EXPECT_EQ(classInfo->GetClassID(&cid), KEL_OK);
  EXPECT_EQ(*cid, kCidA);
  KEL_Free(cid);
  // Both outputs start with values other than zero, so the checks for 0 and null prove that
  // GetInterfaces wrote them.
  uint32 count = 7;
  qvID** ids = reinterpret_cast<qvID**>(&count);
  EXPECT_EQ(classInfo->GetInterfaces(&count, &ids), KEL_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ids, nullptr);
  classInfo->Release();

  qvIFactory* plain = Query<qvIFactory>(factory);
  ASSERT_NE(plain, nullptr);
  void* obj = nullptr;
  EXPECT_EQ(plain->CreateInstance(nullptr, qvIBase::kIID, &obj), KEL_OK);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Counter::live, 1);
  // This is the object's only reference, so releasing it brings the live count back to 0.
  static_cast<qvIBase*>(obj)->Release();
  EXPECT_EQ(Counter::live, 0);
  plain->Release();

  // The references taken through Query were released above, so this is the last one. Destroying
  // the factory runs the record's callback once and clears the cell.
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(g_factoryDestroyed, 1);
  EXPECT_EQ(cell, nullptr);  // cleared with the factory
}

TEST(GenericFactory, WithoutAConstructorTheClassIsNotRegistered) {
  // The record has neither a contract ID nor a constructor. The factory can still be made and
  // describe the class; only creating an instance fails.
  qvComponentInfo info{"Bare", kCidA, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  qvIGenericFactory* factory = nullptr;
  ASSERT_EQ(KEL_NewFactory(&factory, &info), KEL_OK);
  void* obj = &obj;
  EXPECT_EQ(factory->CreateInstance(nullptr, qvIBase::kIID, &obj), KEL_E_CLASS_NOT_REGISTERED);
  // Starts non-null so that the null check below shows that a missing contract ID is reported as
  // null, with success as the result.
  char* text = reinterpret_cast<char*>(&obj);
  EXPECT_EQ(factory->QueryInterface(qvIClassInfo::kIID, reinterpret_cast<void**>(&obj)), KEL_OK);
  auto* classInfo = static_cast<qvIClassInfo*>(obj);
  EXPECT_EQ(classInfo->GetContractID(&text), KEL_OK);
  EXPECT_EQ(text, nullptr);
  classInfo->Release();
  factory->Release();
}

namespace {
int g_moduleCtorCalls = 0;
// What ModuleCtor returns. A test sets it to an error to make the module's initialisation fail.
qvresult g_moduleCtorResult = KEL_OK;
int g_moduleDtorCalls = 0;
qvresult __cdecl ModuleCtor(qvIModule*) {
  ++g_moduleCtorCalls;
  return g_moduleCtorResult;
}
void __cdecl ModuleDtor(qvIModule*) { ++g_moduleDtorCalls; }

int g_selfRegistrations = 0;
// The registration hook of record A. It checks that it is handed its own record and counts how
// often it runs.
qvresult __cdecl ExtraRegistration(qvIComponentManager*, qvIFile*, const char*, const char*,
                                   const qvComponentInfo* info) {
  ++g_selfRegistrations;
  EXPECT_EQ(info->m_cid, kCidA);
  return KEL_OK;
}

// The three records cover the cases a module tells apart: a constructor without the eager flag, no
// constructor, and a constructor with the flag. Tests rely on the order, since A is expected to be
// registered before C.
const qvComponentInfo kComponents[] = {
    {"A", kCidA, "@test/a;1", CounterConstructor, ExtraRegistration, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"B without constructor", kCidB, "@test/b;1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"C eager", kCidC, "@test/c;1", CounterConstructor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     KEL_COMPONENT_EAGER_FACTORY},
};

// The 3 is the number of records in kComponents and must change with the table. The caller owns
// the returned module and releases it, which is what lets ModuleDtor run.
qvIModule* NewTestModule() {
  qvModuleInfo info{1, "test-module", kComponents, 3, ModuleCtor, ModuleDtor, 0};
  qvIModule* module = nullptr;
  EXPECT_EQ(KEL_NewModule(&info, &module), KEL_OK);
  return module;
}

// Also restores the constructor result, because the failure set by one test would otherwise carry
// over into the next.
void ResetModuleCounters() {
  g_moduleCtorCalls = 0;
  g_moduleCtorResult = KEL_OK;
  g_moduleDtorCalls = 0;
  g_selfRegistrations = 0;
}
}  // namespace

TEST(GenericModule, InitialisesOnceAndRegistersOnlyEagerRecordsWithConstructors) {
  ResetModuleCounters();
  FakeRegistrar registrar;
  qvIModule* module = NewTestModule();
  ASSERT_NE(module, nullptr);

  void* out = &out;
  // Even a request for an unknown class initialises the module first, so the constructor has run
  // and the eager class is registered although the answer is an error.
  EXPECT_EQ(module->GetClassObject(&registrar, kUnknown, qvIFactory::kIID, &out), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_moduleCtorCalls, 1);
  // A has a constructor and no eager flag: not registered; B has none: kept
  // in the module's list; C is eager: registered.
  ASSERT_EQ(registrar.calls.size(), 1u);
  EXPECT_EQ(registrar.calls[0].what, "factory");
  EXPECT_EQ(registrar.calls[0].cid, kCidC);
  EXPECT_EQ(registrar.calls[0].contractId, "@test/c;1");

  // A was not registered with the manager, yet the module still supplies a factory for it on
  // request. The checks below show that this neither initialises nor registers again.
  ASSERT_EQ(module->GetClassObject(&registrar, kCidA, qvIFactory::kIID, &out), KEL_OK);
  auto* factory = static_cast<qvIFactory*>(out);
  void* obj = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, qvIBase::kIID, &obj), KEL_OK);
  static_cast<qvIBase*>(obj)->Release();
  factory->Release();
  EXPECT_EQ(g_moduleCtorCalls, 1);
  EXPECT_EQ(registrar.calls.size(), 1u);

  // The factory and its object were released above, so this drops the last reference and the
  // module destructor runs.
  EXPECT_EQ(module->Release(), 0u);
  EXPECT_EQ(g_moduleDtorCalls, 1);
  EXPECT_EQ(registrar.refs, 1);  // every registrar reference given back
}

TEST(GenericModule, AFailingConstructorFailsEveryRequestAndRegistersNothing) {
  ResetModuleCounters();
  g_moduleCtorResult = KEL_E_OUTOFMEMORY;
  FakeRegistrar registrar;
  qvIModule* module = NewTestModule();
  void* out = nullptr;
  // A failed constructor is not remembered as done: the second request calls it again and gets the
  // same error.
  EXPECT_EQ(module->GetClassObject(&registrar, kCidA, qvIFactory::kIID, &out), KEL_E_OUTOFMEMORY);
  EXPECT_EQ(module->GetClassObject(&registrar, kCidA, qvIFactory::kIID, &out), KEL_E_OUTOFMEMORY);
  EXPECT_EQ(g_moduleCtorCalls, 2);  // tried again each time
  EXPECT_TRUE(registrar.calls.empty());
  module->Release();
  // The destructor is paired with a successful constructor, so it is skipped here.
  EXPECT_EQ(g_moduleDtorCalls, 0);  // never initialised
}

TEST(GenericModule, RegisterSelfAndUnregisterSelfWalkTheRecords) {
  ResetModuleCounters();
  FakeRegistrar registrar;
  qvIModule* module = NewTestModule();
  qvIFile* location = reinterpret_cast<qvIFile*>(0x1234);  // passed through, never used
  EXPECT_EQ(module->RegisterSelf(&registrar, location, "loader", "application/x-quorbel-native"), KEL_OK);
  // B is left out because nothing could create it. The eager flag plays no part here, so A is
  // registered as well as C.
  ASSERT_EQ(registrar.calls.size(), 2u);  // A and C have constructors
  EXPECT_EQ(registrar.calls[0].cid, kCidA);
  EXPECT_EQ(registrar.calls[0].what, "location");
  EXPECT_EQ(registrar.calls[0].loaderText, "loader");
  EXPECT_EQ(registrar.calls[0].type, "application/x-quorbel-native");
  EXPECT_EQ(registrar.calls[0].file, location);
  EXPECT_EQ(registrar.calls[1].cid, kCidC);
  // Only record A carries a registration hook, so one run is expected for the two registered
  // classes.
  EXPECT_EQ(g_selfRegistrations, 1);

  registrar.calls.clear();
  registrar.registerResult = KEL_E_FAIL;
  EXPECT_EQ(module->RegisterSelf(&registrar, location, "loader", nullptr), KEL_E_FAIL);
  // The one call is A's, recorded before its failure was returned; C is never reached.
  EXPECT_EQ(registrar.calls.size(), 1u);  // stops at the first failure

  registrar.calls.clear();
  EXPECT_EQ(module->UnregisterSelf(&registrar, location, "loader"), KEL_OK);
  // Unlike RegisterSelf, this includes B, which has no constructor, giving three calls for three
  // records.
  EXPECT_EQ(registrar.calls.size(), 3u);  // every record, results ignored

  // Starts as true so that the check for false proves the call wrote it despite returning an
  // error.
  bool canUnload = true;
  EXPECT_EQ(module->CanUnload(&registrar, &canUnload), KEL_E_FAIL);
  EXPECT_FALSE(canUnload);
  EXPECT_EQ(module->CanUnload(&registrar, nullptr), KEL_E_POINTER);
  module->Release();
}

namespace {
// A module constructor slow enough that a second thread arrives while the
// first is still initialising.
qvresult __cdecl SlowModuleCtor(qvIModule*) {
  // The increment is atomic so that two constructors running at once would both be counted and the
  // check for 1 would fail. The cast fits because int has 32 bits on Windows.
  KEL_AtomicIncrement(reinterpret_cast<int32*>(&g_moduleCtorCalls));
  Sleep(100);
  return KEL_OK;
}

// One per thread, so the threads write their answers to separate places. The test reads them only
// after both threads have ended.
struct ThreadArgs {
  qvIModule* module;
  FakeRegistrar* registrar;
  qvresult result;
  size_t registeredWhenAnswered;
};

DWORD WINAPI AskForC(LPVOID p) {
  auto* a = static_cast<ThreadArgs*>(p);
  void* out = nullptr;
  a->result = a->module->GetClassObject(a->registrar, kCidC, qvIFactory::kIID, &out);
  // Taken straight after the answer. A caller let through during the constructor's 100 ms sleep
  // would see 0 here, as C is registered only after the constructor succeeds.
  a->registeredWhenAnswered = a->registrar->calls.size();
  // GetClassObject gave this thread its own reference to the factory, which is returned before the
  // module is released.
  if (out) static_cast<qvIBase*>(out)->Release();
  return 0;
}
}  // namespace

TEST(GenericModule, TwoThreadsAskingAtOnceInitialiseOnce) {
  ResetModuleCounters();
  FakeRegistrar registrar;
  qvModuleInfo info{1, "slow", kComponents, 3, SlowModuleCtor, nullptr, 0};
  qvIModule* module = nullptr;
  ASSERT_EQ(KEL_NewModule(&info, &module), KEL_OK);
  // Results start as failures and counts as 0, so a thread that did nothing cannot satisfy the
  // checks.
  ThreadArgs a{module, &registrar, KEL_E_FAIL, 0}, b{module, &registrar, KEL_E_FAIL, 0};
  HANDLE ta = CreateThread(nullptr, 0, AskForC, &a, 0, nullptr);
  HANDLE tb = CreateThread(nullptr, 0, AskForC, &b, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(ta, 10000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(tb, 10000), WAIT_OBJECT_0);
  CloseHandle(ta);
  CloseHandle(tb);
  EXPECT_EQ(a.result, KEL_OK);
  EXPECT_EQ(b.result, KEL_OK);
  EXPECT_EQ(g_moduleCtorCalls, 1);
  EXPECT_EQ(registrar.calls.size(), 1u);  // C registered once
  // Neither caller is answered before the module finished initialising.
  EXPECT_EQ(a.registeredWhenAnswered, 1u);
  EXPECT_EQ(b.registeredWhenAnswered, 1u);
  module->Release();
}
