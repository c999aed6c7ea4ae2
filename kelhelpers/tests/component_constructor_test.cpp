// The constructor protocol on a class that counts its instances: a refused
// interface frees the new object, a granted one leaves it with the caller's
// reference only.
#include <gtest/gtest.h>

#include <new>

#include "kelhelpers/component_table.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"

namespace {

// Goes up at the end of a successful construction and down in the destructor. Each test must bring
// it back to 0, because the next one starts from that value.
int g_alive = 0;

struct IProbe : qvIBase {
  KEL_INTERFACE_ID(0x5A1E0301, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
};

class Probe final : public IProbe {
  KEL_COMPONENT_REFCOUNT(Probe)

 public:
  explicit Probe(bool fail = false) {
    // Throws before the count goes up. C++ runs no destructor for an object whose constructor
    // threw, so counting first would leave g_alive one too high.
    if (fail) throw std::bad_alloc();
    ++g_alive;
  }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IProbe>(this)});
  }

 private:
  // Private, so a test cannot delete a probe directly; it has to go through Release.
  ~Probe() { --g_alive; }
};

TEST(ConstructComponent, RefusedInterfaceFreesTheObject) {
  const qvID unknown = {0x5A1E0302, 0, 0, {0}};
  // A non-null start value, so the null checked below must have been written by the call.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(KEL::ConstructComponent<Probe>(nullptr, unknown, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_alive, 0);
}

TEST(ConstructComponent, GrantedInterfaceHoldsOneReference) {
  void* out = nullptr;
  ASSERT_EQ(KEL::ConstructComponent<Probe>(nullptr, IProbe::kIID, &out), KEL_OK);
  EXPECT_EQ(g_alive, 1);
  // A result of 0 shows that the caller's reference was the last one and no construction reference
  // was left over.
  EXPECT_EQ(static_cast<IProbe*>(out)->Release(), 0u);
  EXPECT_EQ(g_alive, 0);
}

TEST(ConstructComponent, OuterPointerAndFailures) {
  Probe* outer = nullptr;
  void* probeOut = nullptr;
  ASSERT_EQ(KEL::ConstructComponent<Probe>(nullptr, IProbe::kIID, &probeOut), KEL_OK);
  // The void pointer holds an IProbe address, so it is cast back to IProbe first and then down to
  // Probe.
  outer = static_cast<Probe*>(static_cast<IProbe*>(probeOut));

  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(KEL::ConstructComponent<Probe>(outer, IProbe::kIID, &out), KEL_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  // Still 1: the count is that of `outer`, and the refused call left no second probe behind.
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(KEL::ConstructComponent<Probe>(nullptr, IProbe::kIID, nullptr), KEL_E_POINTER);
  out = reinterpret_cast<void*>(1);
  // The trailing argument is passed to the constructor as `fail`, and the bad_alloc it throws must
  // come back as a code.
  EXPECT_EQ(KEL::ConstructComponent<Probe>(nullptr, IProbe::kIID, &out, true), KEL_E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
  outer->Release();
  EXPECT_EQ(g_alive, 0);
}

}  // namespace
