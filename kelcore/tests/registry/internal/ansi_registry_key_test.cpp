// The registry key's ANSI form (systems before NT): names and texts go
// through the code page, and the same reading rules hold.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "registry/test_key.h"
#include "registry/windows_reg_key.h"

using registrytest::ReadString;
using registrytest::TestKey;

namespace {

// Runs the registry key with its wide calls switched off, so names and texts pass through the
// system code page. Open builds the key from its constructor directly, after SetUp has prepared
// the test key and chosen the ANSI form. Values are planted or checked through the raw handle, so
// an error that cancels itself out between writing and reading is still seen.
class AnsiRegistryKey : public TestKey {
 protected:
  void SetUp() override {
    TestKey::SetUp();
    // Has to be set before a test opens its key and makes calls on it.
    kelcore::SetRegistryUsesWideCalls(false);
  }
  kelcore::InterfacePtr<qvIWindowsRegKey> Open() { return OpenTestKey(kelcore::WindowsRegKeyConstructor); }
};

TEST_F(AnsiRegistryKey, TextsGoThroughTheCodePage) {
  kelcore::InterfacePtr<qvIWindowsRegKey> key = Open();
  ASSERT_TRUE(key);
  // The round trip holds only if the system code page contains these accented letters.
  Text16 name(L"caf\u00e9"), value(L"cr\u00e8me"), child(L"\u00e9t\u00e9");
  ASSERT_EQ(key->WriteStringValue(&name.m_c, &value.m_c), KEL_OK);
  wchar_t raw[16] = {};
  DWORD size = sizeof(raw);
  // Reads the value back with the wide system call. Writing and reading through the same wrong
  // conversion would otherwise look correct.
  ASSERT_EQ(RegQueryValueExW(m_raw, L"caf\u00e9", nullptr, nullptr, reinterpret_cast<BYTE*>(raw), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(raw), L"cr\u00e8me");
  qvresult rv;
  EXPECT_EQ(ReadString(key.Get(), L"caf\u00e9", &rv), L"cr\u00e8me");
  EXPECT_EQ(rv, KEL_OK);

  kelcore::InterfacePtr<qvIWindowsRegKey> made;
  ASSERT_EQ(key->CreateChild(&child.m_c, KEY_ALL_ACCESS, made.Receive()), KEL_OK);
  Text16 childName;
  ASSERT_EQ(key->GetChildName(0, &childName.m_c), KEL_OK);
  EXPECT_EQ(childName.Str(), L"\u00e9t\u00e9");
  Text16 valueName;
  ASSERT_EQ(key->GetValueName(0, &valueName.m_c), KEL_OK);
  EXPECT_EQ(valueName.Str(), L"caf\u00e9");
}

TEST_F(AnsiRegistryKey, StringValuesAreReadWhole) {
  // Six bytes hold the three letters without a terminator, and the eight bytes of the next value
  // include one. Both must read as "abc".
  RawSet(L"unterminated", REG_SZ, L"abc", 3 * sizeof(wchar_t));
  RawSet(L"terminated", REG_SZ, L"abc", 4 * sizeof(wchar_t));
  RawSet(L"empty", REG_SZ, nullptr, 0);
  DWORD number = 5;
  RawSet(L"number", REG_DWORD, &number, sizeof(number));
  kelcore::InterfacePtr<qvIWindowsRegKey> key = Open();
  ASSERT_TRUE(key);
  qvresult rv;
  EXPECT_EQ(ReadString(key.Get(), L"unterminated", &rv), L"abc");
  EXPECT_EQ(rv, KEL_OK);
  EXPECT_EQ(ReadString(key.Get(), L"terminated", &rv), L"abc");
  EXPECT_EQ(rv, KEL_OK);
  EXPECT_EQ(ReadString(key.Get(), L"empty", &rv), L"");
  EXPECT_EQ(rv, KEL_OK);
  ReadString(key.Get(), L"number", &rv);
  // A value that is not a string type is refused, not turned into text.
  EXPECT_EQ(rv, KEL_E_UNEXPECTED);
}

TEST_F(AnsiRegistryKey, AValueNameLongerThan255BytesIsStillEnumerated) {
  std::wstring longName(300, L'n');
  // The 300-character name does not fit a 255-byte buffer, so it must come back complete and
  // without hiding the short one.
  RawSet(longName.c_str(), REG_DWORD, "\1\0\0\0", 4);
  RawSet(L"short", REG_DWORD, "\2\0\0\0", 4);
  kelcore::InterfacePtr<qvIWindowsRegKey> key = Open();
  ASSERT_TRUE(key);
  std::set<std::wstring> names;
  for (uint32 i = 0; i < 2; ++i) {
    Text16 name;
    ASSERT_EQ(key->GetValueName(i, &name.m_c), KEL_OK) << i;
    names.insert(name.Str());
  }
  // The index order of values is not fixed, so the names are compared as a set.
  EXPECT_EQ(names, (std::set<std::wstring>{longName, L"short"}));
  Text16 past;
  EXPECT_EQ(key->GetValueName(2, &past.m_c), KEL_E_NOT_AVAILABLE);
}

}  // namespace
