// Location texts of module files and the records kept for them.
#include <gtest/gtest.h>

#include "test_components.h"

using namespace testing_components;

namespace {

// Turns files into location texts and back, and keeps a time and a note for a file, through two
// interfaces of the process's component manager. A file below the program's components folder
// becomes "rel:" plus its path from there; the one outside becomes "abs:" plus its full path.
// LocationOf makes the text, and FileForLocationText reads it back. The records are reached only
// through m_records, where a file is recorded, given a note and finally forgotten.
class Locations : public ::testing::Test {
 protected:
  void SetUp() override {
    kelcore::InterfacePtr<qvIComponentManager> components;
    ASSERT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
    m_legacy =
        kelcore::InterfacePtr<qvILegacyComponentManager>::Adopt(Query<qvILegacyComponentManager>(components.Get()));
    m_records = kelcore::InterfacePtr<qvIComponentFileRecords>::Adopt(Query<qvIComponentFileRecords>(components.Get()));
    ASSERT_TRUE(m_legacy && m_records);
  }

  std::string LocationOf(qvIFile* file) {
    char* text = nullptr;
    // An EXPECT, because the fatal ASSERT forms can only be used in functions that return void.
    EXPECT_EQ(m_legacy->LocationTextForFile(file, &text), KEL_OK);
    // A std::string must not be built from a null pointer, so a missing text becomes a marker.
    std::string location = text ? text : "<null>";
    KEL_Free(text);
    return location;
  }

  kelcore::InterfacePtr<qvILegacyComponentManager> m_legacy;
  kelcore::InterfacePtr<qvIComponentFileRecords> m_records;
};

TEST_F(Locations, FilesInTheComponentsFolderRoundTripAsRelative) {
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(ProgramFolder() + L"\\components\\sub\\module.dll"));
  ASSERT_TRUE(file);
  // The part up to and including the components folder is cut off, which leaves sub\module.dll.
  EXPECT_EQ(LocationOf(file.Get()), "rel:sub\\module.dll");

  kelcore::InterfacePtr<qvIFile> back;
  ASSERT_EQ(m_legacy->FileForLocationText("rel:sub\\module.dll", back.Receive()), KEL_OK);
  bool same = false;
  // The file that comes back is a new object, so it is compared by Equals and not by address.
  EXPECT_EQ(back->Equals(file.Get(), &same), KEL_OK);
  EXPECT_TRUE(same) << NativePathOf(back.Get());
  auto local = kelcore::InterfacePtr<qvILocalFile>::Adopt(Query<qvILocalFile>(back.Get()));
  EXPECT_TRUE(local);
}

TEST_F(Locations, FilesElsewhereAreAbsolute) {
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(L"C:\\elsewhere\\module.dll"));
  ASSERT_TRUE(file);
  const std::string location = LocationOf(file.Get());
  EXPECT_EQ(location, "abs:C:\\elsewhere\\module.dll");
  kelcore::InterfacePtr<qvIFile> back;
  ASSERT_EQ(m_legacy->FileForLocationText(location.c_str(), back.Receive()), KEL_OK);
  EXPECT_EQ(NativePathOf(back.Get()), "C:\\elsewhere\\module.dll");
}

TEST_F(Locations, PrefixesAreCaseSensitive) {
  // Two prefixes in the wrong case, an unknown one, a prefix without its colon, and an empty text:
  // each is an invalid argument and leaves no file.
  for (const char* text : {"REL:sub\\module.dll", "Abs:C:\\x.dll", "file:C:\\x.dll", "rel", ""}) {
    qvIFile* out = reinterpret_cast<qvIFile*>(&out);
    EXPECT_EQ(m_legacy->FileForLocationText(text, &out), KEL_E_INVALIDARG) << text;
    EXPECT_EQ(out, nullptr) << text;
  }
}

TEST_F(Locations, FileRecordsNoticeChangedTimes) {
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(L"C:\\elsewhere\\recorded.dll"));
  bool changed = false;
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, 1000, &changed), KEL_OK);
  EXPECT_TRUE(changed);  // no record yet
  ASSERT_EQ(m_records->RecordFileTime(file.Get(), nullptr, 1000), KEL_OK);
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, 1000, &changed), KEL_OK);
  EXPECT_FALSE(changed);
  // One above the recorded 1000 already counts as a change.
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, 1001, &changed), KEL_OK);
  EXPECT_TRUE(changed);

  char* note = reinterpret_cast<char*>(&note);
  // A file with a record but no note is no error: the call succeeds with a null note. Without a
  // record, as at the end of this test, it fails with KEL_E_NOT_INITIALIZED.
  EXPECT_EQ(m_records->GetFileNote(file.Get(), nullptr, &note), KEL_OK);
  EXPECT_EQ(note, nullptr);
  ASSERT_EQ(m_records->SetFileNote(file.Get(), nullptr, "note"), KEL_OK);
  ASSERT_EQ(m_records->GetFileNote(file.Get(), nullptr, &note), KEL_OK);
  EXPECT_STREQ(note, "note");
  KEL_Free(note);

  // Drops the time along with the note, so even the time recorded before, 1000, counts as changed
  // again.
  ASSERT_EQ(m_records->ForgetFile(file.Get(), nullptr), KEL_OK);
  EXPECT_EQ(m_records->GetFileNote(file.Get(), nullptr, &note), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, 1000, &changed), KEL_OK);
  EXPECT_TRUE(changed);
}

}  // namespace
