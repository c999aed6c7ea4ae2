// tovemo.ini: defaults, a round trip of every key, the limits, the recent
// names list, the saved password's life, a record that was never loaded,
// missing codec keys, and the file's Unicode form.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_environment.h"
#include "pictures.h"
#include "settings.h"
#include "user_name_rule.h"

namespace {

using tovemo::SavedSecretCodec;
using tovemo::SecretKeys;
using tovemo::Settings;

// Latin, Greek and Chinese letters in one name, so a file written in a Western ANSI code page
// would lose some of them.
const wchar_t kNonAnsiName[] = L"J\u00fcrgen-\u03a9\u03bc\u03ad\u03b3\u03b1-\u540d\u524d";

std::vector<char> ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's text after its UTF-16 byte-order mark; "<not UTF-16>" without one.
std::wstring ReadUtf16(const std::wstring& path) {
  std::vector<char> bytes = ReadBytes(path);
  // The size is checked before the two bytes are read. The casts matter where char is signed:
  // there the byte 0xFF would compare as -1 and never match.
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE)
    return L"<not UTF-16>";
  // wchar_t has two bytes on Windows, so the length is the bytes after the mark, halved. An odd
  // last byte is dropped: 9 bytes give 3 characters.
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

void WriteText(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
}

// Reads one key through the Windows profile functions, apart from the Settings code. The default
// "<absent>" tells a missing key from one with an empty value.
std::wstring Value(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[1024] = {};
  DWORD length = GetPrivateProfileStringW(section, key, L"<absent>", buffer, 1024, file.c_str());
  return std::wstring(buffer, length);
}

// Gives each test its own folder, a codec with a fixed key and the path of a file that doesn't
// exist yet.
class SettingsFile : public ::testing::Test {
 protected:
  SettingsFile() : m_codec(KeysCodec()), m_path(m_folder / L"tovemo.ini") {}

  // Static because it runs while the fixture is still being built. Its folder object ends on
  // return, so the codec has to work from then on without reading keys.ini again.
  static SavedSecretCodec KeysCodec() {
    enginetest::TempFolder folder;
    WriteText(folder / L"keys.ini", "[secrets]\r\npassword_key=00A5C20211FF2E81DCC2DF62AD19189258B82B388B741718\r\n");
    return SavedSecretCodec(SecretKeys::FromFile(folder / L"keys.ini"));
  }

  // Each call gives a new record that is not loaded yet. Two of them share only the file, so a
  // value found in the second must have gone through the disk. Tests have to call Load before
  // Save.
  Settings Fresh() {
    Settings settings(m_codec);
    settings.UseFile(m_path);
    return settings;
  }

  // Must stay above m_path: members are initialised in the order they are declared, and the path
  // is built from this folder.
  enginetest::TempFolder m_folder;
  SavedSecretCodec m_codec;
  std::wstring m_path;
};

TEST_F(SettingsFile, NoFileGivesDefaultsAndSaveWritesEveryKeyAsUtf16) {
  Settings settings = Fresh();
  // A missing file is not an error: Load succeeds and leaves the defaults checked below.
  ASSERT_TRUE(settings.Load());
  EXPECT_TRUE(settings.m_auto_check_updates);
  EXPECT_TRUE(settings.m_auto_sign_in);
  EXPECT_TRUE(settings.m_auto_reconnect);
  EXPECT_FALSE(settings.m_synchronize);
  EXPECT_TRUE(settings.m_username.empty());
  EXPECT_TRUE(settings.m_password.empty());
  EXPECT_EQ(settings.m_localport, 0);
  EXPECT_TRUE(settings.m_random_port);
  EXPECT_TRUE(settings.RecentUserNames().empty());
  EXPECT_EQ(settings.m_activate_app, 0u);
  EXPECT_TRUE(settings.m_minimize);
  EXPECT_TRUE(settings.m_webaddr);
  EXPECT_FALSE(settings.m_auto_start);
  EXPECT_TRUE(settings.m_save_password);

  ASSERT_TRUE(settings.Save());
  std::wstring text = ReadUtf16(m_path);
  for (const wchar_t* line :
       {L"[general]", L"auto_check_updates=1", L"auto_start=0", L"auto_sign_in=1", L"save_password=1",
        L"auto_reconnect=1", L"synchronize=0", L"[network]", L"username=", L"password=", L"localport=0",
        L"random_port=1", L"saved_username_count=0", L"[hotkey]", L"activate_app=0", L"[tip]", L"minimize=1",
        L"webaddr=1"}) {
    EXPECT_NE(text.find(line), std::wstring::npos) << line;
  }
  // An empty password with saving on is an empty value, not a missing key.
  EXPECT_EQ(Value(m_path, L"network", L"password"), L"");
  EXPECT_EQ(Value(m_path, L"network", L"saved_username_0"), L"<absent>");
}

TEST_F(SettingsFile, EveryKeyRoundTripsIncludingNamesOutsideTheAnsiCodePage) {
  Settings settings = Fresh();
  ASSERT_TRUE(settings.Load());
  settings.m_auto_check_updates = false;
  settings.m_auto_sign_in = false;
  settings.m_auto_reconnect = false;
  settings.m_synchronize = true;
  settings.m_username = kNonAnsiName;
  settings.m_password = L"P\u00e4sswort-\u03a9";
  // The largest value that fits the 16 bits kept for a port.
  settings.m_localport = 65535;
  settings.m_random_port = false;
  settings.m_activate_app = 0x0641;  // Ctrl+A
  settings.m_minimize = false;
  settings.m_webaddr = false;
  // These are back inserts and fill the list to its limit, user-0 first and user-9 last. The front
  // insert that follows then drops the last one.
  for (int i = 0; i < 10; ++i) settings.AddRecentUserName(L"user-" + std::to_wstring(i), false);
  settings.AddRecentUserName(kNonAnsiName, true);  // pushes user-9 out
  ASSERT_TRUE(settings.Save());
  EXPECT_NE(ReadUtf16(m_path).find(kNonAnsiName), std::wstring::npos);
  // The password is never in the file in the clear.
  EXPECT_EQ(ReadUtf16(m_path).find(L"P\u00e4sswort"), std::wstring::npos);
  // The exact text pins the stored form. If the codec's result changed, passwords already saved by
  // users could no longer be read, and this line would fail.
  EXPECT_EQ(Value(m_path, L"network", L"password"), L"A1A346D28C61BCDD773439FA");

  Settings loaded = Fresh();
  ASSERT_TRUE(loaded.Load());
  EXPECT_FALSE(loaded.m_auto_check_updates);
  EXPECT_FALSE(loaded.m_auto_sign_in);
  EXPECT_FALSE(loaded.m_auto_reconnect);
  EXPECT_TRUE(loaded.m_synchronize);
  EXPECT_EQ(loaded.m_username, kNonAnsiName);
  EXPECT_EQ(loaded.m_password, L"P\u00e4sswort-\u03a9");
  EXPECT_EQ(loaded.m_localport, 65535);
  EXPECT_FALSE(loaded.m_random_port);
  EXPECT_EQ(loaded.m_activate_app, 0x0641u);
  EXPECT_FALSE(loaded.m_minimize);
  EXPECT_FALSE(loaded.m_webaddr);
  // The front insert comes first, followed by user-0 to user-8 in their old order.
  std::vector<std::wstring> expected = {kNonAnsiName};
  for (int i = 0; i < 9; ++i) expected.push_back(L"user-" + std::to_wstring(i));
  EXPECT_EQ(loaded.RecentUserNames(), expected);
  // A name that fails the sign-in rule never reaches a link.
  EXPECT_EQ(loaded.LinkUserName(), L"");
  // The link name follows the current field, with no save or load between. The name before it
  // stays in m_username even though no link may carry it.
  loaded.m_username = L"alice-1";
  EXPECT_EQ(loaded.LinkUserName(), L"alice-1");
}

// Writes files by hand, without a byte-order mark, to show what Load does with values outside the
// limits and that it also reads plain ANSI text.
TEST_F(SettingsFile, ReadingKeepsToTheLimits) {
  struct Case {
    const char* count;
    size_t names;
  } cases[] = {{"25", 10}, {"-1", 10}, {"3", 3}, {"0", 0}};
  for (const Case& c : cases) {
    std::string text = "[network]\r\nlocalport=70000\r\nsaved_username_count=" + std::string(c.count) + "\r\n";
    // Twelve names are always present, more than the limit, so it is the count or the limit that
    // ends the list and not a lack of names.
    for (int i = 0; i < 12; ++i) text += "saved_username_" + std::to_string(i) + "=name" + std::to_string(i) + "\r\n";
    WriteText(m_path, text);
    Settings settings = Fresh();
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.RecentUserNames().size(), c.names) << c.count;
    // front() and back() may not be called on the empty list of the last case.
    if (c.names) {
      EXPECT_EQ(settings.RecentUserNames().front(), L"name0");
      EXPECT_EQ(settings.RecentUserNames().back(), L"name" + std::to_wstring(c.names - 1));
    }
    // 70000 is 65536 + 4464, so the port becomes 4464; it is neither refused nor set to the
    // maximum.
    EXPECT_EQ(settings.m_localport, 70000 & 0xFFFF) << "kept in its low 16 bits";
  }
}

TEST(SettingsRecentNames, AddingTrimsMergesAndKeepsTen) {
  // The braces matter: with round brackets this line would declare a function. The list needs
  // neither a file nor a codec key.
  Settings settings{SavedSecretCodec(SecretKeys())};
  settings.AddRecentUserName(L"alice", false);
  settings.AddRecentUserName(L"bob", false);
  // Nothing is left after trimming, so the list stays as it was.
  settings.AddRecentUserName(L"  \t ", true);
  EXPECT_EQ(settings.RecentUserNames(), (std::vector<std::wstring>{L"alice", L"bob"}));
  // The name is trimmed and then matched without regard to case. The new spelling replaces the old
  // entry, so the list still has two names.
  settings.AddRecentUserName(L"  Alice \t", true);
  EXPECT_EQ(settings.RecentUserNames(), (std::vector<std::wstring>{L"Alice", L"bob"}));
  // Two names and nine front inserts make eleven, one over the limit. The list now runs from n8
  // down to n0, with Alice at the end.
  for (int i = 0; i < 9; ++i) settings.AddRecentUserName(L"n" + std::to_wstring(i), true);
  ASSERT_EQ(settings.RecentUserNames().size(), 10u);
  EXPECT_EQ(settings.RecentUserNames().front(), L"n8");
  EXPECT_EQ(settings.RecentUserNames().back(), L"Alice") << "bob, the oldest, went";
  // The list is full again, and the end away from the insert gives way: n8 leaves the front and n7
  // takes its place.
  settings.AddRecentUserName(L"last", false);
  EXPECT_EQ(settings.RecentUserNames().back(), L"last");
  EXPECT_EQ(settings.RecentUserNames().front(), L"n7") << "a back insert drops from the front";
}

TEST_F(SettingsFile, SavedPasswordFollowsTheOptionAndSurvivesNoDamage) {
  Settings settings = Fresh();
  ASSERT_TRUE(settings.Load());
  settings.m_password = L"secret-1";
  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(Value(m_path, L"network", L"password"), L"0753BDB045E0D6DF");

  settings.m_save_password = false;
  // Turning the option off removes the key that the save before wrote, so no old password stays in
  // the file.
  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(Value(m_path, L"network", L"password"), L"<absent>");

  // A damaged value reads as no password; the next save rewrites it.
  WritePrivateProfileStringW(L"general", L"save_password", L"1", m_path.c_str());
  // The last digit is a G, which is no hex digit. The option was set back to 1 just before because
  // the last save stored 0.
  WritePrivateProfileStringW(L"network", L"password", L"07A9D9703889494R", m_path.c_str());
  Settings damaged = Fresh();
  // One bad value doesn't fail the whole load; only the password comes back empty.
  ASSERT_TRUE(damaged.Load());
  EXPECT_TRUE(damaged.m_password.empty());
  damaged.m_password = L"secret-1";
  ASSERT_TRUE(damaged.Save());
  // The same password gives the same text as the first save, so the codec's result depends only on
  // the key and the password.
  EXPECT_EQ(Value(m_path, L"network", L"password"), L"0753BDB045E0D6DF");
}

// A first record saves a password with the key; a second one without a key then loads and saves
// the same file and must not destroy it.
TEST_F(SettingsFile, WithoutACodecKeyThePasswordIsLeftAlone) {
  Settings settings = Fresh();
  ASSERT_TRUE(settings.Load());
  settings.m_password = L"secret-1";
  ASSERT_TRUE(settings.Save());

  Settings keyless{SavedSecretCodec(SecretKeys())};
  keyless.UseFile(m_path);
  EXPECT_FALSE(keyless.CanSavePassword());
  // The message has to name the file, so that the user learns where the key belongs.
  EXPECT_NE(keyless.PasswordSavingProblem().find(L"tovemo-service.ini"), std::wstring::npos);
  EXPECT_EQ(settings.PasswordSavingProblem(), L"");
  ASSERT_TRUE(keyless.Load());
  EXPECT_TRUE(keyless.m_password.empty());
  keyless.m_password = L"typed-later";
  ASSERT_TRUE(keyless.Save());
  // The save succeeds and still leaves this one key as it was. Writing an empty value or removing
  // the key would lose the password for good.
  EXPECT_EQ(Value(m_path, L"network", L"password"), L"0753BDB045E0D6DF")
      << "kept for when the key is back; never written in the clear";
  EXPECT_EQ(ReadUtf16(m_path).find(L"typed-later"), std::wstring::npos);
}

TEST_F(SettingsFile, ARecordNeverLoadedIsNeverSaved) {
  WriteText(m_path, "[network]\r\nusername=alice\r\npassword=0753BDB045E0D6DF\r\n");
  std::vector<char> before = ReadBytes(m_path);
  Settings settings = Fresh();
  // The record holds only defaults here, so writing it would replace alice and her password with
  // empty values. The bytes are compared whole, so even a rewrite of equal settings in another
  // form would show.
  EXPECT_FALSE(settings.Save());
  EXPECT_EQ(ReadBytes(m_path), before);

  std::wstring absent = m_folder / L"absent.ini";
  Settings unloaded{SavedSecretCodec(SecretKeys())};
  unloaded.UseFile(absent);
  EXPECT_FALSE(unloaded.Save());
  // The refused save must not create the file either; Windows reports no attributes for a path
  // that doesn't exist.
  EXPECT_EQ(GetFileAttributesW(absent.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SettingsLocation, TheFileIsInTheProfileFolderOfAppData) {
  Settings settings{SavedSecretCodec(SecretKeys())};
  // UseFile is not called, so this is the default path. The test only asks for it and neither
  // loads nor saves, which leaves the user's own settings alone.
  std::wstring path = settings.FilePath();
  const std::wstring tail = L"\\Tovemo\\tovemo.ini";
  // Guards the subtractions below: sizes are unsigned, so a path shorter than the tail would wrap
  // to a huge offset.
  ASSERT_GT(path.size(), tail.size());
  EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
  wchar_t appData[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
  // Compared without regard to case, as Windows treats paths.
  EXPECT_EQ(_wcsicmp(path.substr(0, path.size() - tail.size()).c_str(), appData), 0) << path;
}

// The cases sit on both sides of each limit: 5 and 24 characters pass, 4 and 25 fail. A hyphen may
// stand inside a name but not at either end. The prefix "xn--", which marks encoded international
// domain names, is refused in upper or lower case, but only at the start and with both hyphens.
TEST(SignInUserNameRule, Cases) {
  struct Case {
    const wchar_t* name;
    bool valid;
  } cases[] = {
      {L"alice", true},       {L"a-b-c", true},  {L"abcdefghijklmnopqrstuvwx", true},
      {L"abcd", false},       {L"abcdefghijklmnopqrstuvwxy", false},
      {L"-alice", false},     {L"alice-", false}, {L"al ice", false},
      {L"al.ice", false},     {L"J\u00fcrgen", false}, {L"", false},
      {L"xn--80ak6aa92e", false}, {L"XN--alice", false}, {L"xn-alice", true}, {L"axn--alice", true},
  };
  for (const Case& c : cases) EXPECT_EQ(tovemo::IsSignInUserName(c.name), c.valid) << c.name;
}

}  // namespace
