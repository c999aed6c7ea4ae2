// Path rules of the local file: which paths are accepted, how they are
// normalised, which names may be appended, leaf names, parents and
// comparisons.
#include <gtest/gtest.h>

#include <direct.h>

#include "file_test_support.h"

using namespace filetest;

namespace {

// One path given to InitWithPath and its outcome. A null stored value marks a refused path, after
// which the earlier path is expected to remain.
struct InitCase {
  const wchar_t* path;
  qvresult expected;
  const wchar_t* stored;  // the working path afterwards, when accepted
};

TEST(LocalFilePaths, InitWithPathAcceptsFullPathsOnly) {
  const InitCase cases[] = {
      {L"C:\\", KEL_OK, L"C:"},
      {L"C:", KEL_OK, L"C:"},
      {L"C:\\dir\\file.txt", KEL_OK, L"C:\\dir\\file.txt"},
      {L"C:\\dir\\", KEL_OK, L"C:\\dir"},
      {L"\\\\server\\share\\", KEL_OK, L"\\\\server\\share"},
      {L"\\\\server\\share\\x", KEL_OK, L"\\\\server\\share\\x"},
      {L"C:\\a\\.\\b\\..\\\\c.", KEL_OK, L"C:\\a\\.\\b\\..\\\\c."},  // kept until Normalize
      {L"relative\\path", KEL_E_FILE_BAD_PATH, nullptr},
      {L"\\single", KEL_E_FILE_BAD_PATH, nullptr},
      {L"C:/dir", KEL_E_FILE_BAD_PATH, nullptr},
      {L"C:\\dir/x", KEL_E_FILE_BAD_PATH, nullptr},
      {L"file.txt", KEL_E_FILE_BAD_PATH, nullptr},
      {L"", KEL_E_FAIL, nullptr},
  };
  for (const InitCase& c : cases) {
    // Starts from a known path so that a refused call can be seen to leave it alone.
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"D:\\before");
    ASSERT_TRUE(file);
    WText path(c.path);
    EXPECT_EQ(file->InitWithPath(path.Get()), c.expected) << c.path;
    EXPECT_EQ(PathOf(file.Get()), c.stored ? c.stored : L"D:\\before") << c.path;
  }
}

TEST(LocalFilePaths, NewFileReportsARefusedPath) {
  kelcore::InterfacePtr<qvILocalFile> file;
  WText bad(L"no\\drive");
  // The path goes through the same rules as InitWithPath, and a refusal leaves no half-made object
  // behind.
  EXPECT_EQ(KEL_NewFile(bad.Get(), 0, file.Receive()), KEL_E_FILE_BAD_PATH);
  EXPECT_FALSE(file);

  WText empty;
  // Unlike InitWithPath, creation accepts an empty path and gives an object without one. The
  // second argument is the follow flag, read back as true below.
  ASSERT_EQ(KEL_NewFile(empty.Get(), 1, file.Receive()), KEL_OK);
  EXPECT_EQ(PathOf(file.Get()), L"");
  bool follow = false;
  EXPECT_EQ(file->GetFollowLinks(&follow), KEL_OK);
  EXPECT_TRUE(follow);
  bool exists = true;
  // Without a path the file simply does not exist, which is a successful answer; asking for its
  // size is an error.
  EXPECT_EQ(file->Exists(&exists), KEL_OK);
  EXPECT_FALSE(exists);
  int64 size = 0;
  EXPECT_EQ(file->GetFileSize(&size), KEL_E_FILE_INVALID_PATH);

  CText native("C:\\native\\dir");
  ASSERT_EQ(KEL_NewNativeFile(native.Get(), 0, file.Receive()), KEL_OK);
  EXPECT_EQ(PathOf(file.Get()), L"C:\\native\\dir");
  EXPECT_EQ(KEL_NewFile(empty.Get(), 0, nullptr), KEL_E_POINTER);
}

TEST(LocalFilePaths, AnswersItsThreeInterfacesAsOneObject) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\x");
  kelcore::InterfacePtr<qvIFile> asFile;
  kelcore::InterfacePtr<qvIWindowsLocalFile> asWindows;
  kelcore::InterfacePtr<qvIBase> asBase;
  ASSERT_EQ(file->QueryInterface(qvIFile::kIID, asFile.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(file->QueryInterface(qvIWindowsLocalFile::kIID, asWindows.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(file->QueryInterface(qvIBase::kIID, asBase.ReceiveVoid()), KEL_OK);
  // Pointers to different interfaces can only be compared after a cast to the common base; equal
  // base addresses then mean one object.
  EXPECT_EQ(static_cast<qvIBase*>(asFile.Get()), static_cast<qvIBase*>(file.Get()));
  EXPECT_EQ(static_cast<qvIBase*>(asWindows.Get()), static_cast<qvIBase*>(file.Get()));
  EXPECT_EQ(asBase.Get(), static_cast<qvIBase*>(file.Get()));
  kelcore::InterfacePtr<qvIBase> other;
  EXPECT_EQ(file->QueryInterface(qvIEnumerator::kIID, other.ReceiveVoid()), KEL_E_NOINTERFACE);
  EXPECT_FALSE(other);
}

struct NormalizeCase {
  const wchar_t* path;
  const wchar_t* normal;
};

// Normalize works on the text of the path; none of these files or servers has to exist. It has to
// succeed for all rows, also those with nothing to change.
TEST(LocalFilePaths, NormalizeRewritesDotsAndSeparators) {
  // In the first row "." goes, "b" is cancelled by "..", the empty part and "..." go, and "d. "
  // loses its trailing dot and space, which leaves C:\a\c\d. Surplus ".." stops at the drive or at
  // the share: C:\a\..\..\..\b gives C:\b. A trailing dot is cut from the last name only, so
  // C:\a.\b stays.
  const NormalizeCase cases[] = {
      {L"C:\\a\\.\\b\\..\\\\c\\...\\d. ", L"C:\\a\\c\\d"},
      {L"C:\\a\\..\\..\\..\\b", L"C:\\b"},
      {L"C:\\a\\..", L"C:"},
      {L"C:\\a\\\\\\b", L"C:\\a\\b"},
      {L"C:\\dir.", L"C:\\dir"},
      {L"C:\\a.\\b", L"C:\\a.\\b"},
      {L"C:", L"C:"},
      {L"\\\\server\\share\\x\\..\\y", L"\\\\server\\share\\y"},
      {L"\\\\server\\share\\..\\..", L"\\\\server\\share"},
      {L"\\\\server", L"\\\\server"},
  };
  for (const NormalizeCase& c : cases) {
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(c.path);
    ASSERT_TRUE(file) << c.path;
    EXPECT_EQ(file->Normalize(), KEL_OK) << c.path;
    EXPECT_EQ(PathOf(file.Get()), c.normal) << c.path;
  }
}

TEST(LocalFilePaths, NormalizeResolvesADriveRelativePath) {
  wchar_t current[MAX_PATH];
  // Drives are counted from 1 for A:, so 3 asks for the current directory of C:, which need not be
  // the drive the test runs on.
  ASSERT_NE(_wgetdcwd(3, current, MAX_PATH), nullptr);
  std::wstring expected = current;
  if (expected.back() != L'\\') expected += L'\\';
  expected += L"sub";
  // Accepted without a backslash after the colon; such a path depends on the drive's current
  // directory until Normalize makes it absolute.
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:sub");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Normalize(), KEL_OK);
  EXPECT_EQ(PathOf(file.Get()), expected);
}

// Shared by the three tests below; whether a name is accepted depends on the method it is passed
// to.
struct NameCase {
  const wchar_t* name;
  bool accepted;
};

// One plain name only: no separators, no dots-only names, no ":" for streams
// or drives, no wildcards.
TEST(LocalFilePaths, AppendTakesOnePlainName) {
  // Dots are refused only when the name has nothing else in it: "..foo" and "foo.." are ordinary
  // names, "..." is not.
  const NameCase cases[] = {
      {L"name.txt", true}, {L"foo..bar", true}, {L"..foo", true},  {L"foo..", true},
      {L"..", false},      {L".", false},       {L"...", false},   {L"a\\b", false},
      {L"a/b", false},     {L"\\a", false},     {L"a\\", false},   {L"file:stream", false},
      {L"C:", false},      {L"x*", false},      {L"what?", false}, {L"a|b", false},
  };
  for (const NameCase& c : cases) {
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\dir");
    WText name(c.name);
    EXPECT_EQ(file->Append(name.Get()), c.accepted ? KEL_OK : KEL_E_FILE_BAD_PATH) << c.name;
    // An accepted name is joined with one backslash and otherwise unchanged; a refused one leaves
    // the path as it was.
    EXPECT_EQ(PathOf(file.Get()), c.accepted ? L"C:\\dir\\" + std::wstring(c.name) : L"C:\\dir")
        << c.name;
  }
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\dir");
  WText empty;
  // An empty name is accepted and changes nothing, so no trailing backslash appears either.
  EXPECT_EQ(file->Append(empty.Get()), KEL_OK);
  EXPECT_EQ(PathOf(file.Get()), L"C:\\dir");
}

TEST(LocalFilePaths, AppendRelativePathTakesPlainNamesJoinedByBackslashes) {
  // Each part between backslashes has to pass as a plain name. An empty part is refused too, which
  // rules out a leading, trailing or doubled backslash, and ".." is refused even where the result
  // would stay inside C:\dir.
  const NameCase cases[] = {
      {L"a\\b", true},        {L"foo..bar\\c", true}, {L"a", true},         {L"a\\..\\b", false},
      {L"..\\a", false},      {L"a\\..", false},      {L".\\a", false},     {L"a\\\\b", false},
      {L"a\\", false},        {L"\\a", false},        {L"a/b", false},      {L"a\\b:c", false},
      {L"a\\C:", false},      {L"a\\*", false},
  };
  for (const NameCase& c : cases) {
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\dir");
    WText name(c.name);
    EXPECT_EQ(file->AppendRelativePath(name.Get()), c.accepted ? KEL_OK : KEL_E_FILE_BAD_PATH)
        << c.name;
    EXPECT_EQ(PathOf(file.Get()), c.accepted ? L"C:\\dir\\" + std::wstring(c.name) : L"C:\\dir")
        << c.name;
  }
}

TEST(LocalFilePaths, SetLeafNameReplacesTheLeafWithOnePlainName) {
  // The empty name is refused here although Append accepts it: replacing the leaf with nothing
  // would leave a path without a last name.
  const NameCase cases[] = {
      {L"new.txt", true}, {L"a\\b", false}, {L"..", false}, {L"x:y", false},
      {L"", false},       {L"a/b", false},  {L"D:", false},
  };
  for (const NameCase& c : cases) {
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\dir\\old.txt");
    WText name(c.name);
    EXPECT_EQ(file->SetLeafName(name.Get()), c.accepted ? KEL_OK : KEL_E_FILE_BAD_PATH) << c.name;
    EXPECT_EQ(PathOf(file.Get()),
              c.accepted ? L"C:\\dir\\" + std::wstring(c.name) : L"C:\\dir\\old.txt")
        << c.name;
  }
  // A drive root has no leaf to replace.
  kelcore::InterfacePtr<qvILocalFile> root = NewFile(L"C:\\");
  WText name(L"x");
  EXPECT_EQ(root->SetLeafName(name.Get()), KEL_E_FILE_BAD_PATH);
  EXPECT_EQ(PathOf(root.Get()), L"C:");
}

TEST(LocalFilePaths, LeafNamesAndTheirNativeForms) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\dir\\file.txt");
  WText leaf;
  EXPECT_EQ(file->GetLeafName(leaf.Get()), KEL_OK);
  EXPECT_EQ(leaf.Str(), L"file.txt");
  CText nativeLeaf;
  EXPECT_EQ(file->GetNativeLeafName(nativeLeaf.Get()), KEL_OK);
  EXPECT_EQ(nativeLeaf.Str(), "file.txt");
  CText newLeaf("other.dat");
  // The calls build on one another: file.txt becomes other.dat, then "sub" is appended to that.
  // Only the path text changes, so it does not matter that other.dat looks like a file.
  EXPECT_EQ(file->SetNativeLeafName(newLeaf.Get()), KEL_OK);
  CText part("sub");
  EXPECT_EQ(file->AppendNative(part.Get()), KEL_OK);
  CText native;
  EXPECT_EQ(file->GetNativePath(native.Get()), KEL_OK);
  EXPECT_EQ(native.Str(), "C:\\dir\\other.dat\\sub");

  kelcore::InterfacePtr<qvILocalFile> root = NewFile(L"C:\\");
  // The root answers with its drive as leaf name, even though SetLeafName refuses to replace it.
  EXPECT_EQ(root->GetLeafName(leaf.Get()), KEL_OK);
  EXPECT_EQ(leaf.Str(), L"C:");
  kelcore::InterfacePtr<qvILocalFile> empty = NewFile(L"");
  EXPECT_EQ(empty->GetLeafName(leaf.Get()), KEL_E_FILE_BAD_PATH);
}

TEST(LocalFilePaths, ParentsUpToTheRoot) {
  // The two kinds of root end differently: a drive root is an error, while a bare server name
  // succeeds with a null parent. Callers climbing upwards have to check both the result and the
  // pointer.
  struct ParentCase {
    const wchar_t* path;
    qvresult expected;
    const wchar_t* parent;  // null: no parent object
  } cases[] = {
      {L"C:\\a\\b", KEL_OK, L"C:\\a"},
      {L"C:\\a", KEL_OK, L"C:"},
      {L"C:\\", KEL_E_FILE_BAD_PATH, nullptr},
      {L"\\\\server\\share", KEL_OK, L"\\\\server"},
      {L"\\\\server", KEL_OK, nullptr},
  };
  for (const ParentCase& c : cases) {
    // Following is switched on so that the parent can be seen to inherit it; a parent made with
    // the flag off would fail below.
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(c.path, true);
    kelcore::InterfacePtr<qvIFile> parent;
    EXPECT_EQ(file->GetParent(parent.Receive()), c.expected) << c.path;
    if (c.parent) {
      ASSERT_TRUE(parent) << c.path;
      EXPECT_EQ(PathOf(parent.Get()), c.parent) << c.path;
      kelcore::InterfacePtr<qvILocalFile> local;
      ASSERT_EQ(parent->QueryInterface(qvILocalFile::kIID, local.ReceiveVoid()), KEL_OK);
      bool follow = false;
      local->GetFollowLinks(&follow);
      EXPECT_TRUE(follow) << "the parent follows links as its child does";
    } else {
      EXPECT_FALSE(parent) << c.path;
    }
  }
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\a");
  EXPECT_EQ(file->GetParent(nullptr), KEL_E_POINTER);
}

TEST(LocalFilePaths, EqualsIgnoresCaseAndContainsNeedsABackslash) {
  kelcore::InterfacePtr<qvILocalFile> a = NewFile(L"C:\\Some Dir\\File.TXT");
  kelcore::InterfacePtr<qvILocalFile> b = NewFile(L"c:\\some dir\\file.txt");
  kelcore::InterfacePtr<qvILocalFile> c = NewFile(L"C:\\Some Dir\\File2.txt");
  bool same = false;
  EXPECT_EQ(a->Equals(b.Get(), &same), KEL_OK);
  EXPECT_TRUE(same);
  EXPECT_EQ(a->Equals(c.Get(), &same), KEL_OK);
  EXPECT_FALSE(same);
  // A null file to compare with is an error and not merely "different".
  EXPECT_EQ(a->Equals(nullptr, &same), KEL_E_INVALIDARG);

  // C:\ab begins with the text C:\a but has no backslash after it, so it is a neighbour and not a
  // child. A folder does not contain itself or its own parent.
  struct ContainsCase {
    const wchar_t* inner;
    bool contained;
  } cases[] = {
      {L"C:\\a\\b", true}, {L"c:\\A\\b\\c", true}, {L"C:\\ab", false}, {L"C:\\a", false},
      {L"C:\\", false},
  };
  kelcore::InterfacePtr<qvILocalFile> outer = NewFile(L"C:\\a");
  for (const ContainsCase& k : cases) {
    kelcore::InterfacePtr<qvILocalFile> inner = NewFile(k.inner);
    // Starts as the opposite of the expected answer, so the call has to write the result in every
    // row.
    bool contained = !k.contained;
    EXPECT_EQ(outer->Contains(inner.Get(), true, &contained), KEL_OK) << k.inner;
    EXPECT_EQ(contained, k.contained) << k.inner;
  }
}

TEST(LocalFilePaths, CloneKeepsThePathAndTheFollowFlag) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(L"C:\\dir\\x", true);
  kelcore::InterfacePtr<qvIFile> copy;
  ASSERT_EQ(file->Clone(copy.Receive()), KEL_OK);
  // The copy has to be a separate object, not another reference to the same one.
  EXPECT_NE(static_cast<qvIBase*>(copy.Get()), static_cast<qvIBase*>(file.Get()));
  EXPECT_EQ(PathOf(copy.Get()), L"C:\\dir\\x");
  kelcore::InterfacePtr<qvILocalFile> local;
  ASSERT_EQ(copy->QueryInterface(qvILocalFile::kIID, local.ReceiveVoid()), KEL_OK);
  bool follow = false;
  local->GetFollowLinks(&follow);
  EXPECT_TRUE(follow);
  WText name(L"y");
  // Changing the copy must leave the original's path alone; a path shared between the two would
  // show up here.
  EXPECT_EQ(copy->Append(name.Get()), KEL_OK);
  EXPECT_EQ(PathOf(file.Get()), L"C:\\dir\\x");
}

TEST(LocalFilePaths, PersistentDescriptorIsUtf8WithANativeFallback) {
  // The letter m ends the hex escape of the character before it; a name continuing with a letter
  // from a to f would be read into the number.
  const std::wstring unicodePath = L"C:\\\x65E5\x672C\\\x03A9mega";
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(unicodePath);
  CText descriptor;
  ASSERT_EQ(file->GetPersistentDescriptor(descriptor.Get()), KEL_OK);
  EXPECT_EQ(descriptor.Str(), Narrow(unicodePath));

  // The round trip ends in a new, empty object, so the path can come only from the descriptor.
  kelcore::InterfacePtr<qvILocalFile> restored = NewFile(L"");
  CText utf8(Narrow(unicodePath));
  ASSERT_EQ(restored->SetPersistentDescriptor(utf8.Get()), KEL_OK);
  EXPECT_EQ(PathOf(restored.Get()), unicodePath);

  // Not UTF-8: read in the ANSI code page.
  const std::string native = "C:\\caf\xE9";
  wchar_t expected[16];
  // The expected path is computed with the system's own code page, so the test does not depend on
  // which one is set. The length -1 includes the terminating null: in a single-byte code page that
  // makes 8 characters, well within the 16.
  int count = MultiByteToWideChar(CP_ACP, 0, native.c_str(), -1, expected, 16);
  ASSERT_GT(count, 0);
  CText nativeText(native);
  ASSERT_EQ(restored->SetPersistentDescriptor(nativeText.Get()), KEL_OK);
  EXPECT_EQ(PathOf(restored.Get()), expected);
}

}  // namespace
