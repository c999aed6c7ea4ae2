// Directory listings and the list of drives.
#include <gtest/gtest.h>

#include <set>

#include "file_test_support.h"

using namespace filetest;

namespace {

std::set<std::wstring> ListNames(qvIFile* folder, qvresult* rv = nullptr) {
  std::set<std::wstring> names;
  kel::InterfacePtr<qvIEnumerator> entries;
  qvresult result = folder->GetDirectoryEntries(entries.Receive());
  if (rv) *rv = result;
  if (KEL_FAILED(result)) return names;
  bool more = false;
  for (int guard = 0; guard < 1000 && KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more;
       ++guard) {
    kel::InterfacePtr<qvIBase> element;
    if (KEL_FAILED(entries->GetNext(element.Receive()))) break;
    kel::InterfacePtr<qvIFile> file;
    if (KEL_FAILED(element->QueryInterface(qvIFile::kIID, file.ReceiveVoid()))) break;
    WText leaf;
    file->GetLeafName(leaf.Get());
    names.insert(leaf.Str());
  }
  return names;
}

class DirectoryListing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_temp.Made()); }
  TempFolder m_temp;
};

TEST_F(DirectoryListing, ListsEveryEntryOnceWithoutDotEntries) {
  ASSERT_TRUE(WriteBytes(m_temp / L"one.txt", "1"));
  ASSERT_TRUE(WriteBytes(m_temp / L"\x65E5\x672C.txt", "2"));
  ASSERT_TRUE(CreateDirectoryW((m_temp / L"sub").c_str(), nullptr));
  kel::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path());
  EXPECT_EQ(ListNames(folder.Get()),
            (std::set<std::wstring>{L"one.txt", L"\x65E5\x672C.txt", L"sub"}));

  kel::InterfacePtr<qvILocalFile> empty = NewFile(m_temp / L"sub");
  qvresult rv = KEL_E_FAIL;
  EXPECT_TRUE(ListNames(empty.Get(), &rv).empty());
  EXPECT_EQ(rv, KEL_OK);
}

TEST_F(DirectoryListing, TypedViewHandsOutFilesUntilNull) {
  ASSERT_TRUE(WriteBytes(m_temp / L"only.txt", "1"));
  kel::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path());
  kel::InterfacePtr<qvIEnumerator> entries;
  ASSERT_EQ(folder->GetDirectoryEntries(entries.Receive()), KEL_OK);
  kel::InterfacePtr<qvIDirectoryEnumerator> files;
  ASSERT_EQ(entries->QueryInterface(qvIDirectoryEnumerator::kIID, files.ReceiveVoid()), KEL_OK);
  kel::InterfacePtr<qvIFile> file;
  ASSERT_EQ(files->GetNextFile(file.Receive()), KEL_OK);
  ASSERT_TRUE(file);
  EXPECT_EQ(PathOf(file.Get()), m_temp / L"only.txt");
  EXPECT_EQ(files->GetNextFile(file.Receive()), KEL_OK);
  EXPECT_FALSE(file);
  kel::InterfacePtr<qvIBase> element;
  EXPECT_EQ(entries->GetNext(element.Receive()), KEL_E_FAIL);
  EXPECT_FALSE(element);
  EXPECT_EQ(files->Close(), KEL_OK);
}

TEST_F(DirectoryListing, RefusesWhatIsNoFolder) {
  ASSERT_TRUE(WriteBytes(m_temp / L"plain.txt", "1"));
  kel::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"plain.txt");
  kel::InterfacePtr<qvIEnumerator> entries;
  EXPECT_EQ(file->GetDirectoryEntries(entries.Receive()), KEL_E_FILE_NOT_DIR);
  kel::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"missing");
  EXPECT_EQ(missing->GetDirectoryEntries(entries.Receive()), KEL_E_FILE_NOT_FOUND);
  EXPECT_FALSE(entries);
}

TEST_F(DirectoryListing, RefusesAPathTooLongToList) {
  // Grow a folder path to exactly 257 units.
  std::wstring path = m_temp.Path();
  while (path.size() < 257) {
    size_t room = 257 - path.size() - 1;
    std::wstring name(room > 50 ? 50 : room, L'd');
    if (name.empty()) break;
    path += L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        << path.size();
  }
  ASSERT_EQ(path.size(), 257u);
  kel::InterfacePtr<qvILocalFile> folder = NewFile(path);
  kel::InterfacePtr<qvIEnumerator> entries;
  EXPECT_EQ(folder->GetDirectoryEntries(entries.Receive()), KEL_E_FILE_NAME_TOO_LONG);
}

TEST(DriveListing, GivesOneLocalFilePerDrive) {
  kel::InterfacePtr<qvILocalFile> drives = NewFile(L"\\\\.");
  ASSERT_TRUE(drives);
  kel::InterfacePtr<qvIEnumerator> entries;
  ASSERT_EQ(drives->GetDirectoryEntries(entries.Receive()), KEL_OK);
  std::set<std::wstring> paths;
  bool more = false;
  while (KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more && paths.size() < 30) {
    kel::InterfacePtr<qvIBase> element;
    ASSERT_EQ(entries->GetNext(element.Receive()), KEL_OK);
    kel::InterfacePtr<qvIFile> drive;
    ASSERT_EQ(element->QueryInterface(qvIFile::kIID, drive.ReceiveVoid()), KEL_OK);
    paths.insert(PathOf(drive.Get()));
  }
  EXPECT_TRUE(paths.count(L"C:")) << "C: is listed as \"C:\"";
  DWORD mask = GetLogicalDrives();
  size_t expected = 0;
  for (int bit = 0; bit < 26; ++bit) expected += (mask >> bit) & 1;
  EXPECT_EQ(paths.size(), expected);
  kel::InterfacePtr<qvIBase> end;
  EXPECT_EQ(entries->GetNext(end.Receive()), KEL_E_FAIL);
}

}  // namespace
