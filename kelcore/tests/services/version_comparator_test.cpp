// The version comparator: part-by-part order, pre-release tags, and the
// refusals of null texts and of texts that cannot be copied.
#include <gtest/gtest.h>

#include <string>

#include "framework_objects.h"
#include "memory_guards.h"
#include "strings/text_fixture.h"

using testsupport::NewByContractID;

namespace {

struct Ordering {
  const char* a;
  const char* b;
  int sign;  // of Compare(a, b)
};

// Each pair is listed once, since the test also compares it the other way round. {"1.1", "1.0.9",
// 1} is decided at the second part, 1 against 0, before the extra 9 counts.
const Ordering kOrderings[] = {
    {"1.0", "1.0.0", 0},         {"1.0", "1", 0},            {"1.0pre1", "1.0", -1},
    {"1.0pre1", "1.0pre2", -1},  {"1.1", "1.0.9", 1},        {"2.*", "2.999", 1},
    {"1+", "2pre", 0},           {"1.0b", "1.0", -1},        {"", "0", 0},
    {"1.5", "1.5.0.1", -1},      {"2.0b3", "2.0b2", 1},      {"2.0b3", "2.0", -1},
    {"1.0a", "1.0b", -1},        {"1.0pre", "1.0pre1", -1},  {"1.10", "1.9", 1},
    {"1.0.0.0.1", "1.0", 1},     {"1.0b1x", "1.0b1", -1},    {"1.0b1a", "1.0b1b", -1},
    {"3", "2.*", 1},             {"-1", "0", -1},
    // A "+" after the highest number stays at it (pre-release of the highest).
    {"2147483647+", "2147483646", 1}, {"2147483647+", "2147483647", -1}, {"99999999999+", "2147483646", 1},
    {"2147483647+", "*", -1},
};

int Sign(int32 value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

class VersionComparator : public ::testing::Test {
 protected:
  void SetUp() override {
    m_comparator = NewByContractID<qvIVersionComparator>(KEL_VERSION_COMPARATOR_CONTRACTID);
    // A fatal failure in SetUp keeps the test body from running, so the tests use m_comparator
    // without a check.
    ASSERT_TRUE(m_comparator);
  }
  kelcore::InterfacePtr<qvIVersionComparator> m_comparator;
};

TEST_F(VersionComparator, OrdersVersionsPartByPart) {
  for (const Ordering& o : kOrderings) {
    Text8 a(o.a), b(o.b);
    int32 forward = 99, backward = 99;
    ASSERT_EQ(m_comparator->Compare(&a.m_c, &b.m_c, &forward), KEL_OK) << o.a << " " << o.b;
    ASSERT_EQ(m_comparator->Compare(&b.m_c, &a.m_c, &backward), KEL_OK);
    // Only the sign counts, not the size. For {"1.0pre1", "1.0", -1} forward must be negative and
    // backward positive; a 0 row must give 0 both ways.
    EXPECT_EQ(Sign(forward), o.sign) << o.a << " vs " << o.b;
    EXPECT_EQ(Sign(backward), -o.sign) << o.b << " vs " << o.a;
  }
}

TEST_F(VersionComparator, ReadsUnterminatedTextsUpToTheirLength) {
  const char buffer[] = "1.0pre1.5";
  // The seven characters are followed by ".5" in the buffer, so a read past the length would see a
  // further part and not give 0.
  Text8 a(buffer, 7), b("1.0pre1");  // "1.0pre1" without its terminator
  int32 order = 99;
  ASSERT_EQ(m_comparator->Compare(&a.m_c, &b.m_c, &order), KEL_OK);
  EXPECT_EQ(order, 0);
}

TEST_F(VersionComparator, RefusesNullArguments) {
  Text8 a("1.0");
  int32 order = 0;
  EXPECT_EQ(m_comparator->Compare(nullptr, &a.m_c, &order), KEL_E_POINTER);
  EXPECT_EQ(m_comparator->Compare(&a.m_c, nullptr, &order), KEL_E_POINTER);
  EXPECT_EQ(m_comparator->Compare(&a.m_c, &a.m_c, nullptr), KEL_E_POINTER);
}

TEST_F(VersionComparator, ATextThatCannotBeCopiedIsAnErrorNotAnOrder) {
  std::string longVersion(1024 * 1024, '9');  // past the heap's own reserve on every target
  Text8 a(longVersion.c_str()), b("1.0");
  int32 order = 99;
  qvresult rv;
  {
    // The texts are built before this guard, so the failure falls on Compare. The block ends the
    // guard before the second comparison.
    LargeAllocationsFail failing;
    rv = m_comparator->Compare(&a.m_c, &b.m_c, &order);
  }
  EXPECT_EQ(rv, KEL_E_OUTOFMEMORY);
  // The starting 99 must be overwritten even on failure. As 0 also means equal, the result code
  // has to be read first.
  EXPECT_EQ(order, 0);
  // With memory the same texts compare.
  EXPECT_EQ(m_comparator->Compare(&a.m_c, &b.m_c, &order), KEL_OK);
  EXPECT_GT(order, 0);
}

}  // namespace
