// Sizes and modification times: times are UTC milliseconds and round-trip
// exactly, whatever the date's daylight-saving state.
#include <gtest/gtest.h>

#include "file_test_support.h"

using namespace filetest;

namespace {

// FILETIME counts 100 ns ticks from 1601-01-01 UTC; this is that count at 1970-01-01 UTC, the zero
// of the millisecond times used here.
constexpr int64 kFileTimeOf1970 = 116444736000000000LL;

// Asks Win32 directly, past the object under test, so a setter and getter that share one wrong
// offset can't confirm each other. Returns -1 when the attributes can't be read, a value no test
// here expects.
int64 WriteTimeOnDisk(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  int64 ticks = (static_cast<int64>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                data.ftLastWriteTime.dwLowDateTime;
  // 10000 ticks make one millisecond: a file written 1 ms after 1970 holds kFileTimeOf1970 + 10000
  // and gives 1.
  return (ticks - kFileTimeOf1970) / 10000;
}

class LocalFileTimes : public ::testing::Test {
 protected:
  // The ASSERTs are fatal, so a test body doesn't run without its file. The ten digits matter to
  // SizesFollowTheFile, which expects size 10 and then cuts them to "0123".
  void SetUp() override {
    ASSERT_TRUE(m_temp.Made());
    m_path = m_temp / L"timed.txt";
    ASSERT_TRUE(WriteBytes(m_path, "0123456789"));
  }
  TempFolder m_temp;
  std::wstring m_path;
};

TEST_F(LocalFileTimes, ModificationTimeRoundTripsInWinterAndSummer) {
  // 2021-01-15 12:34:56.789 UTC and 2021-07-15 12:34:56.789 UTC, and the
  // hour around the spring change in Europe and in North America.
  const int64 times[] = {1610714096789LL, 1626352496789LL, 1616893200001LL, 1615705200999LL,
                         0LL, 4102444800123LL};
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_path);
  for (int64 ms : times) {
    EXPECT_EQ(file->SetLastModifiedTime(ms), KEL_OK) << ms;
    int64 read = -1;
    EXPECT_EQ(file->GetLastModifiedTime(&read), KEL_OK) << ms;
    EXPECT_EQ(read, ms);
    EXPECT_EQ(WriteTimeOnDisk(m_path), ms) << "stored as that UTC instant";
    EXPECT_EQ(file->GetLastModifiedTimeOfLink(&read), KEL_OK);
    EXPECT_EQ(read, ms);
  }
  // 2010-01-01 UTC, unlike any time in the loop, so finding it on disk proves that the link setter
  // wrote it.
  const int64 linkTime = 1262304000000LL;
  EXPECT_EQ(file->SetLastModifiedTimeOfLink(linkTime), KEL_OK);
  EXPECT_EQ(WriteTimeOnDisk(m_path), linkTime);
}

// The plain calls and the OfLink calls report a missing file with different codes. A null result
// pointer gives KEL_E_INVALIDARG even here, so that error takes precedence over the missing file.
TEST_F(LocalFileTimes, ModificationTimeOfAMissingFileFails) {
  kelcore::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"missing.txt");
  int64 ms = 5;
  EXPECT_EQ(missing->GetLastModifiedTime(&ms), KEL_E_FILE_NOT_FOUND);
  EXPECT_EQ(missing->SetLastModifiedTime(1000), KEL_E_FILE_NOT_FOUND);
  EXPECT_EQ(missing->GetLastModifiedTimeOfLink(&ms), KEL_E_FILE_INVALID_PATH);
  EXPECT_EQ(missing->GetLastModifiedTime(nullptr), KEL_E_INVALIDARG);
}

TEST_F(LocalFileTimes, SizesFollowTheFile) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_path);
  int64 size = 0;
  EXPECT_EQ(file->GetFileSize(&size), KEL_OK);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(file->SetFileSize(4), KEL_OK);
  EXPECT_EQ(file->GetFileSize(&size), KEL_OK);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(ReadBytes(m_path), "0123");
  // More than 32 bits can hold: a size cut to its low half would come back as 705032704.
  EXPECT_EQ(file->SetFileSize(5000000000LL), KEL_OK);
  EXPECT_EQ(file->GetFileSizeOfLink(&size), KEL_OK);
  EXPECT_EQ(size, 5000000000LL);
  EXPECT_EQ(file->SetFileSize(0), KEL_OK);

  // The cache only changes when told: a write by someone else is seen after Exists.
  ASSERT_TRUE(WriteBytes(m_path, "abc"));
  bool exists = false;
  file->Exists(&exists);
  EXPECT_EQ(file->GetFileSize(&size), KEL_OK);
  EXPECT_EQ(size, 3);

  kelcore::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"missing.txt");
  EXPECT_EQ(missing->GetFileSize(&size), KEL_E_FILE_NOT_FOUND);
  EXPECT_EQ(missing->GetFileSizeOfLink(&size), KEL_E_FILE_INVALID_PATH);
  EXPECT_EQ(missing->SetFileSize(1), KEL_E_FILE_NOT_FOUND);
}

TEST_F(LocalFileTimes, PermissionsAndAttributes) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_path);
  uint32 mode = 0;
  EXPECT_EQ(file->GetPermissions(&mode), KEL_OK);
  EXPECT_EQ(mode, 0666u);
  EXPECT_EQ(file->SetPermissions(0444), KEL_OK);
  // The mode must reach the real read-only attribute, not just a value remembered by the object.
  EXPECT_TRUE(GetFileAttributesW(m_path.c_str()) & FILE_ATTRIBUTE_READONLY);
  bool writable = true;
  EXPECT_EQ(file->IsWritable(&writable), KEL_OK);
  EXPECT_FALSE(writable);
  EXPECT_EQ(file->GetPermissionsOfLink(&mode), KEL_OK);
  EXPECT_EQ(mode, 0444u);
  // 0644 has a write bit, so read-only must go away again.
  EXPECT_EQ(file->SetPermissionsOfLink(0644), KEL_OK);
  EXPECT_EQ(file->IsWritable(&writable), KEL_OK);
  EXPECT_TRUE(writable);

  // SetFileAttributesW replaces the whole attribute set, so both flags go in one call. It also
  // bypasses the object, which has to report the new state.
  ASSERT_TRUE(SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  bool hidden = false, special = false;
  EXPECT_EQ(file->IsHidden(&hidden), KEL_OK);
  EXPECT_EQ(file->IsSpecial(&special), KEL_OK);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(special);

  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path());
  EXPECT_EQ(folder->IsWritable(&writable), KEL_OK);
  EXPECT_TRUE(writable);
  bool readable = false;
  EXPECT_EQ(folder->IsReadable(&readable), KEL_OK);
  EXPECT_TRUE(readable);
  kelcore::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"missing.txt");
  EXPECT_EQ(missing->GetPermissionsOfLink(&mode), KEL_E_FILE_INVALID_PATH);
}

TEST_F(LocalFileTimes, ExecutableByExtension) {
  struct ExecutableCase {
    const wchar_t* name;
    // Case is ignored and the last extension alone decides, so archive.exe.txt isn't executable.
    // Win32 drops trailing dots and spaces from a name, so "run.bat. " has to count as run.bat.
    bool executable;
  } cases[] = {
      {L"setup.EXE", true}, {L"script.vbs", true}, {L"run.bat. ", true}, {L"page.html", false},
      {L"noext", false},    {L"archive.exe.txt", false},
  };
  for (const ExecutableCase& c : cases) {
    std::wstring path = m_temp / c.name;
    ASSERT_TRUE(WriteBytes(path, "x")) << c.name;
    kelcore::InterfacePtr<qvILocalFile> file = NewFile(path);
    // Starts as the opposite of the expected answer, so a call that writes nothing fails the test.
    bool executable = !c.executable;
    EXPECT_EQ(file->IsExecutable(&executable), KEL_OK) << c.name;
    EXPECT_EQ(executable, c.executable) << c.name;
    uint32 mode = 0;
    EXPECT_EQ(file->GetPermissions(&mode), KEL_OK);
    // Any of the three execute bits counts; the mode has to agree with IsExecutable.
    EXPECT_EQ((mode & 0111u) != 0, c.executable) << c.name;
  }
  // The extension isn't enough: a folder named like a program must still answer false.
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path() + L"\\dir.exe");
  ASSERT_EQ(folder->Create(KEL_FILE_DIRECTORY_TYPE, 0755), KEL_OK);
  bool executable = true;
  EXPECT_EQ(folder->IsExecutable(&executable), KEL_OK);
  EXPECT_FALSE(executable);
}

}  // namespace
