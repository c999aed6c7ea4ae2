// Relative descriptors: UTF-8 with "/" from another file taken as a folder.
#include <gtest/gtest.h>

#include "file_test_support.h"

using namespace filetest;

namespace {

// Used in both directions: the Get test feeds in path and expects descriptor, the Set test feeds
// in descriptor and expects path. The refusal test has no resulting path and leaves it null.
struct DescriptorCase {
  const wchar_t* path;
  const wchar_t* from;
  const char* descriptor;
};

TEST(RelativeDescriptor, GetWritesTheWayFromTheOtherFile) {
  // From C:\a\x\y to C:\a\b\c the shared part is C:\a, so x and y cost two "../" and "b/c"
  // follows. Names match without regard to case. The drive counts as a component, so between
  // drives the climb includes it.
  const DescriptorCase cases[] = {
      {L"C:\\a\\b\\c", L"C:\\a\\x\\y", "../../b/c"},
      {L"C:\\a\\b", L"C:\\a", "b"},
      {L"C:\\A\\B", L"c:\\a\\b\\deeper", "../"},
      {L"C:\\a\\\x65E5\x672C", L"C:\\a", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {L"D:\\x", L"C:\\y", "../../D:/x"},
  };
  for (const DescriptorCase& c : cases) {
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(c.path);
    kelcore::InterfacePtr<qvILocalFile> from = NewFile(c.from);
    // Old content must be replaced, not appended to.
    CText out("stale");
    EXPECT_EQ(file->GetRelativeDescriptor(from.Get(), out.Get()), KEL_OK) << c.path;
    EXPECT_EQ(out.Str(), c.descriptor) << c.path;
  }
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\a");
  CText out;
  EXPECT_EQ(file->GetRelativeDescriptor(nullptr, out.Get()), KEL_E_POINTER);
}

TEST(RelativeDescriptor, GetRefusesPathsOfMoreThan32Components) {
  std::wstring deep = L"C:";
  // The drive plus 32 names makes 33 components, one over the limit.
  for (int i = 0; i < 32; ++i) deep += L"\\p";
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(deep);
  kelcore::InterfacePtr<qvILocalFile> from = NewFile(L"C:\\q");
  CText out;
  EXPECT_EQ(file->GetRelativeDescriptor(from.Get(), out.Get()), KEL_E_FAIL);
}

TEST(RelativeDescriptor, SetReadsTheDescriptorAsWritten) {
  // ".." drops the last component, while "." and empty parts change nothing: "a/./b/.." from
  // C:\base goes to base\a, then base\a\b, then back to base\a. Climbing may stop at the bare
  // drive.
  const DescriptorCase cases[] = {
      {L"C:\\a\\b\\c", L"C:\\a\\x\\y", "../../b/c"},
      {L"C:\\base\\a\\c", L"C:\\base", "a/b/../c"},
      {L"C:\\base\\a", L"C:\\base", "a/./b/.."},
      {L"C:\\base\\a\\b", L"C:\\base", "a//b/"},
      {L"C:", L"C:\\base", ".."},
      {L"C:\\base\\\x65E5\x672C", L"C:\\base", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {L"\\\\server\\share\\y", L"\\\\server\\share\\x", "../y"},
  };
  for (const DescriptorCase& c : cases) {
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"E:\\untouched");
    kelcore::InterfacePtr<qvILocalFile> from = NewFile(c.from);
    CText descriptor(c.descriptor);
    EXPECT_EQ(file->SetRelativeDescriptor(from.Get(), descriptor.Get()), KEL_OK) << c.descriptor;
    EXPECT_EQ(PathOf(file.Get()), c.path) << c.descriptor;
  }
}

TEST(RelativeDescriptor, SetRefusesToClimbAboveTheRoot) {
  // From C:\a the first ".." reaches C: and the second has nothing left to drop. For a network
  // path the root is \\server\share. A backslash or colon inside a part is refused as well.
  const DescriptorCase cases[] = {
      {nullptr, L"C:\\a", "../../x"},
      {nullptr, L"C:\\a\\b", "../../../b"},
      {nullptr, L"\\\\server\\share\\x", "../../y"},
      {nullptr, L"C:\\a", "b/../../../c"},
      {nullptr, L"C:\\a", "b\\c"},
      {nullptr, L"C:\\a", "x:y"},
  };
  for (const DescriptorCase& c : cases) {
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"E:\\untouched");
    kelcore::InterfacePtr<qvILocalFile> from = NewFile(c.from);
    CText descriptor(c.descriptor);
    EXPECT_EQ(file->SetRelativeDescriptor(from.Get(), descriptor.Get()), KEL_E_FILE_BAD_PATH)
        << c.descriptor;
    // A refused descriptor must leave the object's path as it was.
    EXPECT_EQ(PathOf(file.Get()), L"E:\\untouched") << c.descriptor;
    EXPECT_EQ(PathOf(from.Get()), c.from) << "the from-file is not changed";
  }
}

TEST(RelativeDescriptor, RoundTrips) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\data\\albums\\2021\\summer.jpg");
  kelcore::InterfacePtr<qvILocalFile> from = NewFile(L"C:\\data\\profiles\\main");
  CText descriptor;
  ASSERT_EQ(file->GetRelativeDescriptor(from.Get(), descriptor.Get()), KEL_OK);
  // Starts with no path, so the result comes wholly from from and the descriptor, here
  // ../../albums/2021/summer.jpg.
  kelcore::InterfacePtr<qvILocalFile> back = NewFile(L"");
  ASSERT_EQ(back->SetRelativeDescriptor(from.Get(), descriptor.Get()), KEL_OK);
  EXPECT_EQ(PathOf(back.Get()), L"C:\\data\\albums\\2021\\summer.jpg");
}

}  // namespace
