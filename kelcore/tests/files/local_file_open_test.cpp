// Opening the file (runtime descriptor, C stream, library), free disk
// space, version-resource fields and the shell's open.
#include <gtest/gtest.h>

#include <prio.h>
#include <prlink.h>

#include "file_test_support.h"

using namespace filetest;

namespace {

// Gives each test its own folder, so that a name not yet written in a test is known to be missing.
class LocalFileOpen : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_temp.Made()); }
  TempFolder m_temp;
};

// Returns what PR_Write reports: the bytes written, without the terminating null, or -1 on
// failure.
int32 WriteText(PRFileDesc* fd, const char* text) {
  return PR_Write(fd, text, static_cast<int32>(strlen(text)));
}

TEST_F(LocalFileOpen, RuntimeDescriptorsHonourTheOpenFlags) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"\x0416urnal.log");
  PRFileDesc* fd = nullptr;
  // Reading does not create: without KEL_FILE_CREATE a missing file is an error, and fd stays
  // null.
  EXPECT_EQ(file->OpenRuntimeFileDesc(KEL_FILE_RDONLY, 0, &fd), KEL_E_FILE_NOT_FOUND);
  EXPECT_EQ(fd, nullptr);

  ASSERT_EQ(file->OpenRuntimeFileDesc(KEL_FILE_WRONLY | KEL_FILE_CREATE | KEL_FILE_TRUNCATE, 0, &fd),
            KEL_OK);
  ASSERT_NE(fd, nullptr);
  // Ten characters and the newline make 11, so the newline is written as one byte.
  EXPECT_EQ(WriteText(fd, "first line\n"), 11);
  PR_Close(fd);

  ASSERT_EQ(file->OpenRuntimeFileDesc(KEL_FILE_WRONLY | KEL_FILE_APPEND, 0, &fd), KEL_OK);
  // Moves to the start on purpose: in append mode the write still has to land at the end, or
  // "second" would overwrite "first line".
  PR_Seek(fd, 0, PR_SEEK_SET);
  EXPECT_EQ(WriteText(fd, "second\n"), 7);
  PR_Close(fd);
  EXPECT_EQ(ReadBytes(m_temp / L"\x0416urnal.log"), "first line\nsecond\n");

  ASSERT_EQ(file->OpenRuntimeFileDesc(KEL_FILE_RDWR, 0, &fd), KEL_OK);
  // One byte more than is read; the sixth stays zero and ends the string for the comparison.
  char buffer[6] = {};
  EXPECT_EQ(PR_Read(fd, buffer, 5), 5);
  EXPECT_STREQ(buffer, "first");
  PR_Close(fd);

  // KEL_FILE_EXCL turns KEL_FILE_CREATE into "only if new", so the file left by the steps above
  // has to be refused.
  EXPECT_EQ(file->OpenRuntimeFileDesc(KEL_FILE_WRONLY | KEL_FILE_CREATE | KEL_FILE_EXCL, 0, &fd),
            KEL_E_FILE_EXISTS);
  // Truncating comes before appending: the old 18 bytes go, and the three written next are the
  // whole file.
  ASSERT_EQ(file->OpenRuntimeFileDesc(KEL_FILE_WRONLY | KEL_FILE_TRUNCATE | KEL_FILE_APPEND, 0, &fd),
            KEL_OK);
  EXPECT_EQ(WriteText(fd, "new"), 3);
  PR_Close(fd);
  EXPECT_EQ(ReadBytes(m_temp / L"\x0416urnal.log"), "new");
}

TEST_F(LocalFileOpen, CStreamsOpenWideNames) {
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"\x65E5\x672C.txt");
  FILE* stream = nullptr;
  // A C stream reports a missing file as plain KEL_E_FAIL, where the runtime descriptor above
  // gives KEL_E_FILE_NOT_FOUND.
  EXPECT_EQ(file->OpenCFile("rb", &stream), KEL_E_FAIL);
  ASSERT_EQ(file->OpenCFile("wb", &stream), KEL_OK);
  ASSERT_NE(stream, nullptr);
  fputs("stream", stream);
  // Closing flushes the stream's buffer; the content is read back from disk only after that.
  fclose(stream);
  EXPECT_EQ(ReadBytes(m_temp / L"\x65E5\x672C.txt"), "stream");
}

TEST_F(LocalFileOpen, LoadsALibraryButNotAFolder) {
  wchar_t module[MAX_PATH];
  // Takes the path of the kelcore.dll already loaded into this process. GetModuleHandleW adds no
  // reference, so there is nothing to release.
  DWORD length = GetModuleFileNameW(GetModuleHandleW(L"kelcore.dll"), module, MAX_PATH);
  ASSERT_GT(length, 0u);
  kelcore::InterfacePtr<qvILocalFile> library = NewFile(std::wstring(module, length));
  PRLibrary* loaded = nullptr;
  ASSERT_EQ(library->Load(&loaded), KEL_OK);
  ASSERT_NE(loaded, nullptr);
  // Finding an exported function shows that the handle really belongs to this library.
  EXPECT_NE(PR_FindSymbol(loaded, "KEL_NewFile"), nullptr);
  // Gives back the reference taken by Load; the DLL stays mapped because the test program was
  // using it before.
  PR_UnloadLibrary(loaded);

  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path());
  // A folder and a missing file are told apart by their codes instead of sharing one load error.
  EXPECT_EQ(folder->Load(&loaded), KEL_E_FILE_IS_DIR);
  kelcore::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"missing.dll");
  EXPECT_EQ(missing->Load(&loaded), KEL_E_FILE_NOT_FOUND);
}

TEST_F(LocalFileOpen, DiskSpaceIsKnownOrAFailure) {
  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path());
  int64 available = -1;
  EXPECT_EQ(folder->GetDiskSpaceAvailable(&available), KEL_OK);
  ULARGE_INTEGER caller, total, free;
  // Free space can change between the two calls, so the result is held against the drive's total
  // size and not against an exact figure.
  ASSERT_TRUE(GetDiskFreeSpaceExW(m_temp.Path().c_str(), &caller, &total, &free));
  EXPECT_GT(available, 0);
  EXPECT_LE(static_cast<uint64>(available), total.QuadPart);

  DWORD drives = GetLogicalDrives();
  wchar_t letter = 0;
  // Bit 0 stands for A:, so the search runs from Z: (25) down to D: (3) and takes the first clear
  // bit. If Z: is in use and Y: is not, bit 24 gives the letter Y. With every letter from D: to Z:
  // in use, the assertion below fails.
  for (int bit = 25; bit >= 3 && !letter; --bit)
    if (!(drives & (1u << bit))) letter = static_cast<wchar_t>(L'A' + bit);
  ASSERT_NE(letter, 0);
  kelcore::InterfacePtr<qvILocalFile> nowhere = NewFile(std::wstring(1, letter) + L":\\nothing\\here");
  // A value that is neither zero nor plausible shows that a failed call resets the output to 0.
  available = 7;
  qvresult rv = nowhere->GetDiskSpaceAvailable(&available);
  EXPECT_TRUE(KEL_FAILED(rv)) << "a drive that does not exist has no known space";
  EXPECT_EQ(available, 0);
  EXPECT_EQ(folder->GetDiskSpaceAvailable(nullptr), KEL_E_INVALIDARG);
}

TEST_F(LocalFileOpen, ReadsVersionResourceFields) {
  wchar_t self[MAX_PATH];
  // The test program reads its own version resource, so the expected strings below have to match
  // the resource it is built with.
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_GT(length, 0u);
  kelcore::InterfacePtr<qvILocalFile> local = NewFile(std::wstring(self, length));
  kelcore::InterfacePtr<qvIWindowsLocalFile> file;
  ASSERT_EQ(local->QueryInterface(qvIWindowsLocalFile::kIID, file.ReceiveVoid()), KEL_OK);
  struct FieldCase {
    const char* field;
    const wchar_t* value;
  } cases[] = {
      {"CompanyName", L"Tovemo test makers"},
      {"FileDescription", L"Local file tests"},
      {"FileVersion", L"1.2.3.4"},
  };
  for (const FieldCase& c : cases) {
    WText value;
    EXPECT_EQ(file->GetVersionInfoField(c.field, value.Get()), KEL_OK) << c.field;
    EXPECT_EQ(value.Str(), c.value) << c.field;
  }
  WText value;
  // A field with no text and a field that does not exist give the same failure, so an empty value
  // is not returned as success.
  EXPECT_EQ(file->GetVersionInfoField("Comments", value.Get()), KEL_E_FAIL) << "empty";
  EXPECT_EQ(file->GetVersionInfoField("NoSuchField", value.Get()), KEL_E_FAIL);

  ASSERT_TRUE(WriteBytes(m_temp / L"plain.txt", "no resources"));
  kelcore::InterfacePtr<qvILocalFile> plainLocal = NewFile(m_temp / L"plain.txt");
  kelcore::InterfacePtr<qvIWindowsLocalFile> plain;
  ASSERT_EQ(plainLocal->QueryInterface(qvIWindowsLocalFile::kIID, plain.ReceiveVoid()), KEL_OK);
  // The file exists but has no version resource, which is a plain failure; a missing file has its
  // own code below.
  EXPECT_EQ(plain->GetVersionInfoField("CompanyName", value.Get()), KEL_E_FAIL);
  kelcore::InterfacePtr<qvILocalFile> missingLocal = NewFile(m_temp / L"missing.exe");
  kelcore::InterfacePtr<qvIWindowsLocalFile> missing;
  ASSERT_EQ(missingLocal->QueryInterface(qvIWindowsLocalFile::kIID, missing.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(missing->GetVersionInfoField("CompanyName", value.Get()), KEL_E_FILE_NOT_FOUND);
}

TEST_F(LocalFileOpen, LaunchOfAMissingFileIsNotFound) {
  kelcore::InterfacePtr<qvILocalFile> missing = NewFile(m_temp / L"missing.exe");
  // The missing target also means that nothing is started by the test.
  EXPECT_EQ(missing->Launch(), KEL_E_FILE_NOT_FOUND);
}

}  // namespace
