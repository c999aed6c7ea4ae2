// Version: packing, parts, parsing, formatting and comparing.
#include <string>

#include "kelaux/version.h"
#include "kelhelpers/strings.h"
#include "module_support.h"

namespace {

// Holds no state of its own: each test makes its versions through NewVersion and checks the packed
// number through Value.
class VersionTest : public AuxModuleTest {
 protected:
  // Zero skips SetValue, so NewVersion() shows the state the component itself starts with. A
  // failed Create comes back as a null pointer.
  static kelcore::InterfacePtr<IVersion> NewVersion(uint32 value = 0) {
    const qvID cid = KEL_VERSION_CID;
    kelcore::InterfacePtr<IVersion> version = Create<IVersion>(cid);
    if (version && value) version->SetValue(value);
    return version;
  }
  static uint32 Value(IVersion* version) {
    // A filler that no test expects, so a GetValue that returns KEL_OK without writing still fails
    // the comparison.
    uint32 value = 0xDEADBEEF;
    EXPECT_EQ(version->GetValue(&value), KEL_OK);
    return value;
  }
};

TEST_F(VersionTest, NewVersionIsZero) {
  kelcore::InterfacePtr<IVersion> version = NewVersion();
  ASSERT_TRUE(version);
  EXPECT_EQ(Value(version.Get()), 0u);
}

TEST_F(VersionTest, ParseReadsUpToThreeParts) {
  // The major part fills the top 8 bits, the minor part the next 8 and the build the low 16:
  // "2,10,300" gives 0x02, 0x0A and 0x012C. Larger numbers keep only their low bits: 300 - 256 =
  // 44 and 70000 - 65536 = 4464.
  struct Case {
    const char* text;
    char separator;
    uint32 expected;
  } cases[] = {
      {"1.2.3", '.', 0x01020003u},
      {"1.2", '.', 0x01020000u},
      {"7", '.', 0x07000000u},
      {"  0.6.5", '.', 0x00060005u},
      {"2,10,300", ',', 0x020A012Cu},
      {"1.2.3", ',', 0x01000000u},  // stops at the first mismatch
      {"300.1.70000", '.', (44u << 24) | (1u << 16) | 4464u},
      {"4.5.6-beta", '.', 0x04050006u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with every part non-zero, to show that parts absent from the text are cleared: "7"
    // must give 0x07000000, not 0x07111111.
    kelcore::InterfacePtr<IVersion> version = NewVersion(0x11111111);
    KEL::LocalString text(c.text);
    EXPECT_EQ(version->Parse(text.Ptr(), c.separator), KEL_OK);
    EXPECT_EQ(Value(version.Get()), c.expected);
  }
}

TEST_F(VersionTest, TextThatIsNoVersionFailsAndKeepsTheValue) {
  for (const char* bad : {"", "beta", ".1.2", "v1.2.3"}) {
    SCOPED_TRACE(bad);
    kelcore::InterfacePtr<IVersion> version = NewVersion(0x01020003);
    KEL::LocalString text(bad);
    EXPECT_EQ(version->Parse(text.Ptr(), '.'), KEL_E_INVALIDARG);
    EXPECT_EQ(Value(version.Get()), 0x01020003u);
  }
  kelcore::InterfacePtr<IVersion> version = NewVersion();
  EXPECT_EQ(version->Parse(nullptr, '.'), KEL_E_POINTER);
}

TEST_F(VersionTest, PartsAndTheirSetters) {
  kelcore::InterfacePtr<IVersion> version = NewVersion();
  kelcore::InterfacePtr<IVersionInit> init;
  // Both interfaces belong to one object, so what is set through init is read back through
  // version.
  ASSERT_EQ(version->QueryInterface(IVersionInit::kIID, init.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(init->SetParts(2, 3, 4), KEL_OK);
  EXPECT_EQ(Value(version.Get()), 0x02030004u);
  EXPECT_EQ(version->SetMajor(1), KEL_OK);
  EXPECT_EQ(Value(version.Get()), 0x01030004u);
  // Each setter cuts its number to the width of its part and leaves the others alone: 0x1FF
  // becomes 0xFF without carrying into the major part, and 0x12345 becomes 0x2345.
  EXPECT_EQ(version->SetMinor(0x1FF), KEL_OK);
  EXPECT_EQ(version->SetBuild(0x12345), KEL_OK);
  EXPECT_EQ(Value(version.Get()), 0x01FF2345u);
  int32 major = 0, minor = 0, build = 0;
  EXPECT_EQ(version->GetMajor(&major), KEL_OK);
  EXPECT_EQ(version->GetMinor(&minor), KEL_OK);
  EXPECT_EQ(version->GetBuild(&build), KEL_OK);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 255);
  EXPECT_EQ(build, 0x2345);
  // A major part above 127 reads back unsigned.
  EXPECT_EQ(init->SetValue(0xFE000000u), KEL_OK);
  EXPECT_EQ(version->GetMajor(&major), KEL_OK);
  EXPECT_EQ(major, 254);
  EXPECT_EQ(version->GetMajor(nullptr), KEL_E_POINTER);
  KEL::LocalString text("9.8.7");
  EXPECT_EQ(init->Parse(text.Ptr(), '.'), KEL_OK);
  EXPECT_EQ(Value(version.Get()), 0x09080007u);
}

TEST_F(VersionTest, FormatWithTheSeparator) {
  kelcore::InterfacePtr<IVersion> version = NewVersion(0x00060005);
  // The earlier text shows that Format replaces the container's content instead of appending to
  // it.
  KEL::LocalString out("old");
  EXPECT_EQ(version->Format('.', out.Ptr()), KEL_OK);
  EXPECT_EQ(Text(out.Get()), "0.6.5");
  version->SetValue(0xFFFFFFFFu);
  EXPECT_EQ(version->Format('-', out.Ptr()), KEL_OK);
  EXPECT_EQ(Text(out.Get()), "255-255-65535");
  EXPECT_EQ(version->Format('.', nullptr), KEL_E_POINTER);
}

// The result is the signed difference of the first unequal part, major first. For 0x01020003 and
// 0x01040000 the majors match, so it is 2 - 4 = -2 and the builds do not count.
TEST_F(VersionTest, CompareGivesTheFirstDifference) {
  struct Case {
    uint32 a, b;
    int32 expected;
  } cases[] = {
      {0x01020003, 0x01040000, -2},
      {0x02000000, 0x01090009, 1},
      {0x01020003, 0x01020003, 0},
      {0x01020010, 0x01020003, 13},
      {0x00000000, 0xFF000000, -255},
  };
  for (const Case& c : cases) {
    kelcore::InterfacePtr<IVersion> a = NewVersion(c.a), b = NewVersion(c.b);
    // No case expects 99, so a result left unwritten is noticed.
    int32 result = 99;
    EXPECT_EQ(a->Compare(b.Get(), &result), KEL_OK);
    EXPECT_EQ(result, c.expected) << std::hex << c.a << " " << c.b;
  }
  kelcore::InterfacePtr<IVersion> a = NewVersion(1);
  int32 result = 0;
  EXPECT_EQ(a->Compare(nullptr, &result), KEL_E_POINTER);
  EXPECT_EQ(a->Compare(a.Get(), nullptr), KEL_E_POINTER);
}

TEST_F(VersionTest, CloneIsIndependent) {
  kelcore::InterfacePtr<IVersion> version = NewVersion(0x01020003);
  kelcore::InterfacePtr<IVersion> clone;
  ASSERT_EQ(version->Clone(clone.Receive()), KEL_OK);
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.Get(), version.Get());
  EXPECT_EQ(Value(clone.Get()), 0x01020003u);
  // Writing to the clone must not reach the source, which would happen if the two shared their
  // value.
  clone->SetValue(5);
  EXPECT_EQ(Value(version.Get()), 0x01020003u);
  EXPECT_EQ(version->Clone(nullptr), KEL_E_POINTER);
}

}  // namespace
