/*
 * Tests the conversion between IDs and text, then the shared QueryInterface and reference-count
 * support. The text tests use one sample ID in both directions, so writer and parser must agree on
 * field order. The object test follows a small class with two interfaces from creation to its
 * destruction by the last Release.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "runtime/id_text.h"
#include "runtime/object_support.h"

namespace {
const qvID kSample = {0xA88E5A60, 0x205A, 0x4BB1, {0x94, 0xE1, 0x26, 0x28, 0xDA, 0xF5, 0x1E, 0xAE}};
}

TEST(IDText, WritesLowerCaseWithBraces) {
  char* text = kelcore::IDToText(kSample);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "{a88e5a60-205a-4bb1-94e1-2628daf51eae}");
  // 32 hex digits, 4 dashes and 2 braces make 38 characters. The caller owns the buffer and
  // releases it with free.
  EXPECT_EQ(strlen(text), 38u);
  free(text);
}

TEST(IDText, ParsesEitherCaseWithOptionalBraces) {
  const char* good[] = {
      "{a88e5a60-205a-4bb1-94e1-2628daf51eae}",
      "{A88E5A60-205A-4BB1-94E1-2628DAF51EAE}",
      "a88e5a60-205a-4BB1-94e1-2628daf51eae",
      "a88e5a60-205a-4bb1-94e1-2628daf51eae trailing text is not checked",
  };
  for (const char* t : good) {
    // Starts zeroed, so a match with the sample can only come from the parser.
    qvID id{};
    EXPECT_TRUE(kelcore::ParseID(t, &id)) << t;
    EXPECT_EQ(id, kSample) << t;
  }
}

TEST(IDText, RefusesMalformedText) {
  const char* bad[] = {
      "",
      "{a88e5a60-205a-4bb1-94e1-2628daf51eae",   // brace not closed
      "{a88e5a60-205a-4bb1-94e1-2628daf51ea}",   // one digit short
      "a88e5a60205a-4bb1-94e1-2628daf51eae",     // missing dash
      "a88e5a60-205a-4bb1-94e12628daf51eae",     // missing last dash
      "g88e5a60-205a-4bb1-94e1-2628daf51eae",    // not a digit
      "{a88e",                                   // cut short
  };
  for (const char* t : bad) {
    // Starts as a valid ID, so a partial write by a failing parse would show.
    qvID id = kSample;
    EXPECT_FALSE(kelcore::ParseID(t, &id)) << t;
    EXPECT_EQ(id, kSample) << "untouched on failure: " << t;
  }
  EXPECT_FALSE(kelcore::ParseID(nullptr, nullptr));
}

namespace {
// The two test interfaces differ only in the last byte of their IDs, so a lookup has to compare
// the whole ID.
struct qvITestA : qvIBase {
  KEL_INTERFACE_ID(0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 1);
  KEL_METHOD_(int) Which() = 0;
};
struct qvITestB : qvIBase {
  KEL_INTERFACE_ID(0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 2);
  KEL_METHOD_(int) Other() = 0;
};

int g_destroyed = 0;

// Both interfaces derive from qvIBase, so the object holds two base subobjects, and a cast to
// qvIBase must go through one of the interfaces.
class TestObject final : public qvITestA, public qvITestB {
  KEL_DECL_ATOMIC_REFCOUNT(TestObject)
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvITestA>(this), kelcore::Iface<qvITestB>(this));
  }
  int __stdcall Which() override { return 1; }
  int __stdcall Other() override { return 2; }

 private:
  // Private, so outside code cannot delete the object; it ends through Release, and the counter
  // records that.
  ~TestObject() { ++g_destroyed; }
};
}  // namespace

TEST(ObjectSupport, QueryInterfaceAnswersListedInterfacesAndBase) {
  g_destroyed = 0;
  TestObject* obj = new TestObject;
  qvITestA* a = obj;
  // The count goes to 1 here, to 3 through the two successful queries, and back to 0 through the
  // three Release calls.
  a->AddRef();
  void* out = nullptr;
  ASSERT_EQ(a->QueryInterface(qvITestB::kIID, &out), KEL_OK);
  auto* b = static_cast<qvITestB*>(out);
  EXPECT_EQ(b->Other(), 2);
  ASSERT_EQ(b->QueryInterface(qvIBase::kIID, &out), KEL_OK);
  EXPECT_EQ(out, static_cast<void*>(static_cast<qvIBase*>(a)));  // the first interface
  static_cast<qvIBase*>(out)->Release();

  // Any non-null value will do: it proves that the failed query itself writes null.
  out = &out;
  const qvID unknown = {0x22222222, 0, 0, {0}};
  EXPECT_EQ(a->QueryInterface(unknown, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(a->QueryInterface(qvITestA::kIID, nullptr), KEL_E_POINTER);

  b->Release();
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(a->Release(), 0u);
  EXPECT_EQ(g_destroyed, 1);
}
