// A fuzz run of the version file's reader over mutated "/version" answers.
// tools/fuzz.sh runs it longer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "fuzz_run.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "version_check.h"

namespace {

// True only if every byte was written, so that a short write is not taken for a reader failure.
bool WriteAll(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

TEST(Fuzz, VersionFile) {
  fuzz::Options options;
  options.name = "version_file";
  // The seeds are a plain file, one with another section, a comment, spaces and the largest number
  // for each part, and a UTF-16 file with its byte order mark. That last one needs its length of
  // 44 because of the zero bytes, and its literal is split before digits so that "\0" followed by
  // "2" is not read as one octal escape.
  options.corpus = {"[tovemo]\r\nversion=1.2.3\r\n", "[other]\nversion=9\n[tovemo]\n; note\nversion = 255.255.65535\n",
                    std::string("\xFF\xFE[\0t\0o\0v\0e\0m\0o\0]\0\r\0\n\0v\0e\0r\0s\0i\0o\0n\0=\0" "2\0.\0" "0\0",
                                44)};
  options.dictionary = {"[tovemo]", "version", "=", ".", "\r\n", "\n", "[", "]", ";", " ", "-1", "4294967296",
                        "99999999999999999999", "0x10", "+", "%n", "%s", std::string("\0", 1), "\xFF\xFE"};
  options.inputs = 1000;
  options.maxSize = 2048;
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring prefix = std::wstring(folder) + L"tovemo-version-fuzz-" + std::to_wstring(GetCurrentProcessId());
  // The first seed as it must read.
  ASSERT_TRUE(WriteAll(prefix + L"-0.tmp", options.corpus[0]));
  uint32 seedValue = 0;
  ASSERT_EQ(tovemo::ReadVersionFile(prefix + L"-0.tmp")->GetValue(&seedValue), KEL_OK);
  EXPECT_EQ(seedValue, 0x01020003u);
  // Starts at 1 because the seed check has just read file 0; the sixteenth input is the first to
  // use that name again.
  uint64_t count = 1;
  const fuzz::Result result = fuzz::Run(options, [&](const std::string& input) -> std::string {
    // A ring of files, so the profile reader never sees a file it cached.
    const std::wstring path = prefix + L"-" + std::to_wstring(count++ % 16) + L".tmp";
    if (!WriteAll(path, input)) return "the file could not be written";
    kelcore::InterfacePtr<IVersion> version;
    try {
      version = tovemo::ReadVersionFile(path);
    } catch (const KEL::ComError& error) {
      // Invalid argument is the one accepted refusal of a malformed file. An empty string tells
      // the fuzz run that the input passed.
      if (error.Code() != KEL_E_INVALIDARG) return "an unexpected failure " + std::to_string(error.Code());
      return std::string();
    }
    if (!version) return "no version and no failure";
    // What it reads must come back the same through its own text.
    uint32 packed = 0;
    KEL::LocalString text;
    if (KEL_FAILED(version->GetValue(&packed)) || KEL_FAILED(version->Format('.', text.Ptr()))) {
      return "the version cannot be read back";
    }
    // Set to the complement, so that a GetValue which succeeded without storing anything would
    // show as a mismatch.
    uint32 again = ~packed;
    if (KEL_FAILED(version->Parse(text.Ptr(), '.')) || KEL_FAILED(version->GetValue(&again)) || again != packed) {
      return "the version does not survive its own text";
    }
    return std::string();
  });
  for (int i = 0; i < 16; ++i) DeleteFileW((prefix + L"-" + std::to_wstring(i) + L".tmp").c_str());
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

}  // namespace
