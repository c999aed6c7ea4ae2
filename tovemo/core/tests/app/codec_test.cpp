// The saved-secret codec against vectors computed independently with
// `openssl enc -aes-192-cfb -nopad -K <key> -iv 0` (then, for passwords,
// adjacent bytes swapped), its hex and swap rules, the wrong-key and
// missing-key cases, and the keys read from the service settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kelhelpers/strings.h"
#include "pictures.h"
#include "saved_secret_codec.h"

namespace {

using tovemo::SavedSecretCodec;
using tovemo::SecretKeys;

constexpr char kTestKey[] = "000102030405060708090A0B0C0D0E0F1011121314151617";
constexpr char kOtherKey[] = "1BEC98E046DD263A6383B6C82B813066D19FBE6596E23B78";

// A settings file with the given [secrets] lines.
std::wstring WriteKeysFile(const enginetest::TempFolder& folder, const std::string& lines) {
  std::wstring path = folder / L"tovemo-service.ini";
  std::ofstream out(path.c_str(), std::ios::binary);
  out << "[service]\r\nweb_port=80\r\n[secrets]\r\n" << lines;
  return path;
}

SavedSecretCodec CodecWith(const std::string& passwordKey, const std::string& recordKey) {
  enginetest::TempFolder folder;
  std::string lines;
  if (!passwordKey.empty()) lines += "password_key=" + passwordKey + "\r\n";
  if (!recordKey.empty()) lines += "record_key=" + recordKey + "\r\n";
  return SavedSecretCodec(SecretKeys::FromFile(WriteKeysFile(folder, lines)));
}

TEST(SavedSecretCodec, PasswordsMatchIndependentVectors) {
  SavedSecretCodec codec = CodecWith(kTestKey, kTestKey);
  struct Case {
    const wchar_t* password;
    const wchar_t* text;
  } cases[] = {
      // 12 UTF-8 bytes, two of the characters two bytes long, one of them last.
      {L"P\u00e4sswort-\u03a9", L"A1C1F1F5046F50CABBB78E18"},
      {L"secret-1", L"07E2F03207791388"},
      // An odd byte count: the last byte stays in place.
      {L"abcde", L"00F0E63279"},
      // One byte: nothing to swap.
      {L"x", L"E9"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    std::wstring text = L"stale";
    EXPECT_EQ(codec.EncryptPassword(c.password, text), 0) << c.password;
    EXPECT_EQ(text, c.text) << c.password;
    std::wstring again;
    EXPECT_EQ(codec.EncryptPassword(c.password, again), 0);
    EXPECT_EQ(again, text) << "a fixed key and vector give the same text each time";
  }
  for (const Case& c : {cases[0], cases[1], cases[2], cases[4]}) {
    std::wstring password = L"stale";
    EXPECT_EQ(codec.DecryptPassword(c.text, password), 0) << c.text;
    EXPECT_EQ(password, c.password);
  }
  // Lower-case digits decode as well.
  std::wstring password;
  EXPECT_EQ(codec.DecryptPassword(L"07e2f03207791388", password), 0);
  EXPECT_EQ(password, L"secret-1");
}

TEST(SavedSecretCodec, RefusesDamagedTextsWrongKeysAndBadLengths) {
  SavedSecretCodec codec = CodecWith(kTestKey, kTestKey);
  SavedSecretCodec other = CodecWith(kOtherKey, kOtherKey);
  const wchar_t* refused[] = {
      L"0G",                                // not hex
      L"07E2F0320779138",                   // odd length
      L"07E2F032077913\u00e88",             // not even ASCII
      L"E9",                                // deciphers to one character: too short for a password
  };
  for (const wchar_t* text : refused) {
    std::wstring password = L"stale";
    EXPECT_EQ(codec.DecryptPassword(text, password), -1) << text;
    EXPECT_TRUE(password.empty()) << text;
  }
  // Passwords outside 5 to 24 characters are written but never read back.
  for (const wchar_t* secret : {L"abcd", L"abcdefghijklmnopqrstuvwxy"}) {
    std::wstring text, password = L"stale";
    ASSERT_EQ(codec.EncryptPassword(secret, text), 0);
    EXPECT_EQ(codec.DecryptPassword(text, password), -1) << secret;
    EXPECT_TRUE(password.empty());
  }
  // Written with one key, read with another: noise, never handed out as a password.
  for (const wchar_t* secret : {L"secret-1", L"P\u00e4sswort-\u03a9", L"abcdefghijklmnopqrstuvwx", L"hunter22"}) {
    std::wstring text, password = L"stale";
    ASSERT_EQ(codec.EncryptPassword(secret, text), 0);
    EXPECT_EQ(other.DecryptPassword(text, password), -1) << secret;
    EXPECT_TRUE(password.empty());
    EXPECT_EQ(codec.DecryptPassword(text, password), 0);
    EXPECT_EQ(password, secret);
  }
}

TEST(SavedSecretCodec, RecordsMatchAnIndependentVectorWithoutSwap) {
  SavedSecretCodec codec = CodecWith(kOtherKey, kTestKey);
  const unsigned char record[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  KEL::LocalString text;
  ASSERT_EQ(codec.EncryptRecord(12, record, text.Get()), 0);
  EXPECT_EQ(std::string(text.Data(), text.Length()), "916353811876A325CB9FDC2C");

  unsigned char back[12] = {};
  uint32 capacity = 12;
  ASSERT_EQ(codec.DecryptRecord(text.Get(), back, capacity), 0);
  EXPECT_EQ(capacity, 12u);
  EXPECT_EQ(memcmp(back, record, 12), 0);

  // 26 digits are 13 bytes: more than the caller's 12, refused, nothing written.
  KEL::LocalString longer("916353811876A325CB9FDC2C00");
  unsigned char untouched[12] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
  capacity = 12;
  EXPECT_EQ(codec.DecryptRecord(longer.Get(), untouched, capacity), -1);
  EXPECT_EQ(capacity, 12u);
  EXPECT_EQ(untouched[0], 0x55);
  KEL::LocalString damaged("91635381187ZA325CB9FDC2C");
  EXPECT_EQ(codec.DecryptRecord(damaged.Get(), untouched, capacity), -1);
  KEL::LocalString empty("");
  EXPECT_EQ(codec.DecryptRecord(empty.Get(), untouched, capacity), 0);
  EXPECT_EQ(capacity, 0u);
}

TEST(SavedSecretCodec, MissingOrBadKeysRefuseTheWorkWithoutCrashing) {
  const std::string bad[] = {
      "",                                                   // absent
      "000102030405060708090A0B0C0D0E0F10111213141516",     // 23 bytes
      "000102030405060708090A0B0C0D0E0F101112131415161718",  // 25 bytes
      "000102030405060708090A0B0C0D0E0F10111213141516ZZ",   // not hex
  };
  for (const std::string& key : bad) {
    SavedSecretCodec codec = CodecWith(key, key);
    EXPECT_FALSE(codec.CanSavePasswords()) << key;
    EXPECT_FALSE(codec.CanKeepRecords()) << key;
    std::wstring text = L"stale", password = L"stale";
    EXPECT_EQ(codec.EncryptPassword(L"secret-1", text), -1) << key;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(codec.DecryptPassword(L"07E2F03207791388", password), -1);
    EXPECT_TRUE(password.empty());
    const unsigned char record[12] = {};
    KEL::LocalString out;
    EXPECT_EQ(codec.EncryptRecord(12, record, out.Get()), -1);
  }
  // Blanks around a key and lower-case digits are fine; the two keys are separate.
  SavedSecretCodec spaced = CodecWith("  000102030405060708090a0b0c0d0e0f1011121314151617 ", "");
  EXPECT_TRUE(spaced.CanSavePasswords());
  EXPECT_FALSE(spaced.CanKeepRecords());
  std::wstring text;
  EXPECT_EQ(spaced.EncryptPassword(L"secret-1", text), 0);
  EXPECT_EQ(text, L"07E2F03207791388");
}

TEST(SavedSecretCodec, ProgramFolderFileHoldsBothKeys) {
  // The settings file that ships beside the program.
  SecretKeys keys = SecretKeys::FromProgramFolder();
  EXPECT_TRUE(keys.HasPasswordKey());
  EXPECT_TRUE(keys.HasRecordKey());
  SavedSecretCodec codec;
  std::wstring text, password;
  ASSERT_EQ(codec.EncryptPassword(L"secret-1", text), 0);
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(codec.DecryptPassword(text, password), 0);
  EXPECT_EQ(password, L"secret-1");
}

TEST(SavedSecretCodec, HexAndSwapRules) {
  const unsigned char bytes[] = {0x00, 0x9F, 0xA0, 0xFF};
  char out[9];
  size_t size = sizeof out;
  ASSERT_EQ(SavedSecretCodec::HexEncode(bytes, 4, out, size), 1);
  EXPECT_EQ(size, 8u);
  EXPECT_STREQ(out, "009FA0FF");
  size = 8;  // no room for the terminating zero
  EXPECT_EQ(SavedSecretCodec::HexEncode(bytes, 4, out, size), 0);
  EXPECT_EQ(SavedSecretCodec::HexEncode(nullptr, 4, out, size), 0);

  unsigned char decoded[4] = {};
  size = 4;
  ASSERT_EQ(SavedSecretCodec::HexDecode("009fA0Ff", 8, decoded, size), 1);
  EXPECT_EQ(memcmp(decoded, bytes, 4), 0);
  size = 3;
  EXPECT_EQ(SavedSecretCodec::HexDecode("009fA0Ff", 8, decoded, size), 0);
  size = 4;
  EXPECT_EQ(SavedSecretCodec::HexDecode("009fA0F ", 8, decoded, size), 0);

  unsigned char swap[] = {1, 2, 3, 4, 5};
  SavedSecretCodec::SwapAdjacentBytes(swap, 5);
  const unsigned char swapped[] = {2, 1, 4, 3, 5};
  EXPECT_EQ(memcmp(swap, swapped, 5), 0);
  SavedSecretCodec::SwapAdjacentBytes(swap, 5);
  EXPECT_EQ(swap[0], 1);
  EXPECT_EQ(swap[4], 5);
}

}  // namespace
