// Observers for the observer-service tests: each appends its name to a shared
// log when told, and counts references without freeing itself, so a test can
// see what the service holds.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kelcore.h"

struct CallLog {
  std::mutex lock;
  std::vector<std::string> calls;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(s);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
};

class TestObserver : public qvIObserver {
 public:
  TestObserver(const char* name, CallLog* log) : m_name(name), m_log(log) {}
  virtual ~TestObserver() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIObserver::kIID || iid == qvIBase::kIID) {
      AddRef();
      *out = static_cast<qvIObserver*>(this);
      return 0;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override {
    int32 n = KEL_AtomicDecrement(&m_refs);
    if (n < 0) KEL_AtomicSet(&m_overReleased, 1);
    return n;
  }
  KEL_METHOD Observe(qvIBase* subject, const char* topic, const char16* data) override {
    if (KEL_AtomicAdd(&m_refs, 0) <= 0) KEL_AtomicSet(&m_calledUnheld, 1);
    m_lastSubject = subject;
    m_lastTopic = topic ? topic : "(null)";
    m_lastData = data;
    if (m_log) m_log->Add(m_name);
    KEL_AtomicIncrement(&m_calls);
    OnObserve();
    return 0;
  }
  virtual void OnObserve() {}

  int32 Refs() { return KEL_AtomicAdd(&m_refs, 0); }
  int32 Calls() { return KEL_AtomicAdd(&m_calls, 0); }
  bool CalledUnheld() { return KEL_AtomicAdd(&m_calledUnheld, 0) != 0; }
  bool OverReleased() { return KEL_AtomicAdd(&m_overReleased, 0) != 0; }

  std::string m_name;
  CallLog* m_log;
  qvIBase* m_lastSubject = nullptr;
  std::string m_lastTopic;
  const char16* m_lastData = nullptr;

 private:
  int32 m_refs = 0;  // references held by others; the test owns the object
  int32 m_calls = 0;
  int32 m_calledUnheld = 0;
  int32 m_overReleased = 0;
};

// An observer that hands out a weak reference to itself. The proxy outlives
// the observer when needed: Kill() detaches it, as a destroyed object would.
class WeakObserver : public TestObserver, public qvIWeakRefSource {
 public:
  WeakObserver(const char* name, CallLog* log) : TestObserver(name, log) {
    m_proxy.m_referent = this;
  }
  ~WeakObserver() override { Kill(); }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIWeakRefSource::kIID) {
      TestObserver::AddRef();
      *out = static_cast<qvIWeakRefSource*>(this);
      return 0;
    }
    return TestObserver::QueryInterface(iid, out);
  }
  KEL_METHOD_(uint32) AddRef() override { return TestObserver::AddRef(); }
  KEL_METHOD_(uint32) Release() override { return TestObserver::Release(); }
  KEL_METHOD GetWeakReference(qvIWeakRef** out) override {
    m_proxy.AddRef();
    *out = &m_proxy;
    return 0;
  }

  // Afterwards the weak reference no longer reaches this object.
  void Kill() { m_proxy.m_referent = nullptr; }

  class Proxy final : public qvIWeakRef {
   public:
    KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
      if (iid == qvIWeakRef::kIID || iid == qvIBase::kIID) {
        AddRef();
        *out = static_cast<qvIWeakRef*>(this);
        return 0;
      }
      *out = nullptr;
      return KEL_E_NOINTERFACE;
    }
    KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
    KEL_METHOD_(uint32) Release() override { return KEL_AtomicDecrement(&m_refs); }
    KEL_METHOD QueryReferent(const qvID& iid, void** out) override {
      if (!m_referent) {
        *out = nullptr;
        return KEL_E_POINTER;
      }
      return m_referent->QueryInterface(iid, out);
    }
    int32 Refs() { return KEL_AtomicAdd(&m_refs, 0); }
    TestObserver* m_referent = nullptr;
    int32 m_refs = 1;  // the observer's own
  };

  Proxy m_proxy;
};
