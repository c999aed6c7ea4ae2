// The registry key against HKEY_CURRENT_USER\Software\<test key>: value
// types, counts, children, string reading rules and watching.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "registry/test_key.h"

using registrytest::ReadString;
using registrytest::TestKey;

namespace {

using RegistryKey = TestKey;

// Runs the registry key against a real key set up by the TestKey fixture. The tests work from two
// sides: the object under test from OpenTestKey, and the raw handle, through which they plant
// values of odd size or type and cause changes from outside. Names found by index go into sets,
// because the registry promises no order. The watching tests poll through ChangeSeen, and the last
// test uses an object that never had a key open.
TEST_F(RegistryKey, ValuesOfEachTypeRoundTrip) {
  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  Text16 text(L"text"), count(L"count"), big(L"big"), blob(L"blob"), greeting(L"hello, w\u00f6rld");
  // Zero bytes at both ends and 0xFF in between show that binary data travels by its length and is
  // not cut at a zero.
  const char bytes[] = {'\x00', '\x01', '\xff', '\x00'};
  Text8 data(bytes, sizeof(bytes));
  ASSERT_EQ(key->WriteStringValue(&text.m_c, &greeting.m_c), KEL_OK);
  // The top bit is set, so a signed conversion on the way would be noticed.
  ASSERT_EQ(key->WriteIntValue(&count.m_c, 0xDEADBEEF), KEL_OK);
  // Every byte differs, which would expose swapped halves or a lost upper part.
  ASSERT_EQ(key->WriteInt64Value(&big.m_c, 0x0123456789ABCDEFull), KEL_OK);
  ASSERT_EQ(key->WriteBinaryValue(&blob.m_c, &data.m_c), KEL_OK);

  qvresult rv;
  EXPECT_EQ(ReadString(key.Get(), L"text", &rv), L"hello, w\u00f6rld");
  EXPECT_EQ(rv, KEL_OK);
  uint32 number = 0;
  uint64 wide = 0;
  EXPECT_EQ(key->ReadIntValue(&count.m_c, &number), KEL_OK);
  EXPECT_EQ(number, 0xDEADBEEFu);
  EXPECT_EQ(key->ReadInt64Value(&big.m_c, &wide), KEL_OK);
  EXPECT_EQ(wide, 0x0123456789ABCDEFull);
  Text8 read;
  EXPECT_EQ(key->ReadBinaryValue(&blob.m_c, &read.m_c), KEL_OK);
  EXPECT_EQ(read.Str(), std::string(bytes, sizeof(bytes)));

  // Each write method must pick the matching Windows type, and GetValueType returns that number
  // unchanged.
  const struct {
    const qvWStringContainer* name;
    uint32 type;
  } types[] = {{&text.m_c, REG_SZ}, {&count.m_c, REG_DWORD}, {&big.m_c, REG_QWORD}, {&blob.m_c, REG_BINARY}};
  for (const auto& t : types) {
    uint32 type = 0;
    EXPECT_EQ(key->GetValueType(t.name, &type), KEL_OK);
    EXPECT_EQ(type, t.type);
  }

  uint32 values = 0;
  ASSERT_EQ(key->GetValueCount(&values), KEL_OK);
  // Fatal on purpose: the loop and the index past the end both depend on this count.
  ASSERT_EQ(values, 4u);
  std::set<std::wstring> names;
  for (uint32 i = 0; i < values; ++i) {
    Text16 name;
    ASSERT_EQ(key->GetValueName(i, &name.m_c), KEL_OK);
    names.insert(name.Str());
  }
  EXPECT_EQ(names, (std::set<std::wstring>{L"text", L"count", L"big", L"blob"}));
  Text16 past;
  // Valid indexes run from 0 to 3, so 4 is the first one past the end. Its code differs from the
  // general failure, which lets a caller use it to stop.
  EXPECT_EQ(key->GetValueName(values, &past.m_c), KEL_E_NOT_AVAILABLE);

  bool has = false;
  EXPECT_EQ(key->HasValue(&count.m_c, &has), KEL_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(key->RemoveValue(&count.m_c), KEL_OK);
  // A missing value is a normal answer for HasValue, with success and false, while removing or
  // reading it fails.
  EXPECT_EQ(key->HasValue(&count.m_c, &has), KEL_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(key->RemoveValue(&count.m_c), KEL_E_FAIL);
  EXPECT_EQ(key->ReadIntValue(&count.m_c, &number), KEL_E_FAIL);
  EXPECT_EQ(key->GetValueCount(&values), KEL_OK);
  // The count is taken anew from the registry: four values less the removed one.
  EXPECT_EQ(values, 3u);
}

TEST_F(RegistryKey, ChildrenAreMadeCountedNamedAndRemoved) {
  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  Text16 alpha(L"alpha"), deep(L"beta\\deep"), beta(L"beta"), missing(L"missing");
  kelcore::InterfacePtr<qvIWindowsRegKey> child, grandchild, opened;
  ASSERT_EQ(key->CreateChild(&alpha.m_c, KEY_ALL_ACCESS, child.Receive()), KEL_OK);
  // One call with a path creates both levels. The key therefore has two direct children, alpha and
  // beta, and deep is not counted among them.
  ASSERT_EQ(key->CreateChild(&deep.m_c, KEY_ALL_ACCESS, grandchild.Receive()), KEL_OK);
  Text16 name(L"inside"), value(L"x");
  ASSERT_EQ(grandchild->WriteStringValue(&name.m_c, &value.m_c), KEL_OK);

  uint32 children = 0;
  ASSERT_EQ(key->GetChildCount(&children), KEL_OK);
  ASSERT_EQ(children, 2u);
  std::set<std::wstring> names;
  for (uint32 i = 0; i < children; ++i) {
    Text16 childName;
    ASSERT_EQ(key->GetChildName(i, &childName.m_c), KEL_OK);
    names.insert(childName.Str());
  }
  EXPECT_EQ(names, (std::set<std::wstring>{L"alpha", L"beta"}));
  Text16 past;
  EXPECT_EQ(key->GetChildName(children, &past.m_c), KEL_E_NOT_AVAILABLE);

  bool has = false;
  // HasChild takes a path as well, not only a direct child's name.
  EXPECT_EQ(key->HasChild(&deep.m_c, &has), KEL_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(key->HasChild(&missing.m_c, &has), KEL_OK);
  EXPECT_FALSE(has);
  // Starts as a non-null value, so the null afterwards proves that a failed open clears the
  // output.
  qvIWindowsRegKey* none = reinterpret_cast<qvIWindowsRegKey*>(1);
  EXPECT_EQ(key->OpenChild(&missing.m_c, KEY_READ, &none), KEL_E_FAIL);
  EXPECT_EQ(none, nullptr);
  ASSERT_EQ(key->OpenChild(&deep.m_c, KEY_READ, opened.Receive()), KEL_OK);
  qvresult rv;
  EXPECT_EQ(ReadString(opened.Get(), L"inside", &rv), L"x");

  // A key with a child of its own is not removed.
  grandchild.Reset();
  // Windows keeps a deleted key until its last handle is closed, so both handles on deep are let
  // go before it is removed.
  opened.Reset();
  // Removal is not recursive, so deep has to go before beta. The failed attempt leaves both in
  // place.
  EXPECT_EQ(key->RemoveChild(&beta.m_c), KEL_E_FAIL);
  EXPECT_EQ(key->RemoveChild(&deep.m_c), KEL_OK);
  EXPECT_EQ(key->RemoveChild(&beta.m_c), KEL_OK);
  EXPECT_EQ(key->GetChildCount(&children), KEL_OK);
  // Only alpha is left.
  EXPECT_EQ(children, 1u);
}

TEST_F(RegistryKey, StringValuesAreReadWhole) {
  const wchar_t terminated[] = L"abc";
  // The array holds five units: a, zero, b, zero and the literal's own zero. One terminator is
  // taken off on reading, which leaves four units with the inner zeros kept.
  const wchar_t multi[] = L"a\0b\0";  // and the array's own terminator
  RawSet(L"terminated", REG_SZ, terminated, sizeof(terminated));
  // Six bytes, so the value ends with the c and has no terminator to strip.
  RawSet(L"unterminated", REG_SZ, terminated, 3 * sizeof(wchar_t));
  RawSet(L"empty", REG_SZ, nullptr, 0);
  RawSet(L"terminator only", REG_SZ, L"", sizeof(wchar_t));
  // Six characters and a terminator make seven units. The text must come back as written, without
  // the variable being expanded.
  RawSet(L"expand", REG_EXPAND_SZ, L"%PATH%", 7 * sizeof(wchar_t));
  RawSet(L"multi", REG_MULTI_SZ, multi, sizeof(multi));
  // Three bytes are not a whole number of two-byte units, so the value cannot be valid text.
  RawSet(L"odd", REG_SZ, "abc", 3);
  DWORD number = 5;
  RawSet(L"number", REG_DWORD, &number, sizeof(number));

  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  const struct {
    const wchar_t* name;
    qvresult rv;
    std::wstring text;
  } cases[] = {
      {L"terminated", KEL_OK, L"abc"},
      {L"unterminated", KEL_OK, L"abc"},  // the last character is kept
      {L"empty", KEL_OK, L""},
      {L"terminator only", KEL_OK, L""},
      {L"expand", KEL_OK, L"%PATH%"},
      {L"multi", KEL_OK, std::wstring(L"a\0b\0", 4)},
      {L"odd", KEL_E_UNEXPECTED, L"stale"},
      {L"number", KEL_E_UNEXPECTED, L"stale"},
      {L"missing", KEL_E_FAIL, L"stale"},
  };
  for (const auto& c : cases) {
    qvresult rv = KEL_OK;
    // The output starts with text of its own, which shows that a failed read leaves the caller's
    // string alone and a successful one replaces it, even with nothing.
    Text16 valueName(c.name), value(L"stale");
    rv = key->ReadStringValue(&valueName.m_c, &value.m_c);
    EXPECT_EQ(rv, c.rv) << static_cast<const void*>(c.name);
    EXPECT_EQ(value.Str(), c.text);
    // The text always ends in a zero unit.
    EXPECT_EQ(value.m_c.m_data[value.m_c.m_length], 0);
  }
}

TEST_F(RegistryKey, NumbersMustHaveTheirExactSize) {
  const unsigned char two[] = {1, 2};
  const unsigned char four[] = {1, 2, 3, 4};
  const unsigned char eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Stored as binary so that the size can be chosen freely, because the number readers go by size
  // and not by type.
  RawSet(L"two", REG_BINARY, two, sizeof(two));
  RawSet(L"four", REG_BINARY, four, sizeof(four));
  RawSet(L"eight", REG_QWORD, eight, sizeof(eight));
  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  Text16 twoName(L"two"), fourName(L"four"), eightName(L"eight");

  uint32 number = 0xFFFFFFFF;
  EXPECT_EQ(key->ReadIntValue(&twoName.m_c, &number), KEL_E_UNEXPECTED);
  // A failed number read sets the output to zero, whereas a failed string read leaves the old
  // text.
  EXPECT_EQ(number, 0u);
  number = 0xFFFFFFFF;
  EXPECT_EQ(key->ReadIntValue(&eightName.m_c, &number), KEL_E_UNEXPECTED);
  EXPECT_EQ(number, 0u);
  EXPECT_EQ(key->ReadIntValue(&fourName.m_c, &number), KEL_OK);  // the type is not checked
  // Windows stores numbers with the lowest byte first, so the bytes 1, 2, 3, 4 read as 0x04030201.
  EXPECT_EQ(number, 0x04030201u);

  uint64 wide = ~0ull;
  // Four bytes are too few for a 64-bit read and are not widened.
  EXPECT_EQ(key->ReadInt64Value(&fourName.m_c, &wide), KEL_E_UNEXPECTED);
  EXPECT_EQ(wide, 0u);
  EXPECT_EQ(key->ReadInt64Value(&eightName.m_c, &wide), KEL_OK);
  EXPECT_EQ(wide, 0x0807060504030201ull);
}

TEST_F(RegistryKey, AValueNameLongerThanTheFirstBufferIsStillEnumerated) {
  // 16383 characters, the longest a value name may have: one more unit
  // than the first buffer holds with its terminator.
  std::wstring longName(16383, L'n');
  RawSet(longName.c_str(), REG_DWORD, "\1\0\0\0", 4);
  RawSet(L"short", REG_DWORD, "\2\0\0\0", 4);
  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  std::set<std::wstring> names;
  for (uint32 i = 0; i < 2; ++i) {
    Text16 name;
    // Each index must succeed in turn, so the long name may neither end the enumeration nor shift
    // the entry after it.
    ASSERT_EQ(key->GetValueName(i, &name.m_c), KEL_OK) << i;
    names.insert(name.Str());
  }
  // The full name is compared, so one cut to the buffer's size would fail.
  EXPECT_EQ(names, (std::set<std::wstring>{longName, L"short"}));
}

// Polls HasChanged for up to 5 s.
bool ChangeSeen(qvIWindowsRegKey* key) {
  for (int i = 0; i < 500; ++i) {
    bool changed = false;
    // The system may signal a change some time after the write, so a single query could come too
    // early.
    EXPECT_EQ(key->HasChanged(&changed), KEL_OK);
    // The query that returns true also uses up the change. Callers rely on this when they expect
    // false from the next one.
    if (changed) return true;
    Sleep(10);
  }
  return false;
}

TEST_F(RegistryKey, AWatchedKeyReportsEachChangeOnce) {
  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  // Starts as true, so the false below must have been written by the call.
  bool flag = true;
  EXPECT_EQ(key->HasChanged(&flag), KEL_OK);
  EXPECT_FALSE(flag);  // not watching
  ASSERT_EQ(key->StartWatching(false), KEL_OK);
  // Starting again while already watching succeeds and changes nothing visible.
  EXPECT_EQ(key->StartWatching(false), KEL_OK);
  EXPECT_EQ(key->IsWatching(&flag), KEL_OK);
  EXPECT_TRUE(flag);
  EXPECT_EQ(key->HasChanged(&flag), KEL_OK);
  EXPECT_FALSE(flag);

  // A Windows registry notification fires once and must then be requested again. Three rounds show
  // that the watch keeps working after a reported change and not just for the first.
  for (DWORD round = 1; round <= 3; ++round) {
    RawSet(L"watched", REG_DWORD, &round, sizeof(round));
    EXPECT_TRUE(ChangeSeen(key.Get())) << "change " << round;
    EXPECT_EQ(key->HasChanged(&flag), KEL_OK);
    EXPECT_FALSE(flag) << "change " << round << " reported twice";
    EXPECT_EQ(key->IsWatching(&flag), KEL_OK);
    EXPECT_TRUE(flag);
  }

  EXPECT_EQ(key->StopWatching(), KEL_OK);
  EXPECT_EQ(key->IsWatching(&flag), KEL_OK);
  EXPECT_FALSE(flag);
  DWORD last = 9;
  // A write after the watch has stopped must go unreported, and asking about it is still no error.
  RawSet(L"watched", REG_DWORD, &last, sizeof(last));
  EXPECT_EQ(key->HasChanged(&flag), KEL_OK);
  EXPECT_FALSE(flag);
}

TEST_F(RegistryKey, ARecursiveWatchSeesChangesBelow) {
  HKEY below = nullptr;
  // The subkey is made before the watch starts, so that its creation is not the change being
  // reported.
  ASSERT_EQ(RegCreateKeyExW(m_raw, L"below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
            ERROR_SUCCESS);
  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  // The argument extends the watch to keys below this one.
  ASSERT_EQ(key->StartWatching(true), KEL_OK);
  DWORD value = 1;
  // The write touches only the subkey. A watch on the key alone would not report it.
  EXPECT_EQ(RegSetValueExW(below, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
  RegCloseKey(below);
  EXPECT_TRUE(ChangeSeen(key.Get()));
}

TEST_F(RegistryKey, AnAdoptedHandleIsUsedButNotClosedBySetKey) {
  kelcore::InterfacePtr<qvIWindowsRegKey> key = OpenTestKey();
  ASSERT_TRUE(key);
  HKEY own = nullptr;
  // GetKey lends the handle, and the object goes on using it until SetKey puts another in its
  // place.
  ASSERT_EQ(key->GetKey(&own), KEL_OK);
  ASSERT_NE(own, nullptr);
  // Adopting another handle leaves the first one open (the caller's to close).
  ASSERT_EQ(key->SetKey(m_raw), KEL_OK);
  HKEY adopted = nullptr;
  EXPECT_EQ(key->GetKey(&adopted), KEL_OK);
  EXPECT_EQ(adopted, m_raw);
  DWORD values = 99;
  // A query on the first handle succeeds only while that handle is still open.
  EXPECT_EQ(RegQueryInfoKeyW(own, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The object no longer knows this handle, so the test has to close it.
  RegCloseKey(own);
  // Close closes the adopted handle.
  m_raw = nullptr;
  // The fixture's handle was set to null just before, because this call closes it and nobody may
  // close it a second time.
  EXPECT_EQ(key->Close(), KEL_OK);
  EXPECT_EQ(key->GetKey(&adopted), KEL_OK);
  EXPECT_EQ(adopted, nullptr);
}

TEST(RegistryKeyClosed, AnswersNotInitializedExceptWhereItNeedsNoKey) {
  kelcore::InterfacePtr<qvIWindowsRegKey> key;
  {
    // The manager is needed only to create the object, and the inner scope releases it right
    // after.
    kelcore::InterfacePtr<qvIComponentManager> components;
    ASSERT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
    ASSERT_EQ(components->CreateInstanceByContractID(KEL_WINDOWS_REG_KEY_CONTRACTID, nullptr,
                                                     qvIWindowsRegKey::kIID, key.ReceiveVoid()),
              KEL_OK);
  }
  Text16 name(L"x"), value(L"v");
  Text8 bytes("b");
  Text16 out16;
  Text8 out8;
  uint32 number = 0;
  uint64 wide = 0;
  bool flag = true;
  qvIWindowsRegKey* child = nullptr;
  // The results are gathered first and checked together, so one wrong answer does not hide the
  // others. The calls run in list order, so a failure's index leads to its entry: 0 is OpenChild
  // and 19 is StartWatching.
  const qvresult notInitialized[] = {
      key->OpenChild(&name.m_c, KEY_READ, &child),
      key->CreateChild(&name.m_c, KEY_READ, &child),
      key->GetChildCount(&number),
      key->GetChildName(0, &out16.m_c),
      key->HasChild(&name.m_c, &flag),
      key->GetValueCount(&number),
      key->GetValueName(0, &out16.m_c),
      key->HasValue(&name.m_c, &flag),
      key->RemoveChild(&name.m_c),
      key->RemoveValue(&name.m_c),
      key->GetValueType(&name.m_c, &number),
      key->ReadStringValue(&name.m_c, &out16.m_c),
      key->ReadIntValue(&name.m_c, &number),
      key->ReadInt64Value(&name.m_c, &wide),
      key->ReadBinaryValue(&name.m_c, &out8.m_c),
      key->WriteStringValue(&name.m_c, &value.m_c),
      key->WriteIntValue(&name.m_c, 1),
      key->WriteInt64Value(&name.m_c, 1),
      key->WriteBinaryValue(&name.m_c, &bytes.m_c),
      key->StartWatching(false),
  };
  for (size_t i = 0; i < sizeof(notInitialized) / sizeof(notInitialized[0]); ++i)
    EXPECT_EQ(notInitialized[i], KEL_E_NOT_INITIALIZED) << "method " << i;
  // Starts as a non-null handle, to show that GetKey writes null and succeeds when no key is open.
  HKEY handle = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(key->GetKey(&handle), KEL_OK);
  EXPECT_EQ(handle, nullptr);
  // Closing or stopping with nothing open succeeds, so cleanup code can call both without asking
  // first.
  EXPECT_EQ(key->Close(), KEL_OK);
  EXPECT_EQ(key->StopWatching(), KEL_OK);
  EXPECT_EQ(key->IsWatching(&flag), KEL_OK);
  EXPECT_FALSE(flag);
  // Set back to true because IsWatching has just cleared it. The next check would otherwise prove
  // nothing.
  flag = true;
  EXPECT_EQ(key->HasChanged(&flag), KEL_OK);
  EXPECT_FALSE(flag);
  Text16 missing(L"Software\\TovemoKelcoreTest-never-made");
  // Opening does not create a missing key. After the failure the object is still closed, as its
  // null handle shows.
  EXPECT_EQ(key->Open(HKEY_CURRENT_USER, &missing.m_c, KEY_READ), KEL_E_FAIL);
  EXPECT_EQ(key->GetKey(&handle), KEL_OK);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
