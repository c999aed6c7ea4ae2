// The exception service: providers by error module, a current exception per
// thread, and the end of the service while threads still use it.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "framework_objects.h"

using namespace testsupport;

namespace {

// A counted exception; `live` tells how many are still held by anyone.
class TestException final : public qvIException {
 public:
  // Starts with no references, so whoever makes one has to call AddRef before handing it on.
  explicit TestException(qvresult code) : m_code(code) { KEL_AtomicIncrement(&live); }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIException::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override {
    // The new count is kept in a local, because the members are gone after the delete.
    int32 n = KEL_AtomicDecrement(&m_refs);
    if (n == 0) {
      KEL_AtomicDecrement(&live);
      delete this;
    }
    return n;
  }
  KEL_METHOD GetResult(qvresult* out) override {
    *out = m_code;
    return KEL_OK;
  }
  // Shared by all instances, so SetUp resets it before each test counts on it.
  static inline int32 live = 0;

 private:
  // Private, so that an exception can only go through Release and never sit on the stack.
  ~TestException() = default;
  int32 m_refs = 0;
  qvresult m_code;
};

// Hands out its own exception for every code; counts how often it is asked.
class TestProvider final : public qvIExceptionProvider {
 public:
  // The provider keeps a reference of its own for as long as it lives, which is why one exception
  // still counts as live while a provider exists.
  explicit TestProvider(qvresult code) : m_exception(new TestException(code)) { m_exception->AddRef(); }
  ~TestProvider() { m_exception->Release(); }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIExceptionProvider::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  // Never deletes, as the tests keep their providers on the stack. They watch m_refs to learn
  // whether the service still holds one.
  KEL_METHOD_(uint32) Release() override { return KEL_AtomicDecrement(&m_refs); }
  KEL_METHOD GetException(qvresult, qvIException*, qvIException** out) override {
    ++m_asked;
    m_exception->AddRef();
    *out = m_exception;
    return KEL_OK;
  }
  int32 m_refs = 0;
  int m_asked = 0;
  TestException* m_exception;
};

// The caller owns the single reference; the tests pass it to Adopt, or release it by hand.
qvIException* NewException(qvresult code) {
  auto* e = new TestException(code);
  e->AddRef();
  return e;
}

class ExceptionService : public ::testing::Test {
 protected:
  void SetUp() override {
    TestException::live = 0;
    m_service = NewByContractID<qvIExceptionService>(KEL_EXCEPTION_SERVICE_CONTRACTID);
    ASSERT_TRUE(m_service);
  }
  // The topic KEL_Shutdown sends first; the service registered for it when made.
  void ShutDownService() {
    // Sends just this one topic instead of shutting the framework down, so the test can go on
    // calling the service and see how it answers.
    kelcore::InterfacePtr<qvIObserverService> observers =
        ServiceByContractID<qvIObserverService>(KEL_OBSERVER_SERVICE_CONTRACTID);
    ASSERT_TRUE(observers);
    observers->NotifyObservers(nullptr, "corix-shutdown", nullptr);
  }
  kelcore::InterfacePtr<qvIExceptionService> m_service;
};

// The digits 0x52 and 0x47 are 82 and 71, both 69 above the module numbers 13 and 2 that the tests
// work with.
const qvresult kFileCode = KEL_RESULT(0x80520012);    // error module 13
const qvresult kStreamCode = KEL_RESULT(0x80470002);  // error module 2

TEST_F(ExceptionService, AsksTheProviderOfTheCodesModule) {
  TestProvider files(kFileCode);
  auto fallback = kelcore::InterfacePtr<qvIException>::Adopt(NewException(KEL_E_FAIL));
  ASSERT_EQ(m_service->AddExceptionProvider(&files, 13), KEL_OK);
  // The service holds exactly one reference to a provider it has been given.
  EXPECT_EQ(files.m_refs, 1);

  kelcore::InterfacePtr<qvIException> found;
  ASSERT_EQ(m_service->GetExceptionForCode(kFileCode, fallback.Get(), found.Receive()), KEL_OK);
  EXPECT_EQ(found.Get(), files.m_exception);
  EXPECT_EQ(files.m_asked, 1);
  // Another module has no provider: the default comes back, with a reference.
  ASSERT_EQ(m_service->GetExceptionForCode(kStreamCode, fallback.Get(), found.Receive()), KEL_OK);
  EXPECT_EQ(found.Get(), fallback.Get());
  // With neither a provider nor a default the call still succeeds, and the result is null.
  ASSERT_EQ(m_service->GetExceptionForCode(kStreamCode, nullptr, found.Receive()), KEL_OK);
  EXPECT_FALSE(found);

  EXPECT_EQ(m_service->RemoveExceptionProvider(&files, 13), KEL_OK);
  EXPECT_EQ(files.m_refs, 0);
  // Removal only works for a provider that is registered under that module: not a second time, and
  // not under module 2, where none was ever added.
  EXPECT_EQ(m_service->RemoveExceptionProvider(&files, 13), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_service->RemoveExceptionProvider(&files, 2), KEL_E_UNEXPECTED);
}

struct OtherThread {
  qvIExceptionService* service;
  // Not null at the start, so finding null afterwards proves that the service wrote it.
  qvIException* seen = reinterpret_cast<qvIException*>(1);
  qvIExceptionManager* manager = nullptr;
};

DWORD WINAPI LookFromAnotherThread(void* arg) {
  auto* o = static_cast<OtherThread*>(arg);
  o->service->GetCurrentException(&o->seen);
  // The manager comes with a reference, which keeps it alive beyond the end of its thread. The
  // test can therefore compare it with its own thread's manager, and releases it afterwards.
  o->service->GetThreadExceptionManager(&o->manager);
  return 0;
}

TEST_F(ExceptionService, TheCurrentExceptionBelongsToItsThreadAndWinsForItsCode) {
  TestProvider files(kFileCode);
  ASSERT_EQ(m_service->AddExceptionProvider(&files, 13), KEL_OK);
  auto current = kelcore::InterfacePtr<qvIException>::Adopt(NewException(kFileCode));
  ASSERT_EQ(m_service->SetCurrentException(current.Get()), KEL_OK);

  kelcore::InterfacePtr<qvIException> found;
  ASSERT_EQ(m_service->GetCurrentException(found.Receive()), KEL_OK);
  EXPECT_EQ(found.Get(), current.Get());
  // The current exception carries this very code, so it is returned and the provider is not asked
  // at all.
  ASSERT_EQ(m_service->GetExceptionForCode(kFileCode, nullptr, found.Receive()), KEL_OK);
  EXPECT_EQ(found.Get(), current.Get());
  EXPECT_EQ(files.m_asked, 0);
  // A code of the same module that the current exception does not carry.
  ASSERT_EQ(m_service->GetExceptionForCode(KEL_RESULT(0x80520001), nullptr, found.Receive()), KEL_OK);
  EXPECT_EQ(found.Get(), files.m_exception);

  // The thread's manager is the one the service forwards to.
  kelcore::InterfacePtr<qvIExceptionManager> manager, again;
  ASSERT_EQ(m_service->GetThreadExceptionManager(manager.Receive()), KEL_OK);
  ASSERT_EQ(m_service->GetThreadExceptionManager(again.Receive()), KEL_OK);
  EXPECT_EQ(manager.Get(), again.Get());
  ASSERT_EQ(manager->GetCurrentException(found.Receive()), KEL_OK);
  EXPECT_EQ(found.Get(), current.Get());

  OtherThread other{m_service.Get()};
  HANDLE thread = CreateThread(nullptr, 0, LookFromAnotherThread, &other, 0, nullptr);
  // The other thread writes into a struct on this stack, so its fields are read only after it has
  // ended.
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(other.seen, nullptr);
  ASSERT_NE(other.manager, nullptr);
  EXPECT_NE(other.manager, manager.Get());
  other.manager->Release();
  // The provider is about to leave the stack while the fixture still holds the service, so the
  // service has to let go of it first.
  m_service->RemoveExceptionProvider(&files, 13);
}

void __cdecl HoldAnException(void* arg) {
  auto* service = static_cast<qvIExceptionService*>(arg);
  qvIException* e = NewException(kStreamCode);
  service->SetCurrentException(e);
  // Gives up the function's own reference, so that from here on only the thread's manager keeps
  // the exception alive.
  e->Release();
}

TEST_F(ExceptionService, AThreadsManagerGoesWhenTheThreadEnds) {
  KEL_RuntimeThread* thread = KEL_CreateThread(KEL_USER_THREAD, HoldAnException, m_service.Get(),
                                               KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD, 0);
  ASSERT_NE(thread, nullptr);
  // The join makes sure the thread is over before the live count is read.
  ASSERT_EQ(KEL_JoinThread(thread), 0);
  EXPECT_EQ(TestException::live, 0);  // released with the thread's manager
}

TEST_F(ExceptionService, AfterShutdownEveryMethodAnswersNotInitialized) {
  TestProvider files(kFileCode);
  ASSERT_EQ(m_service->AddExceptionProvider(&files, 13), KEL_OK);
  kelcore::InterfacePtr<qvIExceptionManager> manager;
  // Fetched before the shutdown and held through it. The reference keeps the object usable, so the
  // test can see that it goes on answering, with an error, rather than disappearing.
  ASSERT_EQ(m_service->GetThreadExceptionManager(manager.Receive()), KEL_OK);
  auto current = kelcore::InterfacePtr<qvIException>::Adopt(NewException(kFileCode));
  ASSERT_EQ(manager->SetCurrentException(current.Get()), KEL_OK);

  ShutDownService();
  EXPECT_EQ(files.m_refs, 0);  // providers dropped

  kelcore::InterfacePtr<qvIException> found;
  kelcore::InterfacePtr<qvIExceptionManager> another;
  EXPECT_EQ(m_service->GetThreadExceptionManager(another.Receive()), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(m_service->GetExceptionForCode(kFileCode, nullptr, found.Receive()), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(m_service->SetCurrentException(current.Get()), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(m_service->GetCurrentException(found.Receive()), KEL_E_NOT_INITIALIZED);
  // Refused, so the provider is not taken up again and needs no removal before it leaves the
  // stack.
  EXPECT_EQ(m_service->AddExceptionProvider(&files, 13), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(m_service->RemoveExceptionProvider(&files, 13), KEL_E_NOT_INITIALIZED);
  // A manager handed out before answers the same.
  EXPECT_EQ(manager->SetCurrentException(nullptr), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(manager->GetCurrentException(found.Receive()), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(manager->GetExceptionForCode(kFileCode, nullptr, found.Receive()), KEL_E_NOT_INITIALIZED);
  // The test's own references go first; if the shutdown had left the current exception held
  // anywhere, the count below would be 2.
  manager.Reset();
  current.Reset();
  EXPECT_EQ(TestException::live, 1);  // the provider's own
}

struct RacingThreads {
  qvIExceptionService* service;
  HANDLE start;
};

DWORD WINAPI SetAndGetRepeatedly(void* arg) {
  auto* s = static_cast<RacingThreads*>(arg);
  // Holds every thread back until all of them exist, so that they start together.
  WaitForSingleObject(s->start, 10000);
  for (int n = 0; n < 50; ++n) {
    qvIException* e = NewException(kStreamCode);
    // The result is ignored because the shutdown may come at any round, and from then on the call
    // is refused. The next line releases the local reference either way.
    s->service->SetCurrentException(e);
    e->Release();
    qvIException* found = nullptr;
    // The shutdown can also fall between setting and getting, so there is only something to
    // release if the call succeeded and gave an exception.
    if (KEL_SUCCEEDED(s->service->GetCurrentException(&found)) && found) found->Release();
  }
  return 0;
}

// Threads that make managers and end while the service shuts down: each
// manager is released exactly once, by the shutdown or by its thread's end.
TEST_F(ExceptionService, ThreadsEndingAroundShutdownReleaseEachManagerOnce) {
  // The second argument makes the event stay signalled, so a single SetEvent lets all 16 threads
  // go; an automatic one would release just one of them.
  RacingThreads shared{m_service.Get(), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::vector<HANDLE> threads;
  for (int i = 0; i < 16; ++i) threads.push_back(CreateThread(nullptr, 0, SetAndGetRepeatedly, &shared, 0, nullptr));
  SetEvent(shared.start);
  // Gives the threads time to make their managers, so that the shutdown tends to fall among their
  // rounds and not before them.
  Sleep(5);
  ShutDownService();
  for (HANDLE thread : threads) {
    // Every thread has to be finished before the count is read and before `shared`, which they all
    // use, goes away.
    EXPECT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    CloseHandle(thread);
  }
  CloseHandle(shared.start);
  // 16 threads of 50 rounds make 800 exceptions. Zero means that none was left behind in a manager
  // that neither the shutdown nor its thread's end released.
  EXPECT_EQ(TestException::live, 0);
}

}  // namespace
