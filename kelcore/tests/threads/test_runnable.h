// A runnable over a lambda that counts its references, for thread tests,
// and OnWorker, which runs a body on a framework thread.
#pragma once

#include <gtest/gtest.h>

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

// Runs `body` on a joinable framework thread and joins it.
inline void OnWorker(std::function<void()> body) {
  TestRunnable runnable(std::move(body));
  qvIThread* t = nullptr;
  ASSERT_EQ(KEL_StartThread(&t, &runnable, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            0);
  EXPECT_EQ(t->Join(), 0);
  t->Release();
}
