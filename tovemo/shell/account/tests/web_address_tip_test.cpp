// The service's addresses and the web-address tip.
#include "account_rules.h"
#include "account_test_support.h"
#include "skinpak/account_ids.h"
#include "web_address_tip.h"
#include "winkit/window.h"

namespace {

using namespace accounttest;
using namespace testsupport;

TEST(ServiceAddress, AddressesFromTheFile) {
  tovemo::ServiceAddress defaults;
  // Port 80 is left out of the address, and so are the defaults of a service with no file loaded.
  EXPECT_EQ(defaults.VersionUrl(), L"http://127.0.0.1/version");
  // The first port goes to web and personal pages, the second to the version address. Two
  // different values show that neither is used in the other's place.
  std::wstring path = WriteServiceIni(8080, 8081, L"pics.example");
  tovemo::ServiceAddress service;
  ASSERT_TRUE(service.Load(path));
  EXPECT_EQ(service.VersionUrl(), L"http://127.0.0.1:8081/version");
  EXPECT_EQ(service.WebPage(L"/forgotpassword"), L"http://127.0.0.1:8080/forgotpassword");
  EXPECT_EQ(service.WebDomain(), L"pics.example");
  EXPECT_EQ(service.PersonalPage(L"Tester-21"), L"http://Tester-21.pics.example:8080");
  DeleteFileW(path.c_str());
  // With the file gone, Load must report failure.
  EXPECT_FALSE(service.Load(path));
}

TEST(ServiceAddress, OnlyRuleAbidingNamesBecomeAddresses) {
  tovemo::ServiceAddress service;
  // Names as a node or a hand-edited tovemo.ini may hold them: none of them
  // may reach a link or the shell.
  const wchar_t* refused[] = {
      L"", L"abc", L"evil.com/x?", L"a@b.example", L"user name", L"..\\..\\x", L"x\" -run",
      L"-start", L"end-", L"n\u00e4me1", L"abcdefghijklmnopqrstuvwxyz",
  };
  // The list holds an empty name, one of three letters and one of 26, a hyphen at either end, and
  // characters that would alter an address or a command line. Each gives an empty string, which
  // callers can take as "no page".
  for (const wchar_t* name : refused) EXPECT_EQ(service.PersonalPage(name), L"") << name;
  EXPECT_EQ(service.PersonalPage(L"good-name"), L"http://good-name.tovemo.localhost");
}

class TipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_iniPath = WriteServiceIni(80, 80, L"tovemo.test");
    ASSERT_TRUE(m_host.m_service.Load(m_iniPath));
  }
  void TearDown() override { DeleteFileW(m_iniPath.c_str()); }
  TestHost m_host;
  std::wstring m_iniPath;
};

TEST_F(TipTest, UncheckedAndOkStopsTheTip) {
  std::wstring text, link;
  bool checked = false;
  ModalDriver script(15000);
  script.Then("the tip", [&] {
    HWND tip = FindDialogWith(IDC_TIP_AGAIN);
    if (!tip) return false;
    text = ItemText(tip, IDC_TIP_TEXT);
    link = ItemText(tip, IDC_WEB_LINK);
    // Read before the box is cleared, to show that the tip opens with it ticked.
    checked = IsDlgButtonChecked(tip, IDC_TIP_AGAIN) == BST_CHECKED;
    CheckDlgButton(tip, IDC_TIP_AGAIN, BST_UNCHECKED);
    PostMessageW(tip, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_EQ(tovemo::RunWebAddressTip(m_host, L"tester-41"), IDOK);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(text, tovemo::FormatResource(IDS_WEB_ADDRESS_TIP, std::wstring(L"tester-41")));
  // The link is the personal page of the given name under the domain from the ini file.
  EXPECT_EQ(link, L"http://tester-41.tovemo.test/");
  EXPECT_TRUE(checked);
  EXPECT_FALSE(m_host.m_settings.m_webaddr);
  EXPECT_EQ(m_host.IniValue(L"tip", L"webaddr"), L"0");
}

TEST_F(TipTest, CancelStoresNothing) {
  ModalDriver script(15000);
  script.Then("the tip", [&] {
    HWND tip = FindDialogWith(IDC_TIP_AGAIN);
    if (!tip) return false;
    CheckDlgButton(tip, IDC_TIP_AGAIN, BST_UNCHECKED);
    PostMessageW(tip, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(tovemo::RunWebAddressTip(m_host, L"tester-42"), IDCANCEL);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_TRUE(m_host.m_settings.m_webaddr);
  EXPECT_EQ(m_host.IniValue(L"tip", L"webaddr"), L"<none>");
}

TEST_F(TipTest, WithTheProgramInactiveTheTipIsOwnedByTheFrameItDisables) {
  HWND frame = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  // With no active window in this thread, the host's frame is the only window left for the tip to
  // take as its owner.
  m_host.m_appWindow = frame;
  SetActiveWindow(nullptr);  // as when another program has the focus
  ASSERT_EQ(GetActiveWindow(), nullptr);
  HWND owner = nullptr;
  // Starts as true, so the check below passes only if the step saw the frame disabled while the
  // tip was open.
  bool frameEnabled = true;
  ModalDriver script(15000);
  script.Then("the tip", [&] {
    HWND tip = FindDialogWith(IDC_TIP_AGAIN);
    if (!tip) return false;
    owner = GetWindow(tip, GW_OWNER);
    frameEnabled = IsWindowEnabled(frame) != FALSE;
    PostMessageW(tip, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(tovemo::RunWebAddressTip(m_host, L"tester-43"), IDCANCEL);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(owner, frame);
  EXPECT_FALSE(frameEnabled);
  // Cleared before the window goes, so the fixture's host does not keep a handle to a destroyed
  // window.
  m_host.m_appWindow = nullptr;
  DestroyWindow(frame);
}

TEST_F(TipTest, NoTipForANameOutsideTheRule) {
  for (const wchar_t* name : {L"", L"bad name", L"evil.example/"}) {
    // Zero is neither IDOK nor IDCANCEL, so it means that no dialog ran. No driver is set up here,
    // so a tip that did open would have nobody to close it.
    EXPECT_EQ(tovemo::RunWebAddressTip(m_host, name), 0) << name;
  }
}

}  // namespace
