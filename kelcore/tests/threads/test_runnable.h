// A runnable over a lambda that counts its references, for thread tests.
#pragma once

#include <functional>
#include <utility>

#include "kelcore.h"

class TestRunnable final : public qvIRunnable {
 public:
  explicit TestRunnable(std::function<void()> body) : m_body(std::move(body)) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIRunnable::kIID || iid == qvIBase::kIID) {
      AddRef();
      *out = static_cast<qvIRunnable*>(this);
      return 0;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override { return KEL_AtomicDecrement(&m_refs); }
  KEL_METHOD Run() override {
    m_body();
    KEL_AtomicSet(&m_ran, 1);
    return 0;
  }

  int32 Refs() { return KEL_AtomicAdd(&m_refs, 0); }
  bool Ran() { return KEL_AtomicAdd(&m_ran, 0) != 0; }

 private:
  std::function<void()> m_body;
  int32 m_refs = 0;  // the test owns the object; only references from others are counted
  int32 m_ran = 0;
};
