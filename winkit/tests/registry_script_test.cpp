// Registration scripts under HKEY_CLASSES_ROOT of the Wine prefix, with
// test-only names that every test removes again.
#include <gtest/gtest.h>

#include <winkit/com_module.h>
#include <winkit/registry_script.h>

#include "com_test_support.h"
#include "winkit_test.h"

namespace {

// Holds one plain, one kept and one replaced key, so each way of registering and removing is
// covered. A doubled percent sign stands for one and a doubled quote for one: '100%% of %NAME%'
// becomes "100% of it" when NAME is "it", and 'it''s' becomes "it's".
const wchar_t kScript[] = LR"(
# The script keys of these tests.
HKCR {
  key WinkitTest.Script.1 = 'Script Class' {
    key CLSID = '{475954B9-97A8-4CB8-A18E-5ED1E90A5686}'
  }
  keep key WinkitTest.Kept {
    key Inner = 'inner'
  }
  replace key 'WinkitTest.Whole' = '100%% of %NAME%' {
    key Path = '%MODULE%'
    value Quote = 'it''s'
  }
}
)";

// These three names must match the top keys of kScript, because the cleanup finds the keys through
// them.
const std::wstring kProgId = L"WinkitTest.Script.1";
const std::wstring kKept = L"WinkitTest.Kept";
const std::wstring kWhole = L"WinkitTest.Whole";

// The lock is a member, so it is taken before SetUp and given up only after TearDown. Both
// cleanups therefore run inside the time it covers.
class RegistryScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lock.Held());
    // Cleaning up front as well removes keys left by a run that was broken off, which would
    // otherwise pass for the script's work.
    Clean();
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    DeleteTree(kProgId);
    // Needed even after a successful Unregister, which leaves the kept key in place.
    DeleteTree(kKept);
    DeleteTree(kWhole);
  }
  RegistryTestLock m_lock;
  const winkit::RegistryReplacement m_replacements[2] = {{L"NAME", L"it"}, {L"MODULE", L"C:\\x\\y.dll"}};
};

// Plants a value from outside the script. Missing parent keys are created too, so writing to a
// Stale subkey also makes the key above it, and a null name sets the default value.
void SetText(const std::wstring& path, const wchar_t* name, const wchar_t* text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and counts the terminating null: "old" takes (3 + 1) * 2 = 8 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace

TEST_F(RegistryScriptTest, RegisterWritesKeysValuesAndReplacements) {
  winkit::RegistryScript script;
  // The replacements go in at Parse; Register then takes no arguments and writes the parsed
  // result. The 2 is the length of m_replacements and must follow it.
  ASSERT_EQ(script.Parse(kScript, m_replacements, 2), S_OK);
  ASSERT_EQ(script.Register(), S_OK);
  EXPECT_EQ(ReadText(kProgId), L"Script Class");
  EXPECT_EQ(ReadText(kProgId + L"\\CLSID"), L"{475954B9-97A8-4CB8-A18E-5ED1E90A5686}");
  EXPECT_EQ(ReadText(kKept + L"\\Inner"), L"inner");
  EXPECT_EQ(ReadText(kWhole), L"100% of it");
  EXPECT_EQ(ReadText(kWhole + L"\\Path"), L"C:\\x\\y.dll");
  EXPECT_EQ(ReadText(kWhole, L"Quote"), L"it's");
  // Registering twice changes nothing.
  ASSERT_EQ(script.Register(), S_OK);
  EXPECT_EQ(ReadText(kWhole), L"100% of it");
}

TEST_F(RegistryScriptTest, ReplacedKeyLosesWhatWasThereBefore) {
  // Both foreign subkeys are planted before registering, one under the replaced key and one under
  // the plain key, to show that only the first is emptied.
  SetText(kWhole + L"\\Stale", nullptr, L"old");
  SetText(kProgId + L"\\Foreign", nullptr, L"kept");
  winkit::RegistryScript script;
  ASSERT_EQ(script.Parse(kScript, m_replacements, 2), S_OK);
  ASSERT_EQ(script.Register(), S_OK);
  EXPECT_FALSE(KeyExists(kWhole + L"\\Stale"));
  EXPECT_EQ(ReadText(kProgId + L"\\Foreign"), L"kept");  // a plain key is only added to
}

TEST_F(RegistryScriptTest, UnregisterRemovesWhatTheScriptWroteAndKeepsKeptKeys) {
  winkit::RegistryScript script;
  ASSERT_EQ(script.Parse(kScript, m_replacements, 2), S_OK);
  ASSERT_EQ(script.Register(), S_OK);
  SetText(kKept, L"Foreign", L"x");
  ASSERT_EQ(script.Unregister(), S_OK);
  EXPECT_FALSE(KeyExists(kProgId));
  EXPECT_FALSE(KeyExists(kWhole));
  // The kept key stays while its Inner subkey goes: the keep mark covers only the key that carries
  // it, not what the script puts below.
  EXPECT_TRUE(KeyExists(kKept));
  EXPECT_FALSE(KeyExists(kKept + L"\\Inner"));
  // Removing what is already gone is no failure.
  EXPECT_EQ(script.Unregister(), S_OK);
}

TEST_F(RegistryScriptTest, PlainKeyWithForeignContentStaysOnUnregister) {
  winkit::RegistryScript script;
  ASSERT_EQ(script.Parse(kScript, m_replacements, 2), S_OK);
  ASSERT_EQ(script.Register(), S_OK);
  SetText(kProgId, L"Foreign", L"x");
  ASSERT_EQ(script.Unregister(), S_OK);
  // The foreign value alone keeps this key alive. What the script wrote into it, the default value
  // and the CLSID subkey, is still removed.
  ASSERT_TRUE(KeyExists(kProgId));
  EXPECT_EQ(ReadText(kProgId), L"<missing>");  // the script's default value is gone
  EXPECT_FALSE(KeyExists(kProgId + L"\\CLSID"));
  EXPECT_EQ(ReadText(kProgId, L"Foreign"), L"x");
}

TEST_F(RegistryScriptTest, MalformedScriptsAreRefusedBeforeAnythingIsWritten) {
  // All but one of these scripts name WinkitTest.Kept, so anything written before the error is
  // found would show in the check after the loop.
  const wchar_t* bad[] = {
      L"HKCR { key WinkitTest.Kept = '%UNKNOWN%' }",        // unknown replacement
      L"HKCR { key WinkitTest.Kept = 'open }",               // unterminated text
      L"HKCR { key WinkitTest.Kept { key Inner }",           // unclosed block
      L"HKLM { key WinkitTest.Kept }",                       // another root
      L"HKCR { value = 'x' }",                               // value without a name
      L"HKCR { keep value WinkitTest.Kept = 'x' }",          // a value is never kept
      L"HKCR { key WinkitTest.Kept = bare }",                // data must be quoted
      L"HKCR { key WinkitTest.Kept } HKCR { key 'a\\b' } !", // stray character
  };
  for (const wchar_t* text : bad) {
    SCOPED_TRACE(testing::Message() << "script " << (&text - bad));
    winkit::RegistryScript script;
    EXPECT_EQ(script.Parse(text, m_replacements, 2), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    // A script that failed to parse has nothing to register, and Register must say so instead of
    // succeeding without effect.
    EXPECT_EQ(script.Register(), E_UNEXPECTED);
  }
  EXPECT_FALSE(KeyExists(kKept));
}

// The module's own registration: the application ID script, each class's
// script with MODULE, APPID and OLEMISC, and the type library.
TEST(ModuleRegistration, RegisterAndUnregisterServer) {
  // These tests have no fixture, so the lock is a local, held until the whole register and
  // unregister cycle is over.
  RegistryTestLock lock;
  ASSERT_TRUE(lock.Held());
  const std::wstring clsid = L"CLSID\\{04A69802-E600-4CD4-AFD9-7BA01112304C}";
  const std::wstring sealed = L"CLSID\\{782DD9D1-9305-4908-8C0D-7E98A90DF69A}";
  const std::wstring typeLib = L"TypeLib\\{E2514D3F-FF22-4F4E-BB6D-028F9228FDFC}";
  const std::wstring appId = std::wstring(L"AppID\\") + kTestAppId;

  ASSERT_EQ(winkit::Module().RegisterServer(), S_OK);
  EXPECT_EQ(ReadText(appId), L"winkit_com_tests");
  EXPECT_EQ(ReadText(L"AppID\\winkit_com_tests.exe", L"AppID"), kTestAppId);
  EXPECT_EQ(ReadText(L"WinkitTest.TestWidget.1"), L"TestWidget Class");
  EXPECT_EQ(ReadText(L"WinkitTest.TestWidget\\CurVer"), L"WinkitTest.TestWidget.1");
  // The expected path is that of the running test program, which the MODULE replacement put into
  // the class's script.
  EXPECT_EQ(ReadText(clsid + L"\\InprocServer32"), ModuleFileName());
  EXPECT_EQ(ReadText(clsid + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(ReadText(clsid + L"\\MiscStatus\\1"), kTestOleMisc);
  EXPECT_TRUE(KeyExists(clsid + L"\\Programmable"));
  EXPECT_EQ(ReadText(sealed + L"\\ProgID"), L"WinkitTest.TestSealed.1");
  EXPECT_TRUE(KeyExists(typeLib + L"\\1.0"));

  ASSERT_EQ(winkit::Module().UnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(appId));
  EXPECT_FALSE(KeyExists(L"AppID\\winkit_com_tests.exe"));
  // The shared parent keys hold entries of other software and must outlive the removal of the
  // module's own subkeys.
  EXPECT_TRUE(KeyExists(L"AppID"));
  EXPECT_TRUE(KeyExists(L"CLSID"));
  EXPECT_FALSE(KeyExists(L"WinkitTest.TestWidget.1"));
  EXPECT_FALSE(KeyExists(L"WinkitTest.TestWidget"));
  EXPECT_FALSE(KeyExists(clsid));
  EXPECT_FALSE(KeyExists(sealed));
  EXPECT_FALSE(KeyExists(typeLib + L"\\1.0"));
  // A second removal finds nothing left and still succeeds, as with a single script.
  EXPECT_EQ(winkit::Module().UnregisterServer(), S_OK);
}

TEST(ModuleRegistration, MissingScriptResourceFails) {
  // The lookup of the script resource fails first, so no replacements are needed and null is
  // passed for them.
  EXPECT_EQ(winkit::Module().UpdateRegistryFromScript(999, nullptr, true),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
}
