// Registration of ui.dll under HKEY_CLASSES_ROOT of the Wine prefix. Every
// test removes what it wrote.
#include <gtest/gtest.h>

#include <winkit/registry_script.h>

#include "resource_ids.h"
#include "ui_library.h"

namespace {

// Expected in the registry after registration, and also handed to the class scripts as their APPID
// replacement.
const wchar_t kAppId[] = L"{E1D16F2D-0CB2-42C2-9BDF-3AA3DC42562F}";

// One row per coclass: the name yields the ProgIDs and the "<name> Class" texts, the CLSID yields
// the class key, and the script is a resource ID in the module.
struct ClassScript {
  const wchar_t* name;
  const CLSID* clsid;
  UINT script;
};

// Every coclass of the type library with its registration script.
const ClassScript kScripts[] = {
    {L"RepositoryDispatch", &CLSID_RepositoryDispatch, IDR_REPOSITORYDISPATCH},
    {L"CategoryDispatch", &CLSID_CategoryDispatch, IDR_CATEGORYDISPATCH},
    {L"AlbumDispatch", &CLSID_AlbumDispatch, IDR_ALBUMDISPATCH},
    {L"PictureDispatch", &CLSID_PictureDispatch, IDR_PICTUREDISPATCH},
    {L"RepositoryView", &CLSID_RepositoryView, IDR_REPOSITORYVIEW},
    {L"RepositoryNavigatorView", &CLSID_RepositoryNavigatorView, IDR_REPOSITORYNAVIGATORVIEW},
    {L"RepositoryNavigatorTool", &CLSID_RepositoryNavigatorTool, IDR_REPOSITORYNAVIGATORTOOL},
    {L"CategoryInfoView", &CLSID_CategoryInfoView, IDR_CATEGORYINFOVIEW},
    {L"AlbumInfoView", &CLSID_AlbumInfoView, IDR_ALBUMINFOVIEW},
    {L"PictureInfoView", &CLSID_PictureInfoView, IDR_PICTUREINFOVIEW},
    {L"NodeDispatch", &CLSID_NodeDispatch, IDR_NODEDISPATCH},
    {L"NodeAccountInfoDispatch", &CLSID_NodeAccountInfoDispatch, IDR_NODEACCOUNTINFODISPATCH},
    {L"NodeAccountCheckInfoDispatch", &CLSID_NodeAccountCheckInfoDispatch, IDR_NODEACCOUNTCHECKINFODISPATCH},
};

std::wstring ClassKey(const ClassScript& c) { return L"CLSID\\" + GuidText(*c.clsid); }
std::wstring ProgId(const ClassScript& c) { return std::wstring(L"Tovemo.") + c.name; }

// One remaining key is enough for true, so a false result shows that the versioned ProgID, the
// plain ProgID and the class key are all gone.
bool AnyKeyOf(const ClassScript& c) {
  return KeyExists(ProgId(c)) || KeyExists(ProgId(c) + L".1") || KeyExists(ClassKey(c));
}

class UiRegistration : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests call both function
  // pointers without checking them again.
  void SetUp() override {
    ASSERT_NE(m_ui.Module(), nullptr);
    ASSERT_TRUE(m_lock.Held());
    m_register = m_ui.Get<DllRegisterServerFn>("DllRegisterServer");
    // Both exports have the same signature, so one function type serves for the two.
    m_unregister = m_ui.Get<DllRegisterServerFn>("DllUnregisterServer");
    ASSERT_NE(m_register, nullptr);
    ASSERT_NE(m_unregister, nullptr);
  }

  UiLibrary m_ui;
  RegistryTestLock m_lock;
  DllRegisterServerFn m_register = nullptr;
  DllRegisterServerFn m_unregister = nullptr;
};

}  // namespace

// Registration writes the application ID, every class of the class table
// (served yet or not) and the type library; the navigator tool, which has a
// script but no class, never gets a key.
TEST_F(UiRegistration, RegisterAndUnregisterServer) {
  const std::wstring typeLib = L"TypeLib\\" + GuidText(LIBID_ui) + L"\\1.0";
  const std::wstring appId = std::wstring(L"AppID\\") + kAppId;
  // German is chosen because it differs from the type library's own locale. If registration
  // changed the thread's locale and left it changed, the comparisons after each call would show
  // it.
  const LCID callerLocale = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
  ASSERT_TRUE(SetThreadLocale(callerLocale));

  ASSERT_EQ(m_register(), S_OK);
  EXPECT_EQ(GetThreadLocale(), callerLocale);
  EXPECT_EQ(ReadText(appId), L"ui");
  EXPECT_EQ(ReadText(L"AppID\\ui.dll", L"AppID"), kAppId);
  EXPECT_EQ(ReadText(typeLib), L"Tovemo UI 1.0 Type Library");
#ifdef _WIN64
  // The subkey is the locale in hexadecimal: 0x409 is 1033. The platform part follows the bitness
  // of this test, which is also that of the DLL loaded into it.
  const wchar_t* platform = L"\\409\\win64";
#else
  const wchar_t* platform = L"\\409\\win32";
#endif
  EXPECT_EQ(ReadText(typeLib + platform), m_ui.Path());  // the library's locale 1033
  for (const ClassScript& c : kScripts) {
    SCOPED_TRACE(testing::Message() << "class " << c.script);
    // The table lists the tool because its script exists and is run directly in the next test.
    // Here it must leave no key.
    if (c.script == IDR_REPOSITORYNAVIGATORTOOL) {
      EXPECT_FALSE(AnyKeyOf(c));
      continue;
    }
    // Only the links that lead from a ProgID to the DLL are checked here; the next test reads the
    // full set of values.
    EXPECT_EQ(ReadText(ProgId(c) + L".1\\CLSID"), GuidText(*c.clsid));
    EXPECT_EQ(ReadText(ProgId(c) + L"\\CurVer"), ProgId(c) + L".1");
    EXPECT_EQ(ReadText(ClassKey(c) + L"\\InprocServer32"), m_ui.Path());
  }

  ASSERT_EQ(m_unregister(), S_OK);
  EXPECT_EQ(GetThreadLocale(), callerLocale);
  EXPECT_FALSE(KeyExists(appId));
  EXPECT_FALSE(KeyExists(L"AppID\\ui.dll"));
  // The AppID root is shared with other programs, so removal must take only this module's entries
  // below it.
  EXPECT_TRUE(KeyExists(L"AppID"));
  EXPECT_FALSE(KeyExists(typeLib));
  for (const ClassScript& c : kScripts) EXPECT_FALSE(AnyKeyOf(c)) << c.name;
  // Unregistering what is not registered succeeds.
  EXPECT_EQ(m_unregister(), S_OK);
}

// The class scripts as the module runs them for a class once it is built:
// the ProgIDs "Tovemo.<class>" and "Tovemo.<class>.1" and the class key.
TEST_F(UiRegistration, ClassScriptsWriteAndRemoveTheirKeys) {
  const std::wstring path = m_ui.Path();
  // The array holds plain pointers, so "path" has to outlive the calls that use it. The count 3
  // passed to both runs must match the number of entries.
  const winkit::RegistryReplacement replacements[] = {
      {L"MODULE", path.c_str()}, {L"APPID", kAppId}, {L"OLEMISC", L"131473"}};
  const std::wstring libid = GuidText(LIBID_ui);
  for (const ClassScript& c : kScripts) {
    SCOPED_TRACE(testing::Message() << "script " << c.script);
    const std::wstring name = c.name;
    const std::wstring key = ClassKey(c);
    // The last argument picks the direction: true writes the keys, false further down removes
    // them. The loop skips no row, so the navigator tool's script is run too.
    ASSERT_EQ(winkit::RunRegistryScriptResource(m_ui.Module(), c.script, replacements, 3, true), S_OK);
    EXPECT_EQ(ReadText(ProgId(c) + L".1"), name + L" Class");
    EXPECT_EQ(ReadText(ProgId(c) + L".1\\CLSID"), GuidText(*c.clsid));
    EXPECT_EQ(ReadText(ProgId(c)), name + L" Class");
    EXPECT_EQ(ReadText(ProgId(c) + L"\\CLSID"), GuidText(*c.clsid));
    EXPECT_EQ(ReadText(ProgId(c) + L"\\CurVer"), ProgId(c) + L".1");
    EXPECT_EQ(ReadText(key), name + L" Class");
    // The two ProgIDs refer to each other through the class key: ProgID names the versioned form,
    // for example "Tovemo.AlbumDispatch.1", and VersionIndependentProgID the one without ".1".
    EXPECT_EQ(ReadText(key + L"\\ProgID"), ProgId(c) + L".1");
    EXPECT_EQ(ReadText(key + L"\\VersionIndependentProgID"), ProgId(c));
    EXPECT_TRUE(KeyExists(key + L"\\Programmable"));
    EXPECT_EQ(ReadText(key + L"\\InprocServer32"), path);
    EXPECT_EQ(ReadText(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(ReadText(key + L"\\TypeLib"), libid);
    // Only the repository view registers as a control. Comparing KeyExists with this flag also
    // fails if another class gains a Control key.
    bool control = c.script == IDR_REPOSITORYVIEW;
    EXPECT_EQ(KeyExists(key + L"\\Control"), control);
    if (control) {
      EXPECT_EQ(ReadText(key + L"\\ToolboxBitmap32"), path + L", 205");
      EXPECT_EQ(ReadText(key + L"\\MiscStatus"), L"0");
      // This is the OLEMISC replacement from above, so the check also shows that the placeholder
      // was filled in.
      EXPECT_EQ(ReadText(key + L"\\MiscStatus\\1"), L"131473");
      EXPECT_EQ(ReadText(key + L"\\Version"), L"1.0");
    }

    // Removed inside the loop, so each class starts without the keys of the one before.
    ASSERT_EQ(winkit::RunRegistryScriptResource(m_ui.Module(), c.script, replacements, 3, false), S_OK);
    EXPECT_FALSE(AnyKeyOf(c));
    // The CLSID root holds the classes of every other component and must survive the removal.
    EXPECT_TRUE(KeyExists(L"CLSID"));
  }
}
