// Copy, move and remove of files and folders.
#include <gtest/gtest.h>

#include "file_test_support.h"

using namespace filetest;

namespace {

// Each test gets a new tree, changes it through qvILocalFile objects, and then checks the disk
// with ReadBytes and PathExists on full paths. What an object believes and what the disk holds are
// thus checked separately; PathOf covers the object's side.
class LocalFileTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_temp.Made());
    // source\a.txt, source\sub\b.txt, and an empty folder dest
    ASSERT_TRUE(CreateDirectoryW((m_temp / L"source").c_str(), nullptr));
    // CreateDirectoryW makes one level at a time, so source has to exist before source\sub, and
    // both before their files are written.
    ASSERT_TRUE(CreateDirectoryW((m_temp / L"source\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(m_temp / L"source\\a.txt", "alpha"));
    ASSERT_TRUE(WriteBytes(m_temp / L"source\\sub\\b.txt", "beta"));
    ASSERT_TRUE(CreateDirectoryW((m_temp / L"dest").c_str(), nullptr));
  }
  TempFolder m_temp;
};

TEST_F(LocalFileTree, CopiesAFileUnderItsOwnOrANewName) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"source\\a.txt");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  // Left empty, the name argument means "keep the source's own name": source\a.txt arrives as
  // dest\a.txt.
  WText sameName;
  EXPECT_EQ(file->CopyTo(dest.Get(), sameName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\a.txt"), "alpha");
  WText newName(L"renamed.txt");
  // A null parent stands for the file's own folder, so this copy lands beside the source and needs
  // a new name.
  EXPECT_EQ(file->CopyTo(nullptr, newName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"source\\renamed.txt"), "alpha");
  EXPECT_EQ(PathOf(file.Get()), m_temp / L"source\\a.txt") << "a copy leaves the object alone";
  CText nativeName("native.txt");
  // The same copy with the new name given as narrow text.
  EXPECT_EQ(file->CopyToNative(dest.Get(), nativeName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\native.txt"), "alpha");

  // A missing parent is made on the way.
  kelcore::InterfacePtr<qvILocalFile> deeper = NewFile(m_temp / L"dest\\new\\deeper");
  // Two levels are missing here, dest\new and dest\new\deeper, and both have to be made.
  EXPECT_EQ(file->CopyTo(deeper.Get(), sameName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\new\\deeper\\a.txt"), "alpha");
}

// Each refusal has its own code, and where a write could have slipped through, the disk is checked
// too. MoveTo differs on the first point: it replaces an existing target.
TEST_F(LocalFileTree, CopyNeverOverwritesAndRefusesBadTargets) {
  ASSERT_TRUE(WriteBytes(m_temp / L"dest\\a.txt", "old"));
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"source\\a.txt");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText sameName;
  EXPECT_EQ(file->CopyTo(dest.Get(), sameName.Get()), KEL_E_FILE_EXISTS);
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\a.txt"), "old");

  kelcore::InterfacePtr<qvILocalFile> notFolder = NewFile(m_temp / L"source\\sub\\b.txt");
  EXPECT_EQ(file->CopyTo(notFolder.Get(), sameName.Get()), KEL_E_FILE_DEST_NOT_DIR);
  // No parent and no name would make the file its own target.
  EXPECT_EQ(file->CopyTo(nullptr, sameName.Get()), KEL_E_INVALIDARG);
  WText climbing(L"..\\escape.txt");
  // The new name must be a single name within the parent. Followed as a path, this one would leave
  // dest and create escape.txt in the temporary folder, which the next check rules out.
  EXPECT_EQ(file->CopyTo(dest.Get(), climbing.Get()), KEL_E_FILE_BAD_PATH);
  EXPECT_FALSE(PathExists(m_temp / L"escape.txt"));

  kelcore::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"source\\missing.txt");
  EXPECT_EQ(missing->CopyTo(dest.Get(), sameName.Get()), KEL_E_FILE_NOT_FOUND);
}

TEST_F(LocalFileTree, CopiesAFolderWithEverythingInIt) {
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp / L"source");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText sameName;
  // This copy also sets up the refusal below: it leaves a non-empty dest\source, which the second
  // copy then meets.
  EXPECT_EQ(folder->CopyTo(dest.Get(), sameName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\source\\a.txt"), "alpha");
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\source\\sub\\b.txt"), "beta");
  EXPECT_EQ(ReadBytes(m_temp / L"source\\sub\\b.txt"), "beta");

  // Into a folder that already holds a non-empty one of that name.
  EXPECT_EQ(folder->CopyTo(dest.Get(), sameName.Get()), KEL_E_FILE_DIR_NOT_EMPTY);
  // Into itself.
  kelcore::InterfacePtr<qvILocalFile> inside = NewFile(m_temp / L"source\\sub");
  // Copying source into source\sub would put the copy inside the tree being read, so it must be
  // refused before source\sub\source is made.
  EXPECT_EQ(folder->CopyTo(inside.Get(), sameName.Get()), KEL_E_INVALIDARG);
  EXPECT_FALSE(PathExists(m_temp / L"source\\sub\\source"));
}

TEST_F(LocalFileTree, MovesAFileAndFollowsIt) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"source\\a.txt");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText newName(L"moved.txt");
  EXPECT_EQ(file->MoveTo(dest.Get(), newName.Get()), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"source\\a.txt"));
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\moved.txt"), "alpha");
  // Unlike CopyTo, MoveTo points the object at the new place. The size query below goes through
  // that new path and finds the 5 bytes of "alpha".
  EXPECT_EQ(PathOf(file.Get()), m_temp / L"dest\\moved.txt");
  int64 size = 0;
  EXPECT_EQ(file->GetFileSize(&size), KEL_OK);
  EXPECT_EQ(size, 5);
}

TEST_F(LocalFileTree, MoveReplacesAnExistingFileAndLeavesNoTemporary) {
  ASSERT_TRUE(WriteBytes(m_temp / L"dest\\a.txt", "old"));
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"source\\a.txt");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText sameName;
  EXPECT_EQ(file->MoveTo(dest.Get(), sameName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\a.txt"), "alpha");
  // The old target may be set aside under its name plus .qrbtmp while the source moves in; after a
  // successful move nothing may remain there.
  EXPECT_FALSE(PathExists(m_temp / L"dest\\a.txt.qrbtmp"));
  EXPECT_FALSE(PathExists(m_temp / L"source\\a.txt"));
}

TEST_F(LocalFileTree, MoveKeepsAnUnrelatedFileWithTheTemporarySuffix) {
  ASSERT_TRUE(WriteBytes(m_temp / L"dest\\a.txt", "old"));
  // Takes the temporary name in advance. The move has to work around this file, leave its content
  // alone, and clean up the next candidate, a.txt.qrbtmp1, as well.
  ASSERT_TRUE(WriteBytes(m_temp / L"dest\\a.txt.qrbtmp", "someone else's"));
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"source\\a.txt");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText sameName;
  EXPECT_EQ(file->MoveTo(dest.Get(), sameName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\a.txt"), "alpha");
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\a.txt.qrbtmp"), "someone else's");
  EXPECT_FALSE(PathExists(m_temp / L"dest\\a.txt.qrbtmp1"));
}

TEST_F(LocalFileTree, FailedMovePutsTheOldFileBack) {
  ASSERT_TRUE(WriteBytes(m_temp / L"dest\\a.txt", "old"));
  // The source is held open without sharing, so it cannot be moved.
  HANDLE locked = CreateFileW((m_temp / L"source\\a.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // With share mode 0, other attempts to open the source fail for as long as this handle is open,
  // which is what should break the move after dest\a.txt is already in play.
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"source\\a.txt");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText sameName;
  qvresult rv = file->MoveTo(dest.Get(), sameName.Get());
  // Closed before the checks: ReadBytes couldn't open source\a.txt otherwise, and the skip below
  // returns early and would leak the handle.
  CloseHandle(locked);
  if (rv == KEL_OK) GTEST_SKIP() << "this file system moves open files";
  // Any failure code will do, since it depends on how the system reports the lock. What counts is
  // the state: the old target is back, no temporary is left, and the source is intact.
  EXPECT_TRUE(KEL_FAILED(rv));
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\a.txt"), "old");
  EXPECT_FALSE(PathExists(m_temp / L"dest\\a.txt.qrbtmp"));
  EXPECT_EQ(ReadBytes(m_temp / L"source\\a.txt"), "alpha");
}

TEST_F(LocalFileTree, MovesAFolder) {
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp / L"source");
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText newName(L"moved");
  EXPECT_EQ(folder->MoveTo(dest.Get(), newName.Get()), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"source"));
  // The file two levels down shows that the whole tree came along, not just the folder entry.
  EXPECT_EQ(ReadBytes(m_temp / L"dest\\moved\\sub\\b.txt"), "beta");
  EXPECT_EQ(PathOf(folder.Get()), m_temp / L"dest\\moved");
}

TEST_F(LocalFileTree, RemovesFilesAndFolders) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"source\\a.txt");
  EXPECT_EQ(file->Remove(false), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"source\\a.txt"));
  // The object still names the removed path, so a second removal reports a missing file instead of
  // succeeding quietly.
  EXPECT_EQ(file->Remove(false), KEL_E_FILE_NOT_FOUND);

  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp / L"source");
  // source still holds sub\b.txt although a.txt is gone. Without the recursive flag the call must
  // fail and delete nothing, as the next check confirms.
  EXPECT_TRUE(KEL_FAILED(folder->Remove(false))) << "not empty";
  EXPECT_TRUE(PathExists(m_temp / L"source\\sub\\b.txt"));
  EXPECT_EQ(folder->Remove(true), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"source"));

  kelcore::InterfacePtr<qvILocalFile> empty = NewFile(m_temp / L"dest");
  // An empty folder needs no recursive flag.
  EXPECT_EQ(empty->Remove(false), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"dest"));
}

TEST_F(LocalFileTree, WorksOutsideTheAnsiCodePage) {
  // Chinese and Greek letters, none of which Windows-1252 can hold, so a step through such a
  // narrow code page would change the name and the file wouldn't be found.
  const std::wstring name = L"\x4E2D\x6587-\x0395\x03BB";
  ASSERT_TRUE(WriteBytes(m_temp / (L"source\\" + name), "wide"));
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / (L"source\\" + name));
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"dest");
  WText sameName;
  EXPECT_EQ(file->CopyTo(dest.Get(), sameName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / (L"dest\\" + name)), "wide");
  WText newName(name + L"2");
  // The copy left the object on source, so this moves the original, and dest then holds both
  // names. Remove below follows the object to the second one.
  EXPECT_EQ(file->MoveTo(dest.Get(), newName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / (L"dest\\" + name + L"2")), "wide");
  EXPECT_EQ(file->Remove(false), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / (L"dest\\" + name + L"2")));
}

}  // namespace
