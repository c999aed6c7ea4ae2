// Directory listings and the list of drives.
#include <gtest/gtest.h>

#include <set>

#include "file_test_support.h"

using namespace filetest;

namespace {

// Collects leaf names through the generic enumerator, querying each element for qvIFile. `rv`
// receives the result of GetDirectoryEntries alone; a failure later in the walk ends it and
// returns the names gathered so far.
std::set<std::wstring> ListNames(qvIFile* folder, qvresult* rv = nullptr) {
  std::set<std::wstring> names;
  kelcore::InterfacePtr<qvIEnumerator> entries;
  qvresult result = folder->GetDirectoryEntries(entries.Receive());
  if (rv) *rv = result;
  if (KEL_FAILED(result)) return names;
  bool more = false;
  // The cap of 1000 ends the walk even if HasMoreElements keeps answering true.
  for (int guard = 0; guard < 1000 && KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more;
       ++guard) {
    kelcore::InterfacePtr<qvIBase> element;
    if (KEL_FAILED(entries->GetNext(element.Receive()))) break;
    kelcore::InterfacePtr<qvIFile> file;
    if (KEL_FAILED(element->QueryInterface(qvIFile::kIID, file.ReceiveVoid()))) break;
    WText leaf;
    file->GetLeafName(leaf.Get());
    names.insert(leaf.Str());
  }
  return names;
}

class DirectoryListing : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without its folder.
  void SetUp() override { ASSERT_TRUE(m_temp.Made()); }
  TempFolder m_temp;
};

TEST_F(DirectoryListing, ListsEveryEntryOnceWithoutDotEntries) {
  ASSERT_TRUE(WriteBytes(m_temp / L"one.txt", "1"));
  ASSERT_TRUE(WriteBytes(m_temp / L"\x65E5\x672C.txt", "2"));
  // A subfolder must be listed by its own name like a file, without its contents being entered.
  ASSERT_TRUE(CreateDirectoryW((m_temp / L"sub").c_str(), nullptr));
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path());
  EXPECT_EQ(ListNames(folder.Get()),
            (std::set<std::wstring>{L"one.txt", L"\x65E5\x672C.txt", L"sub"}));

  kelcore::InterfacePtr<qvILocalFile> empty = NewFile(m_temp / L"sub");
  // ListNames returns an empty set for a failure too, so the result code is what shows that an
  // empty folder was really listed. It starts as a failure to prove that it gets written.
  qvresult rv = KEL_E_FAIL;
  EXPECT_TRUE(ListNames(empty.Get(), &rv).empty());
  EXPECT_EQ(rv, KEL_OK);
}

// Both interfaces come from one enumerator and share its position, but they signal the end
// differently: GetNextFile succeeds with a null file, while GetNext fails.
TEST_F(DirectoryListing, TypedViewHandsOutFilesUntilNull) {
  ASSERT_TRUE(WriteBytes(m_temp / L"only.txt", "1"));
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path());
  kelcore::InterfacePtr<qvIEnumerator> entries;
  ASSERT_EQ(folder->GetDirectoryEntries(entries.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvIDirectoryEnumerator> files;
  ASSERT_EQ(entries->QueryInterface(qvIDirectoryEnumerator::kIID, files.ReceiveVoid()), KEL_OK);
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(files->GetNextFile(file.Receive()), KEL_OK);
  ASSERT_TRUE(file);
  EXPECT_EQ(PathOf(file.Get()), m_temp / L"only.txt");
  // `file` still holds only.txt before this call, so the null check below shows that the end of
  // the list clears the previous result.
  EXPECT_EQ(files->GetNextFile(file.Receive()), KEL_OK);
  EXPECT_FALSE(file);
  // The single entry was taken through the typed view, which leaves nothing for the generic one.
  kelcore::InterfacePtr<qvIBase> element;
  EXPECT_EQ(entries->GetNext(element.Receive()), KEL_E_FAIL);
  EXPECT_FALSE(element);
  EXPECT_EQ(files->Close(), KEL_OK);
}

// A plain file and a missing path give different codes, and after both calls the enumerator
// pointer is still null.
TEST_F(DirectoryListing, RefusesWhatIsNoFolder) {
  ASSERT_TRUE(WriteBytes(m_temp / L"plain.txt", "1"));
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"plain.txt");
  kelcore::InterfacePtr<qvIEnumerator> entries;
  EXPECT_EQ(file->GetDirectoryEntries(entries.Receive()), KEL_E_FILE_NOT_DIR);
  kelcore::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"missing");
  EXPECT_EQ(missing->GetDirectoryEntries(entries.Receive()), KEL_E_FILE_NOT_FOUND);
  EXPECT_FALSE(entries);
}

TEST_F(DirectoryListing, RefusesAPathTooLongToList) {
  // Grow a folder path to exactly 257 units.
  std::wstring path = m_temp.Path();
  while (path.size() < 257) {
    // One unit is kept for the separator and a name has at most 50. From a 100-unit path the
    // lengths go 151, 202, 253, and the last name has 257 - 253 - 1 = 3 units.
    size_t room = 257 - path.size() - 1;
    std::wstring name(room > 50 ? 50 : room, L'd');
    // With no room for a name, only a separator could be added, so the loop stops and the length
    // assertion below decides.
    if (name.empty()) break;
    path += L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        << path.size();
  }
  ASSERT_EQ(path.size(), 257u);
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(path);
  kelcore::InterfacePtr<qvIEnumerator> entries;
  EXPECT_EQ(folder->GetDirectoryEntries(entries.Receive()), KEL_E_FILE_NAME_TOO_LONG);
}

TEST(DriveListing, GivesOneLocalFilePerDrive) {
  // This path names no folder on disk; listing it yields the drives.
  kelcore::InterfacePtr<qvILocalFile> drives = NewFile(L"\\\\.");
  ASSERT_TRUE(drives);
  kelcore::InterfacePtr<qvIEnumerator> entries;
  ASSERT_EQ(drives->GetDirectoryEntries(entries.Receive()), KEL_OK);
  std::set<std::wstring> paths;
  bool more = false;
  // There are at most 26 drive letters, so the limit of 30 does not cut off a valid list.
  while (KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more && paths.size() < 30) {
    kelcore::InterfacePtr<qvIBase> element;
    ASSERT_EQ(entries->GetNext(element.Receive()), KEL_OK);
    kelcore::InterfacePtr<qvIFile> drive;
    ASSERT_EQ(element->QueryInterface(qvIFile::kIID, drive.ReceiveVoid()), KEL_OK);
    paths.insert(PathOf(drive.Get()));
  }
  EXPECT_TRUE(paths.count(L"C:")) << "C: is listed as \"C:\"";
  // GetLogicalDrives sets one bit per drive, with bit 0 for A:. A machine with C: and D: gives
  // 0b1100, so two paths are expected.
  DWORD mask = GetLogicalDrives();
  size_t expected = 0;
  for (int bit = 0; bit < 26; ++bit) expected += (mask >> bit) & 1;
  EXPECT_EQ(paths.size(), expected);
  kelcore::InterfacePtr<qvIBase> end;
  EXPECT_EQ(entries->GetNext(end.Receive()), KEL_E_FAIL);
}

}  // namespace
