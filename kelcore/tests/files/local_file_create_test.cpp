// Create and CreateUnique: missing ancestors are made, failures carry the
// system's reason, and CreateUnique only goes on past name collisions.
#include <gtest/gtest.h>

#include "file_test_support.h"

using namespace filetest;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// TempFolder and names taken in one do not collide in another.
class LocalFileCreate : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_temp.Made()); }
  TempFolder m_temp;
};

TEST_F(LocalFileCreate, MakesTheFileAndItsMissingAncestors) {
  // None of a, b and c exists yet, so one Create call has to make three folders before the file.
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"a\\b\\c\\file.txt");
  EXPECT_EQ(file->Create(KEL_FILE_NORMAL_TYPE, 0644), KEL_OK);
  EXPECT_TRUE(IsDirectoryOnDisk(m_temp / L"a\\b\\c"));
  EXPECT_TRUE(PathExists(m_temp / L"a\\b\\c\\file.txt"));
  EXPECT_FALSE(IsDirectoryOnDisk(m_temp / L"a\\b\\c\\file.txt"));
  bool isFile = false;
  // Asked of the same object that did the creating, so it must see the file it has just made.
  EXPECT_EQ(file->IsFile(&isFile), KEL_OK);
  EXPECT_TRUE(isFile);

  // With the directory type the last name becomes a folder too, and its missing parent x is made
  // on the way.
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp / L"x\\y");
  EXPECT_EQ(folder->Create(KEL_FILE_DIRECTORY_TYPE, 0755), KEL_OK);
  EXPECT_TRUE(IsDirectoryOnDisk(m_temp / L"x\\y"));
}

TEST_F(LocalFileCreate, ReportsWhyItFailed) {
  ASSERT_TRUE(WriteBytes(m_temp / L"taken.txt", "x"));
  kelcore::InterfacePtr<qvILocalFile> taken = NewFile(m_temp / L"taken.txt");
  EXPECT_EQ(taken->Create(KEL_FILE_NORMAL_TYPE, 0644), KEL_E_FILE_EXISTS);
  // A regular file blocks a folder of the same name as well; the collision is about the name, not
  // the type.
  EXPECT_EQ(taken->Create(KEL_FILE_DIRECTORY_TYPE, 0755), KEL_E_FILE_EXISTS);
  // The name is taken here too, so a type that is neither file nor folder is reported ahead of the
  // collision.
  EXPECT_EQ(taken->Create(2, 0644), KEL_E_FILE_BAD_TYPE);
  EXPECT_EQ(ReadBytes(m_temp / L"taken.txt"), "x");

  // Below a regular file there is no folder to create in: not "exists".
  kelcore::InterfacePtr<qvILocalFile> below = NewFile(m_temp / L"taken.txt\\inner.txt");
  qvresult rv = below->Create(KEL_FILE_NORMAL_TYPE, 0644);
  EXPECT_TRUE(KEL_FAILED(rv));
  // The difference matters to CreateUnique, which takes "exists" as the signal to try another
  // name.
  EXPECT_NE(rv, KEL_E_FILE_EXISTS);
}

// A folder where nobody may create files: Wine's view of the host's /sys.
bool DeniedFolder(std::wstring& folder) {
  // The folder is filled in even when the answer is false, so callers have to go by the return
  // value.
  folder = L"Z:\\sys";
  std::wstring probe = folder + L"\\kelfile-probe";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // The probe could be created, so the folder does not refuse files. The handle must be closed
  // first: it was opened without sharing, and the delete would fail while it is open.
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    DeleteFileW(probe.c_str());
    return false;
  }
  // Read straight after the failed CreateFileW, before another call can replace the error. A
  // missing drive or folder gives a different error, so the tests that need this folder are
  // skipped there.
  return GetLastError() == ERROR_ACCESS_DENIED;
}

TEST_F(LocalFileCreate, AccessDeniedIsNotAlreadyExists) {
  std::wstring denied;
  if (!DeniedFolder(denied)) GTEST_SKIP() << "no folder refusing new files here";
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(denied + L"\\kelfile-new.txt");
  EXPECT_EQ(file->Create(KEL_FILE_NORMAL_TYPE, 0644), KEL_E_FILE_ACCESS_DENIED);
}

TEST_F(LocalFileCreate, CreateUniqueNumbersTheNameBeforeTheSuffix) {
  kelcore::InterfacePtr<qvILocalFile> photo = NewFile(m_temp / L"photo.jpg");
  ASSERT_EQ(photo->Create(KEL_FILE_NORMAL_TYPE, 0644), KEL_OK);

  const wchar_t* expected[] = {L"photo-1.jpg", L"photo-2.jpg"};
  // Each pass starts again from photo.jpg. The first finds it taken and makes photo-1.jpg; the
  // second finds both taken and makes photo-2.jpg. The object's own path moves to the name that
  // was made.
  for (const wchar_t* name : expected) {
    kelcore::InterfacePtr<qvILocalFile> next = NewFile(m_temp / L"photo.jpg");
    EXPECT_EQ(next->CreateUnique(KEL_FILE_NORMAL_TYPE, 0644), KEL_OK);
    EXPECT_EQ(PathOf(next.Get()), m_temp / name);
    EXPECT_TRUE(PathExists(m_temp / name));
  }

  // A free name is used as it stands, without a number. On the second call "notes" is taken and,
  // having no suffix, gets its number at the end.
  kelcore::InterfacePtr<qvILocalFile> plain = NewFile(m_temp / L"notes");
  ASSERT_EQ(plain->CreateUnique(KEL_FILE_DIRECTORY_TYPE, 0755), KEL_OK);
  EXPECT_EQ(PathOf(plain.Get()), m_temp / L"notes");
  kelcore::InterfacePtr<qvILocalFile> again = NewFile(m_temp / L"notes");
  ASSERT_EQ(again->CreateUnique(KEL_FILE_DIRECTORY_TYPE, 0755), KEL_OK);
  EXPECT_EQ(PathOf(again.Get()), m_temp / L"notes-1");
  EXPECT_TRUE(IsDirectoryOnDisk(m_temp / L"notes-1"));
}

TEST_F(LocalFileCreate, CreateUniqueCountsAFolderOfTheSameNameAsTaken) {
  // The name is held by a folder while a file is wanted; it still counts as taken and leads to
  // report-1.txt.
  ASSERT_TRUE(CreateDirectoryW((m_temp / L"report.txt").c_str(), nullptr));
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"report.txt");
  EXPECT_EQ(file->CreateUnique(KEL_FILE_NORMAL_TYPE, 0644), KEL_OK);
  EXPECT_EQ(PathOf(file.Get()), m_temp / L"report-1.txt");
}

TEST_F(LocalFileCreate, CreateUniqueStopsAtTheFirstFailureThatIsNoCollision) {
  std::wstring denied;
  if (!DeniedFolder(denied)) GTEST_SKIP() << "no folder refusing new files here";
  // The first name is taken (an existing folder), every further one refused.
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((denied + L"\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::wstring existing;
  do {
    std::wstring name = found.cFileName;
    // "." and ".." name the folder itself and its parent, so they are passed over; the first real
    // subfolder ends the search.
    if (name != L"." && name != L".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      existing = name;
  } while (existing.empty() && FindNextFileW(find, &found));
  FindClose(find);
  ASSERT_FALSE(existing.empty());

  kelcore::InterfacePtr<qvILocalFile> file = NewFile(denied + L"\\" + existing);
  DWORD start = GetTickCount();
  EXPECT_EQ(file->CreateUnique(KEL_FILE_NORMAL_TYPE, 0644), KEL_E_FILE_ACCESS_DENIED);
  // The first name collides and moves the path on to "-1", where the refusal ends the search and
  // the path stays. Expecting the number at the very end relies on a folder name without a dot.
  EXPECT_EQ(PathOf(file.Get()), denied + L"\\" + existing + L"-1");
  // Trying further numbers after a refusal would show up as a long run. The unsigned difference
  // stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  EXPECT_LT(GetTickCount() - start, 5000u);
}

TEST_F(LocalFileCreate, WorksOutsideTheAnsiCodePage) {
  const std::wstring name = L"\x65E5\x672C\x8A9E-\x0416";
  // The name serves as folder and as file, so the ancestor's creation and the file's both have to
  // keep the wide characters.
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp / (name + L"\\" + name + L".txt"));
  ASSERT_EQ(folder->Create(KEL_FILE_NORMAL_TYPE, 0644), KEL_OK);
  EXPECT_TRUE(PathExists(m_temp / (name + L"\\" + name + L".txt")));
  bool exists = false;
  EXPECT_EQ(folder->Exists(&exists), KEL_OK);
  EXPECT_TRUE(exists);
}

}  // namespace
