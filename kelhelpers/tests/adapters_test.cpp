// BoolOutParam, CancelRequested, CompareIdentity and LocalFileFromPath.
#include <gtest/gtest.h>

#include <functional>

#include "kelaux/progress_monitor.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/bool_out_param.h"
#include "kelhelpers/components.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/progress.h"
#include "kelhelpers/strings.h"

namespace {

// Plays a method with a 32-bit boolean out-parameter; with `write` false it succeeds without
// touching the integer.
qvresult Answer(int32* out, int32 value, bool write) {
  if (write) *out = value;
  return KEL_OK;
}

TEST(BoolOutParam, StoresWhetherTheIntegerIsNonZero) {
  struct Case {
    int32 value;
    bool write;
    bool expected;
  } cases[] = {{1, true, true}, {7, true, true}, {-1, true, true}, {0, true, false},
               // A method that writes nothing leaves the integer at 0.
               {5, false, false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so an adapter that never stored its result
    // would fail the check.
    bool target = !c.expected;
    { Answer(KEL::BoolOutParam(&target), c.value, c.write); }
    // The temporary adapter was destroyed at the end of the statement above, so the bool is
    // already stored.
    EXPECT_EQ(target, c.expected) << c.value << " " << c.write;
  }
}

// A monitor that answers the cancel question with a fixed result.
class FixedMonitor : public IProgressMonitor {
 public:
  FixedMonitor(qvresult rv, int32 cancel) : m_rv(rv), m_cancel(cancel) {}
  KEL_METHOD QueryInterface(const qvID&, void**) override { return KEL_E_NOINTERFACE; }
  // The counts are constants because the monitors live on the test's stack and are never deleted
  // through Release.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  // The answer is written even when m_rv is a failure, so a failing monitor can also say yes.
  KEL_METHOD GetCancelRequested(int32* out) override {
    *out = m_cancel;
    return m_rv;
  }
  KEL_METHOD SetCancelRequested(int32) override { return KEL_OK; }
  KEL_METHOD StartTask(const qvStringContainer*, int32) override { return KEL_OK; }
  KEL_METHOD SetTaskLabel(const qvStringContainer*) override { return KEL_OK; }
  KEL_METHOD SetStepLabel(const qvStringContainer*) override { return KEL_OK; }
  KEL_METHOD AddProgress(int32) override { return KEL_OK; }
  KEL_METHOD FinishTask() override { return KEL_OK; }

 private:
  qvresult m_rv;
  int32 m_cancel;
};

TEST(CancelRequested, AsksTheMonitorAndThrowsItsFailure) {
  // The 2 checks that a nonzero answer other than 1 counts as true; the failing monitor answers 1,
  // yet its code must win.
  FixedMonitor yes(KEL_OK, 2), no(KEL_OK, 0), failing(KEL_E_NOT_AVAILABLE, 1);
  EXPECT_TRUE(KEL::CancelRequested(&yes));
  EXPECT_FALSE(KEL::CancelRequested(&no));
  // Guarded turns the thrown failure back into a code that can be compared.
  EXPECT_EQ(KEL::Guarded([&] { KEL::CancelRequested(&failing); }), KEL_E_NOT_AVAILABLE);
  EXPECT_EQ(KEL::Guarded([&] { KEL::CancelRequested(nullptr); }), KEL_E_POINTER);
}

struct IFirst : qvIBase {
  KEL_INTERFACE_ID(0x5A1E0101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
};
struct ISecond : qvIBase {
  KEL_INTERFACE_ID(0x5A1E0102, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2);
};

// Two interfaces on one object; counts the queries it answers.
class TwoFaced : public IFirst, public ISecond {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    ++m_queries;
    // IFirst stands first and so answers for qvIBase too, which gives the object one identity
    // whichever interface is asked.
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IFirst>(this), KEL::Iface<ISecond>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  int m_queries = 0;
  // The 1 stands for the test's own hold; the count only records calls, and reaching 0 deletes
  // nothing.
  uint32 m_refs = 1;
};

TEST(CompareIdentity, SameObjectThroughDifferentInterfacesIsZero) {
  TwoFaced object;
  IFirst* first = &object;
  ISecond* second = &object;
  // The two base pointers differ in address, so the comparison below can give 0 only by querying
  // for the identity.
  ASSERT_NE(static_cast<void*>(static_cast<qvIBase*>(first)), static_cast<void*>(static_cast<qvIBase*>(second)));
  EXPECT_EQ(KEL::CompareIdentity(first, second), 0);
  EXPECT_EQ(object.m_refs, 1u);  // every answer was released
  // Clears the two queries made by the first comparison.
  object.m_queries = 0;
  EXPECT_EQ(KEL::CompareIdentity(second, second), 0);
  // Equal pointers return 0 before either object is asked.
  EXPECT_EQ(object.m_queries, 0);
}

TEST(CompareIdentity, DifferentObjectsDifferWithOppositeSigns) {
  TwoFaced objects[2];
  IFirst* a = &objects[0];
  ISecond* b = &objects[1];
  int32 ab = KEL::CompareIdentity(a, b);
  EXPECT_NE(ab, 0);
  // Division truncates toward zero, so the two orders mirror each other: identities 16 bytes apart
  // give 4 one way and -4 the other.
  EXPECT_EQ(KEL::CompareIdentity(b, a), -ab);
  // A null pointer has a null identity, which differs from that of a live object.
  EXPECT_NE(KEL::CompareIdentity(a, nullptr), 0);
  EXPECT_EQ(KEL::CompareIdentity(nullptr, nullptr), 0);
}

TEST(LocalFileFromPath, MakesTheFileOrThrowsTheCode) {
  KEL::LocalWideString path(L"C:\\windows");
  qvILocalFile* file = KEL::LocalFileFromPath(path.Get(), true);
  ASSERT_NE(file, nullptr);
  bool follows = false;
  EXPECT_EQ(file->GetFollowLinks(&follows), KEL_OK);
  EXPECT_TRUE(follows);
  KEL::LocalWideString got;
  EXPECT_EQ(file->GetPath(got.Ptr()), KEL_OK);
  EXPECT_EQ(std::wstring(got.Data(), got.Length()), L"C:\\windows");
  // The test owns the reference LocalFileFromPath returned and has to drop it itself.
  file->Release();

  // A path with no root is expected to be refused, and the code must arrive as an exception.
  KEL::LocalWideString relative(L"photos\\2006");
  EXPECT_EQ(KEL::Guarded([&] { KEL::LocalFileFromPath(relative.Get()); }), KEL_E_FILE_BAD_PATH);
}

}  // namespace
