/*
 * Exercises the observer service through its public interface: who is told, in what order, and
 * which references the service holds. The fixture creates a fresh service for each test and owns
 * the observers, whose counts start at 0, so a count read from one shows just what others hold.
 * Notifications write observer names to a shared log, which the Notify helper empties after each
 * call, while Enumerate turns a topic's list into names for comparison. The last test sets a
 * notifying thread against one that adds and removes, and checks the observers for use after their
 * last release.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/test_support.h"
#include "threads/test_runnable.h"
#include "services/observer_service.h"
#include "test_observer.h"

namespace {

using Calls = std::vector<std::string>;

class ObserverService : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests use m_service without checking it, so a failed construction has to be fatal here.
    ASSERT_EQ(
        kelcore::ObserverServiceConstructor(nullptr, qvIObserverService::kIID, reinterpret_cast<void**>(&m_service)),
        0);
  }
  void TearDown() override {
    // Null when construction failed or when a test has already released the service itself.
    if (m_service) m_service->Release();
  }

  // Observers live until the fixture goes, after the service has been released.
  template <class T = TestObserver, class... Args>
  T& Make(Args&&... args) {
    // The observer lives on the heap, so the returned reference stays valid as more are added.
    // Deleting it through the base pointer works for derived types because TestObserver has a
    // virtual destructor.
    T* o = new T(std::forward<Args>(args)...);
    m_observers.emplace_back(o);
    return *o;
  }

  Calls Notify(const char* topic, qvIBase* subject = nullptr, const char16* data = nullptr) {
    EXPECT_EQ(m_service->NotifyObservers(subject, topic, data), 0);
    // Taking the log empties it, so the next call's result starts afresh.
    return m_log.Take();
  }

  // What EnumerateObservers yields, by name; "null" for an element that is gone.
  Calls Enumerate(const char* topic) {
    Calls names;
    qvIEnumerator* e = nullptr;
    EXPECT_EQ(m_service->EnumerateObservers(topic, &e), 0);
    if (!e) return names;
    bool more = false;
    // HasMoreElements is asked before each GetNext; a failure from it ends the walk just as a
    // false answer does.
    while (e->HasMoreElements(&more) == 0 && more) {
      qvIBase* element = nullptr;
      EXPECT_EQ(e->GetNext(&element), 0);
      qvIObserver* observer = nullptr;
      if (element) element->QueryInterface(qvIObserver::kIID, reinterpret_cast<void**>(&observer));
      // The downcast relies on the tests registering nothing but TestObserver and types derived
      // from it.
      names.push_back(observer ? static_cast<TestObserver*>(observer)->m_name : "null");
      // GetNext and QueryInterface each gave a reference; both go back, or the counts checked by
      // the tests would be too high.
      if (observer) observer->Release();
      if (element) element->Release();
    }
    // Skipped for an empty result, because an enumerator that has no array answers such a GetNext
    // with 0 instead of an error.
    if (!names.empty()) {
      qvIBase* past = nullptr;
      EXPECT_EQ(e->GetNext(&past), KEL_E_UNEXPECTED);
    }
    e->Release();
    return names;
  }

  // Declared before m_observers and so destroyed after them; the observers keep a plain pointer to
  // this log.
  CallLog m_log;
  std::deque<std::unique_ptr<TestObserver>> m_observers;
  qvIObserverService* m_service = nullptr;
};

}  // namespace

TEST_F(ObserverService, NewestFirstThenWildcardObservers) {
  auto& a = Make("A", &m_log);
  auto& b = Make("B", &m_log);
  auto& c = Make("C", &m_log);
  auto& w = Make("W", &m_log);
  for (TestObserver* o : {&a, &b, &c}) ASSERT_EQ(m_service->AddObserver(o, "topic", false), 0);
  ASSERT_EQ(m_service->AddObserver(&w, "*", false), 0);
  EXPECT_EQ(a.Refs(), 1) << "a strong entry holds its observer";

  // Added as A, B, C, the topic's observers are told in reverse. W comes last although it was
  // added after them, since wildcard observers follow the topic's own.
  EXPECT_EQ(Notify("topic"), (Calls{"C", "B", "A", "W"}));
  EXPECT_EQ(Notify("other"), (Calls{"W"}));
  // The wildcard topic itself reaches the wildcard observers twice.
  EXPECT_EQ(Notify("*"), (Calls{"W", "W"}));
  // Enumeration covers the named topic alone, so W is absent.
  EXPECT_EQ(Enumerate("topic"), (Calls{"C", "B", "A"}));

  // Subject, topic and data are passed on unchanged, null ones too.
  const char16 data[] = L"reason";
  Notify("topic", &w, data);
  EXPECT_EQ(a.m_lastSubject, &w);
  EXPECT_EQ(a.m_lastTopic, "topic");
  // Compares addresses, not text: the very same buffer must arrive.
  EXPECT_EQ(a.m_lastData, data);
  Notify("topic");
  EXPECT_EQ(a.m_lastSubject, nullptr);
  EXPECT_EQ(a.m_lastData, nullptr);
}

TEST_F(ObserverService, DuplicatesAndRemoval) {
  auto& a = Make("A", &m_log);
  auto& b = Make("B", &m_log);
  ASSERT_EQ(m_service->AddObserver(&a, "t", false), 0);
  ASSERT_EQ(m_service->AddObserver(&b, "t", false), 0);
  ASSERT_EQ(m_service->AddObserver(&a, "t", false), 0);
  // The entries are A, B, A in order of adding. The repeated add made a second entry with its own
  // reference, hence the count of 2 below.
  EXPECT_EQ(Notify("t"), (Calls{"A", "B", "A"}));
  EXPECT_EQ(a.Refs(), 2);

  EXPECT_EQ(m_service->RemoveObserver(&a, "t"), 0);  // the first entry only
  // Of A, B, A the oldest A went, leaving B, A, which is told newest first as A, B. Had the newest
  // gone instead, the result would be B, A.
  EXPECT_EQ(Notify("t"), (Calls{"A", "B"}));
  EXPECT_EQ(a.Refs(), 1);
  EXPECT_EQ(m_service->RemoveObserver(&a, "t"), 0);
  // With no entry left, removal fails, and the count below stays at 0 rather than dropping under
  // it.
  EXPECT_EQ(m_service->RemoveObserver(&a, "t"), KEL_E_FAIL);
  EXPECT_EQ(a.Refs(), 0);
  EXPECT_EQ(Notify("t"), (Calls{"B"}));

  EXPECT_EQ(m_service->RemoveObserver(&b, "never-used"), KEL_E_FAIL);
  // Enumerating an unknown topic succeeds and yields nothing, whereas removing from it is an
  // error.
  EXPECT_TRUE(Enumerate("never-used").empty());
}

TEST_F(ObserverService, NullArguments) {
  auto& a = Make("A", &m_log);
  qvIEnumerator* e = nullptr;
  EXPECT_EQ(m_service->AddObserver(nullptr, "t", false), KEL_E_POINTER);
  EXPECT_EQ(m_service->AddObserver(&a, nullptr, false), KEL_E_POINTER);
  EXPECT_EQ(m_service->RemoveObserver(nullptr, "t"), KEL_E_POINTER);
  EXPECT_EQ(m_service->RemoveObserver(&a, nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_service->EnumerateObservers("t", nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_service->EnumerateObservers(nullptr, &e), KEL_E_POINTER);
  // The refused calls must not have left a reference behind.
  EXPECT_EQ(a.Refs(), 0);
}

TEST_F(ObserverService, EnumeratorOfATopicWithoutObservers) {
  qvIEnumerator* e = nullptr;
  ASSERT_EQ(m_service->EnumerateObservers("empty", &e), 0);
  // Starts as true so that the false below can only have come from the enumerator; element is
  // given a non-null value for the same reason.
  bool more = true;
  EXPECT_EQ(e->HasMoreElements(&more), 0);
  EXPECT_FALSE(more);
  qvIBase* element = reinterpret_cast<qvIBase*>(1);
  EXPECT_EQ(e->GetNext(&element), 0);  // no array yet: nothing, and no error
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(e->HasMoreElements(nullptr), KEL_E_POINTER);
  EXPECT_EQ(e->GetNext(nullptr), KEL_E_POINTER);
  e->Release();
}

TEST_F(ObserverService, WeakObservers) {
  auto& weak = Make<WeakObserver>("weak", &m_log);
  auto& strong = Make("strong", &m_log);
  ASSERT_EQ(m_service->AddObserver(&strong, "t", false), 0);
  ASSERT_EQ(m_service->AddObserver(&weak, "t", true), 0);
  EXPECT_EQ(weak.Refs(), 0) << "a weak entry does not hold its observer";
  // One reference is the observer's own and the other is held by the service's entry.
  EXPECT_EQ(weak.m_proxy.Refs(), 2);
  EXPECT_EQ(Notify("t"), (Calls{"weak", "strong"}));

  // Gone: skipped silently, in notifications and enumerations alike.
  weak.Kill();
  EXPECT_EQ(Notify("t"), (Calls{"strong"}));
  // The dead entry is still in the list: enumeration shows its place as null, while the
  // notification before it passed over it.
  EXPECT_EQ(Enumerate("t"), (Calls{"null", "strong"}));

  // An object without weak-reference support cannot be added weakly.
  auto& plain = Make("plain", &m_log);
  // TestObserver's QueryInterface does not answer for qvIWeakRefSource, so no weak reference can
  // be had from it.
  EXPECT_EQ(m_service->AddObserver(&plain, "t", true), KEL_E_FAIL);
  EXPECT_EQ(plain.Refs(), 0);
  EXPECT_EQ(Enumerate("t"), (Calls{"null", "strong"}));

  // Removal finds the weak entry through the observer's weak reference.
  auto& other = Make<WeakObserver>("other", &m_log);
  ASSERT_EQ(m_service->AddObserver(&other, "t", true), 0);
  EXPECT_EQ(m_service->RemoveObserver(&other, "t"), 0);
  // Back to the observer's own reference: the entry's has been released, and so has any taken
  // while searching.
  EXPECT_EQ(other.m_proxy.Refs(), 1);
  EXPECT_EQ(Notify("t"), (Calls{"strong"}));
}

TEST_F(ObserverService, ObserverRemovingItselfDoesNotDisturbTheOthers) {
  struct SelfRemover : TestObserver {
    SelfRemover(CallLog* log, qvIObserverService* s) : TestObserver("B", log), service(s) {}
    // Runs inside Observe, so the list changes while the service is still working through it.
    void OnObserve() override { service->RemoveObserver(this, "t"); }
    qvIObserverService* service;
  };
  auto& a = Make("A", &m_log);
  auto& c = Make("C", &m_log);
  auto& b = Make<SelfRemover>(&m_log, m_service);
  // The casts give the braced list a single element type, which its deduction needs. B goes in the
  // middle so that one observer is told before the removal and one after it.
  for (TestObserver* o : {static_cast<TestObserver*>(&a), static_cast<TestObserver*>(&b),
                          static_cast<TestObserver*>(&c)}) {
    ASSERT_EQ(m_service->AddObserver(o, "t", false), 0);
  }
  // A is still told after B has removed itself; a walk thrown off by the shrinking list could skip
  // or repeat a neighbour.
  EXPECT_EQ(Notify("t"), (Calls{"C", "B", "A"}));
  EXPECT_EQ(Notify("t"), (Calls{"C", "A"}));
  EXPECT_FALSE(b.CalledUnheld());
}

TEST_F(ObserverService, ObserverAddedDuringANotificationWaitsForTheNextOne) {
  auto& late = Make("late", &m_log);
  struct Adder : TestObserver {
    Adder(CallLog* log, qvIObserverService* s, TestObserver* l)
        : TestObserver("adder", log), service(s), late(l) {}
    void OnObserve() override {
      // Calls() here is the member function, not the alias above. The count is raised before
      // OnObserve runs, so 1 means the first call, and later notifications do not add the observer
      // again.
      if (Calls() == 1) service->AddObserver(late, "t", false);
    }
    qvIObserverService* service;
    TestObserver* late;
  };
  auto& adder = Make<Adder>(&m_log, m_service, &late);
  ASSERT_EQ(m_service->AddObserver(&adder, "t", false), 0);
  EXPECT_EQ(Notify("t"), (Calls{"adder"}));
  // Being the newer entry, the late observer is now told first.
  EXPECT_EQ(Notify("t"), (Calls{"late", "adder"}));
}

TEST_F(ObserverService, ReleasingTheServiceReleasesItsObservers) {
  auto& a = Make("A", &m_log);
  auto& w = Make("W", &m_log);
  ASSERT_EQ(m_service->AddObserver(&a, "t", false), 0);
  ASSERT_EQ(m_service->AddObserver(&a, "u", false), 0);
  ASSERT_EQ(m_service->AddObserver(&w, "*", false), 0);
  // An enumerator kept past the service still walks safely.
  qvIEnumerator* kept = nullptr;
  ASSERT_EQ(m_service->EnumerateObservers("t", &kept), 0);
  m_service->Release();
  // Keeps TearDown from releasing the service a second time.
  m_service = nullptr;
  EXPECT_EQ(w.Refs(), 0);
  // The entries for "t" and "u" have given up their two references; the one left is held by the
  // enumerator.
  EXPECT_EQ(a.Refs(), 1);
  qvIBase* element = nullptr;
  EXPECT_EQ(kept->GetNext(&element), 0);
  EXPECT_EQ(element, static_cast<qvIBase*>(static_cast<qvIObserver*>(&a)));
  // GetNext handed out a reference of its own, separate from the enumerator's. Both must go back
  // before the count can reach 0.
  element->Release();
  kept->Release();
  EXPECT_EQ(a.Refs(), 0);
  EXPECT_FALSE(a.OverReleased());
}

TEST(ObserverServiceComponent, ConstructorRefusesAnOuterObject) {
  TestObserver outer("outer", nullptr);
  // A non-null start makes the null check below meaningful.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(kelcore::ObserverServiceConstructor(&outer, qvIObserverService::kIID, &out), KEL_E_NOAGGREGATION);
  EXPECT_EQ(kelcore::ObserverServiceConstructor(nullptr, qvIObserver::kIID, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(kelcore::ObserverServiceConstructor(nullptr, qvIBase::kIID, &out), 0);
  // The caller's reference was the sole one, so this release must report 0.
  EXPECT_EQ(static_cast<qvIBase*>(out)->Release(), 0u);
}

// Observers added and removed on one thread while another notifies. Each
// churn observer is used for one round only and takes its time in AddRef on
// the notifying thread, so an element fetched without the list's lock would be
// taken after the other thread had dropped it.
namespace {
// Records whether a reference is taken after the count has already fallen to zero. The dropped
// mark is never cleared, so adding the same object again would count as such a use; hence one
// round each.
class ChurnObserver : public TestObserver {
 public:
  explicit ChurnObserver(KEL_RuntimeThread* slowOn) : TestObserver("churn", nullptr), m_slowOn(slowOn) {}
  KEL_METHOD_(uint32) AddRef() override {
    // The delay comes before the check, so a drop that happens during the sleep is caught. The
    // changing thread is not slowed.
    if (KEL_GetCurrentThread() == m_slowOn) KEL_Sleep(KEL_MillisecondsToInterval(1));
    if (KEL_AtomicAdd(&m_dropped, 0)) KEL_AtomicSet(&m_usedAfterDrop, 1);
    return TestObserver::AddRef();
  }
  KEL_METHOD_(uint32) Release() override {
    uint32 n = TestObserver::Release();
    if (n == 0) KEL_AtomicSet(&m_dropped, 1);
    return n;
  }
  bool UsedAfterDrop() { return KEL_AtomicAdd(&m_usedAfterDrop, 0) != 0; }

 private:
  KEL_RuntimeThread* m_slowOn;
  int32 m_dropped = 0;
  int32 m_usedAfterDrop = 0;
};
}  // namespace

TEST_F(ObserverService, NotificationIsSafeAgainstChangesOnAnotherThread) {
  // Has no log, and stays registered throughout, so each notification has one observer it must
  // reach.
  auto& steady = Make("steady", nullptr);
  ASSERT_EQ(m_service->AddObserver(&steady, "t", false), 0);
  const int kPerRound = 12;  // more than the inline slots
  const int kRounds = 20;
  std::vector<ChurnObserver*> churn;
  // All 240 observers (12 for each of 20 rounds) are made before the second thread starts, so
  // neither container changes while both threads run.
  for (int i = 0; i < kPerRound * kRounds; ++i) {
    churn.push_back(&Make<ChurnObserver>(KEL_GetCurrentThread()));
  }

  int32 stop = 0;
  int32 rounds = 0;
  int32 notified = 0;  // notifications finished
  qvIObserverService* service = m_service;
  TestRunnable changer([&] {
    for (int r = 0; r < kRounds && !AtomicRead(&stop); ++r) {
      for (int i = 0; i < kPerRound; ++i) service->AddObserver(churn[r * kPerRound + i], "t", false);
      // Let one whole notification see them, then remove them while the next runs.
      int32 seen = AtomicRead(&notified);
      // Waits for two finishes because the first may belong to a notification begun before the
      // adds were done. With 5 finished when read, the 6th may have missed some observers, but the
      // 7th began after all twelve were in.
      WaitUntil([&] { return AtomicRead(&notified) >= seen + 2 || AtomicRead(&stop); }, 2000);
      for (int i = 0; i < kPerRound; ++i) service->RemoveObserver(churn[r * kPerRound + i], "t");
      // Counted after the removals, so the main loop keeps notifying while they are under way.
      KEL_AtomicIncrement(&rounds);
    }
  });
  qvIThread* thread = nullptr;
  ASSERT_EQ(KEL_StartThread(&thread, &changer, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            0);

  KEL_Interval start = KEL_IntervalNow();
  // Ends when all rounds are done, or after ten seconds if the other thread makes no headway.
  while (KEL_IntervalToMilliseconds(KEL_IntervalNow() - start) < 10000 &&
         AtomicRead(&rounds) < kRounds) {
    int32 before = steady.Calls();
    ASSERT_EQ(m_service->NotifyObservers(nullptr, "t", nullptr), 0);
    KEL_AtomicIncrement(&notified);
    // The steady observer must not be missed, however the list shifts around it.
    ASSERT_GE(steady.Calls(), before + 1);
  }
  // Must come before the join: it ends the changer's wait and its loop if the time ran out first.
  KEL_AtomicSet(&stop, 1);
  // The thread uses this function's locals by reference, so it has to finish before they are read
  // or go out of scope.
  EXPECT_EQ(thread->Join(), 0);
  thread->Release();

  EXPECT_EQ(AtomicRead(&rounds), kRounds);
  int called = 0;
  for (ChurnObserver* o : churn) {
    EXPECT_FALSE(o->UsedAfterDrop());
    EXPECT_FALSE(o->CalledUnheld());
    EXPECT_FALSE(o->OverReleased());
    EXPECT_EQ(o->Refs(), 0);
    // Adds 1 for an observer told at least once, however often that was.
    called += o->Calls() > 0;
  }
  EXPECT_EQ(called, kPerRound * kRounds) << "each round was seen by a whole notification";
  // The churn has neither dropped nor duplicated the steady entry's reference.
  EXPECT_EQ(steady.Refs(), 1);
}
