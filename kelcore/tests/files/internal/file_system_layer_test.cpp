// The file-system entry table: wide functions in this process, and the ANSI
// wrappers that older systems would get, driven directly.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>

#include "files/file_test_support.h"
#include "files/file_system_layer.h"

using namespace filetest;

namespace {

// Brings function pointers of different types to one type, so table entries can be compared with
// system functions and printed by the test macros.
template <class F>
void* Address(F function) {
  return reinterpret_cast<void*>(function);
}

TEST(FileSystemLayer, ThisProcessUsesTheWideFunctions) {
  ASSERT_TRUE(kelcore::IsNTPlatform());
  const kelcore::FileSystemTable& fs = kelcore::FileSystem();
  EXPECT_EQ(Address(fs.createFile), Address(CreateFileW));
  EXPECT_EQ(Address(fs.moveFile), Address(MoveFileW));
  EXPECT_EQ(Address(fs.findFirstFile), Address(FindFirstFileW));
  // These two entries are compared with what GetProcAddress finds, so the check does not depend on
  // how this test links to them.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  EXPECT_EQ(Address(fs.getFileAttributesEx),
            reinterpret_cast<void*>(GetProcAddress(kernel, "GetFileAttributesExW")));
  EXPECT_EQ(Address(fs.getDiskFreeSpaceEx),
            reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExW")));
  // For this entry the test asks only that it was found, not which function it is.
  EXPECT_NE(Address(fs.pathFromIDList), nullptr);
}

// Fills a table of its own with the ANSI wrappers, so they can be run on a system where
// FileSystem() holds the wide functions.
class AnsiEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_temp.Made());
    kelcore::FillAnsiEntries(m_fs);
  }
  TempFolder m_temp;
  kelcore::FileSystemTable m_fs;
};

// Takes one folder through its whole life using table entries, each step relying on the files left
// by the one before. Direct Win32 calls check some results independently.
TEST_F(AnsiEntries, CreateExamineCopyMoveAndRemove) {
  std::wstring folder = m_temp / L"ansi";
  ASSERT_TRUE(m_fs.createDirectory(folder.c_str(), nullptr));
  std::wstring file = folder + L"\\one.txt";
  // CREATE_NEW fails if the file exists, so success also shows that the name reached the disk as a
  // new file.
  HANDLE handle = m_fs.createFile(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(handle, "12345", 5, &written, nullptr);
  CloseHandle(handle);

  EXPECT_TRUE(m_fs.getFileAttributes(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(m_fs.getFileAttributesEx(file.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);

  // The last argument forbids overwriting: the first copy succeeds, and the same copy again must
  // fail because two.txt now exists.
  EXPECT_TRUE(m_fs.copyFile(file.c_str(), (folder + L"\\two.txt").c_str(), TRUE));
  EXPECT_FALSE(m_fs.copyFile(file.c_str(), (folder + L"\\two.txt").c_str(), TRUE));
  EXPECT_TRUE(m_fs.moveFile((folder + L"\\two.txt").c_str(), (folder + L"\\three.txt").c_str()));
  // Taking away write permission shows up as the Windows read-only attribute, which is read back
  // directly below.
  EXPECT_EQ(m_fs.changeMode((folder + L"\\three.txt").c_str(), _S_IREAD), 0);
  EXPECT_TRUE(GetFileAttributesW((folder + L"\\three.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  // Write permission must return before the cleanup, because Windows refuses to delete a read-only
  // file.
  EXPECT_EQ(m_fs.changeMode((folder + L"\\three.txt").c_str(), _S_IREAD | _S_IWRITE), 0);

  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = m_fs.findFirstFile((folder + L"\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The first name came with findFirstFile, so it is stored before findNextFile overwrites the
  // record.
  do names.insert(found.cFileName);
  while (m_fs.findNextFile(find, &found));
  FindClose(find);
  // The raw search reports the dot entries too. The absence of two.txt shows that the move did not
  // leave a copy behind.
  EXPECT_EQ(names, (std::set<std::wstring>{L".", L"..", L"one.txt", L"three.txt"}));

  FILE* stream = m_fs.openCFile(file.c_str(), L"rb");
  ASSERT_NE(stream, nullptr);
  char buffer[8] = {};
  // Asking for 8 bytes from a 5-byte file returns 5, which also confirms the earlier write.
  EXPECT_EQ(fread(buffer, 1, 8, stream), 5u);
  fclose(stream);

  EXPECT_EQ(m_fs.removeFile(file.c_str()), 0);
  EXPECT_EQ(m_fs.removeFile((folder + L"\\three.txt").c_str()), 0);
  // The folder can be removed only once both files are gone.
  EXPECT_EQ(m_fs.removeDirectory(folder.c_str()), 0);
  EXPECT_FALSE(PathExists(folder));
}

// Each wrapper must refuse a null path with the failure value of its own kind: false, an invalid
// handle, invalid attributes, -1 or a null stream.
TEST_F(AnsiEntries, NullPathsFailWithBadArguments) {
  // Clearing the last error first keeps a stale value from satisfying the check; the later resets
  // serve the same purpose.
  SetLastError(0);
  EXPECT_FALSE(m_fs.createDirectory(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
  SetLastError(0);
  EXPECT_EQ(m_fs.createFile(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
  EXPECT_EQ(m_fs.getFileAttributes(nullptr), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(m_fs.removeFile(nullptr), -1);
  EXPECT_EQ(m_fs.removeDirectory(nullptr), -1);
  EXPECT_EQ(m_fs.changeMode(nullptr, 0), -1);
  EXPECT_EQ(m_fs.openCFile(nullptr, L"rb"), nullptr);
  // 3 + 300 = 303 units, more than the MAX_PATH of 260, so the input path itself is refused
  // although the output buffer is large enough.
  std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
  wchar_t buffer[MAX_PATH];
  SetLastError(0);
  EXPECT_EQ(m_fs.getShortPathName(tooLong.c_str(), buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

// Runs each wrapper beside its wide counterpart and compares text and returned length, so a length
// counted in ANSI bytes would show up wherever the two counts differ.
TEST_F(AnsiEntries, TextResultsComeBackWide) {
  wchar_t wide[MAX_PATH], ansi[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, wide);
  EXPECT_EQ(m_fs.getTempPath(MAX_PATH, ansi), length);
  EXPECT_STREQ(ansi, wide);
  length = GetWindowsDirectoryW(wide, MAX_PATH);
  EXPECT_EQ(m_fs.getWindowsDirectory(ansi, MAX_PATH), length);
  EXPECT_STREQ(ansi, wide);
  length = GetSystemDirectoryW(wide, MAX_PATH);
  EXPECT_EQ(m_fs.getSystemDirectory(ansi, MAX_PATH), length);
  EXPECT_STREQ(ansi, wide);

  ASSERT_TRUE(SetEnvironmentVariableW(L"KELFILE_PROBE", L"value-of-probe"));
  // The count leaves out the terminator: "value-of-probe" has 14 characters. A variable that does
  // not exist gives 0.
  EXPECT_EQ(m_fs.getEnvironmentVariable(L"KELFILE_PROBE", ansi, MAX_PATH), 14u);
  EXPECT_STREQ(ansi, L"value-of-probe");
  EXPECT_EQ(m_fs.getEnvironmentVariable(L"KELFILE_PROBE_MISSING", ansi, MAX_PATH), 0u);

  length = GetModuleFileNameW(nullptr, wide, MAX_PATH);
  EXPECT_EQ(m_fs.getModuleFileName(nullptr, ansi, MAX_PATH), length);
  EXPECT_STREQ(ansi, wide);
  // Too small for the full path of the test program, to exercise truncation.
  wchar_t small[8];
  SetLastError(0);
  // A truncated result returns the buffer size, not the text length. Of the 8 units, 7 hold text
  // and the last is the terminator, so C:\tests\a.exe would come back as C:\test.
  EXPECT_EQ(m_fs.getModuleFileName(nullptr, small, 8), 8u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(small), std::wstring(wide, 7));

  // With a null buffer the function allocates the result, as _wgetcwd does, and the caller must
  // release both with free.
  wchar_t* current = m_fs.getCurrentDirectory(nullptr, 0);
  ASSERT_NE(current, nullptr);
  wchar_t* expected = _wgetcwd(nullptr, 0);
  EXPECT_STREQ(current, expected);
  free(current);
  free(expected);
}

// Compares the emulation with the system's own answer for one file, then checks what it must
// refuse.
TEST(EmulatedAttributes, MatchTheSystemsForPlainPathsOnly) {
  TempFolder temp;
  ASSERT_TRUE(temp.Made());
  ASSERT_TRUE(WriteBytes(temp / L"seven.txt", "1234567"));
  // Separate records, so that a field the emulation gets wrong cannot be hidden by the system's
  // values.
  WIN32_FILE_ATTRIBUTE_DATA emulated, real;
  ASSERT_TRUE(kelcore::EmulatedGetFileAttributesEx((temp / L"seven.txt").c_str(), GetFileExInfoStandard, &emulated));
  ASSERT_TRUE(GetFileAttributesExW((temp / L"seven.txt").c_str(), GetFileExInfoStandard, &real));
  EXPECT_EQ(emulated.nFileSizeLow, 7u);
  EXPECT_EQ(emulated.dwFileAttributes, real.dwFileAttributes);
  EXPECT_EQ(emulated.ftLastWriteTime.dwLowDateTime, real.ftLastWriteTime.dwLowDateTime);

  SetLastError(0);
  // Only the standard information level is accepted here; another level fails with an invalid
  // parameter even though the file exists.
  EXPECT_FALSE(kelcore::EmulatedGetFileAttributesEx((temp / L"seven.txt").c_str(), GetFileExMaxInfoLevel, &emulated));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The pattern would match seven.txt in a file search, so a failure here shows that wildcards are
  // not treated as a path.
  EXPECT_FALSE(kelcore::EmulatedGetFileAttributesEx((temp / L"*.txt").c_str(), GetFileExInfoStandard, &emulated));
  EXPECT_FALSE(kelcore::EmulatedGetFileAttributesEx((temp / L"missing").c_str(), GetFileExInfoStandard, &emulated));
}

}  // namespace
