// A fuzz run of the settings reader over mutated tovemo.ini files, starting
// from files the program itself wrote. tools/fuzz.sh runs it longer.
#include <windows.h>
#include <wctype.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_run.h"
#include "pictures.h"
#include "settings.h"

namespace {

using tovemo::SavedSecretCodec;
using tovemo::SecretKeys;
using tovemo::Settings;

// Binary mode keeps line ends and zero bytes as they are in the file. A file that can't be opened
// gives an empty string.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The ring below reuses paths, so the old content must be cut off, or a short input would keep the
// tail of a longer one. The stream closes on return, before the reader opens the file.
void WriteAll(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// What a loaded record must look like, whatever the file held.
std::string CheckLoaded(const Settings& settings) {
  // The checks stop at the first broken rule and return its text; an empty string means that all
  // of them held.
  const auto& names = settings.RecentUserNames();
  if (names.size() > Settings::kMaxRecentUserNames) return "too many recent names";
  for (size_t i = 0; i < names.size(); ++i) {
    // Emptiness is tested first because front() and back() are not allowed on an empty string.
    if (names[i].empty() || iswspace(names[i].front()) || iswspace(names[i].back())) return "an untrimmed name";
    for (size_t j = i + 1; j < names.size(); ++j) {
      // Case is ignored, so the names "  a  " and "A" of the second seed must load as one.
      if (_wcsicoll(names[i].c_str(), names[j].c_str()) == 0) return "a recent name twice";
    }
  }
  const size_t password = settings.m_password.size();
  if (password != 0 &&
      (password < SavedSecretCodec::kMinPasswordLength || password > SavedSecretCodec::kMaxPasswordLength)) {
    return "a password of an impossible length";
  }
  return std::string();
}

TEST(Fuzz, SettingsReader) {
  enginetest::TempFolder folder;
  WriteAll(folder / L"keys.ini", "[secrets]\r\npassword_key=00A5C20211FF2E81DCC2DF62AD19189258B82B388B741718\r\n");
  const SavedSecretCodec codec(SecretKeys::FromFile(folder / L"keys.ini"));
  ASSERT_TRUE(codec.CanSavePasswords());

  // The program's own file: every key, a saved password, recent names.
  Settings written(codec);
  written.UseFile(folder / L"seed.ini");
  // Loading comes first even though the file doesn't exist yet, because Save refuses a record that
  // was never loaded.
  ASSERT_TRUE(written.Load());
  written.m_username = L"alice-1";
  written.m_password = L"p\u00e4ssw\u00f6rd";
  written.m_localport = 8123;
  written.m_activate_app = 0x0341;
  for (const wchar_t* name : {L"bob-2", L"J\u00fcrgen", L"carol"}) written.AddRecentUserName(name, false);
  ASSERT_TRUE(written.Save());
  Settings again(codec);
  // Reading the seed back shows that it holds a readable password and all three names; otherwise
  // the run would start from a poor file.
  again.UseFile(folder / L"seed.ini");
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.m_password, written.m_password);
  EXPECT_EQ(again.RecentUserNames().size(), 3u);

  fuzz::Options options;
  options.name = "settings_reader";
  // The first seed is a well-formed file; the second is written by hand with values out of range,
  // such as a port of 99999, and names that need trimming.
  options.corpus = {ReadAll(folder / L"seed.ini"),
                    "[general]\r\nauto_sign_in=0\r\n[network]\r\nusername= bob \r\npassword=00FF\r\nlocalport=99999\r\n"
                    "saved_username_count=4294967295\r\nsaved_username_0=  a  \r\nsaved_username_1=A\r\n"
                    "[hotkey]\r\nactivate_app=-1\r\n[tip]\r\nminimize=x\r\n"};
  // Entries with a zero byte are given a length, since a plain literal would end at that byte.
  options.dictionary = {"[network]", "[general]", "password=", "saved_username_count=", "saved_username_0=",
                        "localport=", "=", "\r\n", "[", "]", ";", std::string("\0", 1), "\xFF\xFE",
                        std::string("\r\0\n\0", 4), std::string("=\0", 2), "4294967295", "-1"};
  options.inputs = 500;
  options.maxSize = 8192;
  uint64_t count = 0;
  const fuzz::Result result = fuzz::Run(options, [&](const std::string& input) -> std::string {
    // A ring of files, so the profile reader never sees a file it cached.
    const std::wstring path = folder / (L"input" + std::to_wstring(count++ % 16) + L".ini");
    WriteAll(path, input);
    Settings settings(codec);
    settings.UseFile(path);
    // Broken content is no excuse here: whatever the bytes are, Load has to succeed and leave a
    // record that keeps the rules.
    if (!settings.Load()) return "the file was not read";
    return CheckLoaded(settings);
  });
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

}  // namespace
