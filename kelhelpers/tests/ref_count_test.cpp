// The AddRef and Release bodies of the component classes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"

namespace {

struct IProbe : qvIBase {
  KEL_INTERFACE_ID(0x5A1E0001, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
};

// Kept outside the object so it can be read after the object is destroyed. The 99 is a value no
// Release here returns, which shows whether the inner call ran.
struct Tally {
  int destroyed = 0;
  uint32 innerRelease = 99;
};

// Hands itself to other code from its destructor (an AddRef and Release pair).
class SelfReferencing final : public IProbe {
  KEL_COMPONENT_REFCOUNT(SelfReferencing)

 public:
  explicit SelfReferencing(Tally& tally, bool throwInDestructor = false)
      : m_tally(tally), m_throw(throwInDestructor) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IProbe>(this)});
  }

 private:
  // Destructors are noexcept by default, and a throw out of one would end the process before
  // Release could catch it; hence noexcept(false).
  ~SelfReferencing() noexcept(false) {
    ++m_tally.destroyed;
    // With the count held at 1, this pair goes 1 to 2 and back to 1. Were it at 0, the inner
    // Release would reach 0 again and start a second destruction.
    AddRef();
    m_tally.innerRelease = Release();
    // Comes last, so the tally is already complete when the exception leaves.
    if (m_throw) throw std::runtime_error("destructor failure");
  }
  Tally& m_tally;
  bool m_throw;
};

TEST(ComObjectRelease, DestroysOnceEvenWhenTheDestructorReferencesItself) {
  Tally tally;
  auto* object = new SelfReferencing(tally);
  // A new object starts at 0, so the first AddRef gives 1. The creator has to take that reference
  // itself.
  EXPECT_EQ(object->AddRef(), 1u);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(tally.destroyed, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(tally.destroyed, 1);
  // The count stood at 1 during destruction, so the inner Release saw 1 again.
  EXPECT_EQ(tally.innerRelease, 1u);
}

TEST(ComObjectRelease, SwallowsAnExceptionFromTheDestructor) {
  Tally tally;
  auto* object = new SelfReferencing(tally, true);
  object->AddRef();
  // Starts at 99 so that the 0 below must come from Release, which has to return normally although
  // the destructor threw.
  uint32 left = 99;
  EXPECT_NO_THROW(left = object->Release());
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(tally.destroyed, 1);
}

TEST(QueryInterfaceIn, AnswersListedInterfacesAndBase) {
  Tally tally;
  auto* object = new SelfReferencing(tally);
  object->AddRef();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IProbe::kIID, &out), KEL_OK);
  EXPECT_EQ(out, static_cast<IProbe*>(object));
  // Gives back the reference that the successful query added. Without this the last Release of the
  // test would not reach 0.
  static_cast<IProbe*>(out)->Release();
  // The base interface is answered although the class lists only IProbe.
  EXPECT_EQ(object->QueryInterface(qvIBase::kIID, &out), KEL_OK);
  EXPECT_EQ(out, static_cast<qvIBase*>(object));
  static_cast<qvIBase*>(out)->Release();
  const qvID other = {0x5A1E0002, 0, 0, {0}};
  // Set to non-null again, so the null below shows that a refusal clears the slot.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(other, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->QueryInterface(IProbe::kIID, nullptr), KEL_E_POINTER);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(tally.destroyed, 1);
}

}  // namespace
