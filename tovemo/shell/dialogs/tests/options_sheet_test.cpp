// The options sheet over a settings file of the test's own: each page
// writes its settings (and the Startup shortcut exists or not), a refused
// port or hot key keeps the sheet open with the old values.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include "auto_start.h"
#include "dialog_fixture.h"
#include "hot_key.h"
#include "options_pages.h"
#include "options_sheet.h"
#include "settings.h"
#include "skinpak/resource_ids.h"
#include "ui/exports.h"
#include "ui.h"
#include "winkit/com_ptr.h"

namespace {

// Apply commits the pages but leaves the sheet open, so a step can look at the result and go on.
constexpr int kApplyButton = 0x3021;

// A window that is never shown and exists to own hot keys. RegisterHotKey ties a combination to
// one window, so one instance plays the program and a second one plays somebody else who competes
// for the same keys.
class HotKeyWindow {
 public:
  HotKeyWindow() {
    m_window = CreateWindowExW(0, L"STATIC", L"hot keys", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~HotKeyWindow() { DestroyWindow(m_window); }
  HWND Get() const { return m_window; }

 private:
  HWND m_window;
};

// Gives the host a settings file in the test's profile, a node and an application window. Run
// blocks until the sheet closes, so each test builds its script first and checks the results after
// Run has returned.
class OptionsSheetTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    m_file = m_profile / L"tovemo.ini";
    m_settings.UseFile(m_file);
    ASSERT_TRUE(m_settings.Load());
    m_host.SetSettings(&m_settings);
    ASSERT_EQ(UICreateNode(m_node.Receive()), S_OK);
    m_host.SetNode(m_node.Get());
    m_host.SetApplicationWindow(m_application.Get());
    // The Startup box shows whether the shortcut exists. One left over from before would start it
    // checked and reverse what the clicks do.
    tovemo::DeleteAutoStartShortcut();
  }
  void TearDown() override {
    // A hot key is taken for the whole desktop, so one that a test registered must not outlast it.
    // With none registered the call just fails.
    UnregisterHotKey(m_application.Get(), tovemo::kActivationHotKeyId);
    tovemo::DeleteAutoStartShortcut();
    // The host holds the node without a reference, so its pointer goes before the node is shut
    // down and released. The node is null if its creation failed in SetUp.
    m_host.SetNode(nullptr);
    if (m_node) m_node->Shutdown();
    m_node.Reset();
    DialogTest::TearDown();
  }

  // Reads the file itself, not m_settings, so it shows what was really saved. The default of -1
  // tells an absent key from a stored 0.
  int Stored(const wchar_t* section, const wchar_t* key, int missing = -1) {
    return static_cast<int>(GetPrivateProfileIntW(section, key, missing, m_file.c_str()));
  }
  // A key with an empty value still counts as existing: the marker comes back only when the key is
  // absent.
  bool StoredKeyExists(const wchar_t* section, const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(section, key, L"<none>", value, 64, m_file.c_str());
    return wcscmp(value, L"<none>") != 0;
  }

  static HWND Sheet() {
    HWND top = TopWindow();
    return top && CurrentPage(top) ? top : nullptr;
  }
  // The sheet on page `index` once it is there.
  static ModalDriver::Step OnPage(HWND& sheet, HWND& page, int index) {
    return [&sheet, &page, index] {
      sheet = Sheet();
      if (!sheet) return false;
      // The page handle is read after the switch, because until then the current page may be a
      // different one.
      PropSheet_SetCurSel(sheet, nullptr, index);
      page = CurrentPage(sheet);
      return true;
    };
  }

  std::wstring m_file;
  tovemo::Settings m_settings;
  winkit::ComPtr<INodeDispatch> m_node;
  HotKeyWindow m_application;
};

TEST_F(OptionsSheetTest, TheGeneralPageWritesEachSettingAndMakesAndRemovesTheShortcut) {
  // Gives the page a password to erase; by the end it must be gone from both the settings and the
  // file.
  m_settings.m_password = L"saved secret";
  ASSERT_TRUE(m_settings.Save());
  bool initial[6] = {};
  bool savePasswordFollowsSignIn = false;
  bool shortcutAfterApply = false;
  HWND sheet = nullptr, page = nullptr;
  // In the order of `initial`: initial[1] is the auto-start box and initial[5] the synchronize
  // box.
  const int boxes[6] = {IDC_AUTO_CHECK_UPDATES, IDC_AUTO_START,     IDC_AUTO_SIGN_IN,
                        IDC_SAVE_PASSWORD,      IDC_AUTO_RECONNECT, IDC_SYNCHRONIZE};
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then(OnPage(sheet, page, 0))
      .Do([&] {
        Screenshot(sheet, L"options_general");
        for (int i = 0; i < 6; ++i) initial[i] = Checked(page, boxes[i]);
        Click(page, IDC_AUTO_SIGN_IN);   // off
        Click(page, IDC_SAVE_PASSWORD);  // off
        Click(page, IDC_AUTO_SIGN_IN);   // on again: ticks save-password too
        // Save-password was unticked by its own click just before, so a tick here can only come
        // from turning sign-in on again.
        savePasswordFollowsSignIn = Checked(page, IDC_SAVE_PASSWORD);
        Click(page, IDC_AUTO_SIGN_IN);   // off
        Click(page, IDC_SAVE_PASSWORD);  // off
        Click(page, IDC_AUTO_CHECK_UPDATES);
        Click(page, IDC_AUTO_START);
        Click(page, IDC_AUTO_RECONNECT);
        Click(page, IDC_SYNCHRONIZE);
        // Apply has to create the shortcut while the sheet is open; the next click on the box then
        // gives OK a shortcut to remove, so one run covers both directions.
        Click(sheet, kApplyButton);
        shortcutAfterApply = tovemo::AutoStartShortcutExists();
        Click(page, IDC_AUTO_START);
        Click(sheet, IDOK);
      });
  tovemo::OptionsSheet options(m_host);
  options.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(initial[0]);
  EXPECT_FALSE(initial[1]);
  EXPECT_TRUE(initial[2]);
  EXPECT_TRUE(initial[3]);
  EXPECT_TRUE(initial[4]);
  EXPECT_FALSE(initial[5]);
  EXPECT_TRUE(savePasswordFollowsSignIn);
  EXPECT_TRUE(shortcutAfterApply);
  EXPECT_FALSE(tovemo::AutoStartShortcutExists());
  EXPECT_FALSE(m_settings.m_auto_start);
  EXPECT_FALSE(m_settings.m_auto_check_updates);
  EXPECT_FALSE(m_settings.m_auto_sign_in);
  EXPECT_FALSE(m_settings.m_save_password);
  EXPECT_FALSE(m_settings.m_auto_reconnect);
  EXPECT_TRUE(m_settings.m_synchronize);
  EXPECT_TRUE(m_settings.m_password.empty());
  // Saved by OK: the file says the same, and the password is gone from it.
  EXPECT_EQ(Stored(L"general", L"auto_check_updates"), 0);
  EXPECT_EQ(Stored(L"general", L"auto_start"), 0);
  EXPECT_EQ(Stored(L"general", L"auto_sign_in"), 0);
  EXPECT_EQ(Stored(L"general", L"save_password"), 0);
  EXPECT_EQ(Stored(L"general", L"auto_reconnect"), 0);
  EXPECT_EQ(Stored(L"general", L"synchronize"), 1);
  EXPECT_FALSE(StoredKeyExists(L"network", L"password"));
  // Starts at the opposite of the expected value, so a getter that left it untouched would be
  // noticed.
  VARIANT_BOOL reconnect = VARIANT_TRUE;
  EXPECT_EQ(m_node->get_AutoReconnect(&reconnect), S_OK);
  EXPECT_EQ(reconnect, VARIANT_FALSE);
}

TEST_F(OptionsSheetTest, ClearingTheSavedAccountEmptiesNamePasswordAndRecentNamesAtOnce) {
  m_settings.m_username = L"first";
  m_settings.m_password = L"saved secret";
  m_settings.AddRecentUserName(L"first", true);
  m_settings.AddRecentUserName(L"second", true);
  ASSERT_TRUE(m_settings.Save());
  bool clearedBeforeApply = false;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then(OnPage(sheet, page, 0))
      .Do([&] {
        Click(page, IDC_CLEAR_ACCOUNT);
        // Read before Cancel, to show that the click alone clears the account in memory. The file
        // still holds the user name and the count of 2 from the Save above.
        clearedBeforeApply = m_settings.m_username.empty() && m_settings.m_password.empty() &&
                             m_settings.RecentUserNames().empty();
        Click(sheet, IDCANCEL);
      });
  tovemo::OptionsSheet options(m_host);
  options.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(clearedBeforeApply);
  EXPECT_TRUE(m_settings.RecentUserNames().empty());
  // Only OK or Apply writes the file.
  EXPECT_TRUE(StoredKeyExists(L"network", L"username"));
  EXPECT_EQ(Stored(L"network", L"saved_username_count"), 2);
}

TEST_F(OptionsSheetTest, AShortcutThatCannotBeRemovedIsStoredAsItIsAndTheSheetStays) {
  ASSERT_TRUE(tovemo::CreateAutoStartShortcut());
  // Held open without delete sharing: it cannot be deleted now.
  HANDLE held = INVALID_HANDLE_VALUE;
  // The shell may still be closing the file it wrote: try for a moment.
  for (int attempt = 0; attempt < 50 && held == INVALID_HANDLE_VALUE; ++attempt) {
    held = CreateFileW(tovemo::AutoStartShortcutPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    // At most 50 tries 50 ms apart, about 2.5 seconds, before the assertion below gives up.
    if (held == INVALID_HANDLE_VALUE) Sleep(50);
  }
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::wstring message;
  bool stayed = false, boxAfter = false;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then(OnPage(sheet, page, 0))
      .Do([&] {
        Click(page, IDC_AUTO_START);  // off
        Click(sheet, IDOK);           // answered by the next step
        // The OK click returns only once its message box is gone, so the next step plays nested
        // inside this one and these reads see the sheet after the failure.
        stayed = IsWindowVisible(sheet) != FALSE;
        boxAfter = Checked(page, IDC_AUTO_START);
        Click(sheet, IDCANCEL);
      })
      .Then([&] {
        HWND box = TopWindow();
        if (!IsMessageBox(box)) return false;
        message = MessageBoxText(box);
        // Posted, so the box handles it in its own message loop after this step has returned.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      });
  tovemo::OptionsSheet options(m_host);
  options.Run(nullptr);
  // Held until the sheet is closed, so the removal cannot succeed late; released here so that
  // TearDown can delete the shortcut.
  CloseHandle(held);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(message, Resource(IDS_AUTO_START_FAILED));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(boxAfter);
  // The setting follows what is on disk: the shortcut survived, so it ends true although the box
  // was clicked off and the sheet was cancelled.
  EXPECT_TRUE(m_settings.m_auto_start);
  EXPECT_TRUE(tovemo::AutoStartShortcutExists());
}

TEST_F(OptionsSheetTest, PortTextsAreTakenOrRefusedWithTheOldPortKept) {
  // Blanks around a number are ignored and an empty text means port 0. 65535 is the largest port;
  // 65536 would wrap to 0 in 16 bits, and 4294967297, which is 2^32 + 1, would wrap to 1 in 32
  // bits, so both must be refused by their real size.
  struct Case {
    const wchar_t* text;
    bool taken;
    uint16_t port;
  } cases[] = {
      {L"8080", true, 8080},         {L" 81 ", true, 81},        {L"", true, 0},
      {L"65535", true, 65535},       {L"65536", false, 1234},    {L"70000", false, 1234},
      {L"4294967297", false, 1234},  {L"12a", false, 1234},      {L"-1", false, 1234},
  };
  for (const Case& c : cases) {
    // The settings object is shared by the cases, so both values are put back; otherwise an
    // accepted port would carry over into the next case.
    m_settings.m_localport = 1234;
    m_settings.m_random_port = true;
    bool stayed = false;
    int focused = 0;
    HWND sheet = nullptr, page = nullptr;
    ModalDriver script(ModalDriver::kStepsNest);
    script.Then(OnPage(sheet, page, 1))
        .Do([&] {
          Click(page, IDC_RANDOM_PORT);  // off: a fixed port
          Type(page, IDC_LOCAL_PORT, c.text);
          Click(sheet, IDOK);
          focused = GetDlgCtrlID(GetFocus());
        })
        .Do([&] {
          // Only a refused port leaves the sheet open for this step.
          stayed = true;
          Click(sheet, IDCANCEL);
        });
    tovemo::OptionsSheet options(m_host);
    INT_PTR result = options.Run(nullptr);
    EXPECT_EQ(stayed, !c.taken) << c.text;
    EXPECT_EQ(result > 0, c.taken) << c.text;
    EXPECT_EQ(m_settings.m_localport, c.port) << c.text;
    // A refusal keeps the whole page from being stored, not just the port: after 65536 the flag is
    // still true although its box was unticked.
    EXPECT_EQ(m_settings.m_random_port, !c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(Stored(L"network", L"localport"), c.port) << c.text;
      // None of the accepted cases uses port 1, so a getter that wrote nothing would fail the
      // comparison.
      USHORT port = 1;
      EXPECT_EQ(m_node->get_LocalPort(&port), S_OK);
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      EXPECT_EQ(focused, IDC_LOCAL_PORT) << c.text;
    }
  }
}

TEST_F(OptionsSheetTest, AHotKeyTakenElsewhereKeepsTheOldOneRegisteredAndStored) {
  // The hot-key control's format has the virtual key in the low byte and the HOTKEYF flags in the
  // high byte: F7 (0x76) with Ctrl (2) and Alt (4) is 0x0676. RegisterHotKey takes MOD flags
  // instead, where Alt is 1 and Shift is 4, so the two sets cannot be exchanged.
  const uint32_t old = MAKEWORD(VK_F7, HOTKEYF_CONTROL | HOTKEYF_ALT);
  const uint32_t taken = MAKEWORD(VK_F8, HOTKEYF_CONTROL | HOTKEYF_ALT);
  const uint32_t free = MAKEWORD(VK_F9, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  m_settings.m_activate_app = old;
  ASSERT_TRUE(tovemo::RegisterActivationHotKey(m_application.Get(), old));
  HotKeyWindow other;
  // Takes Ctrl+Alt+F8 before the sheet opens, so that the sheet's own attempt to register it must
  // fail.
  ASSERT_TRUE(RegisterHotKey(other.Get(), 7, MOD_CONTROL | MOD_ALT, VK_F8));
  std::wstring message;
  bool stayed = false;
  uint32_t storedWhileOpen = 0;
  bool oldStillTaken = false;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then(OnPage(sheet, page, 2))
      .Do([&] {
        Screenshot(sheet, L"options_hotkey");
        SendDlgItemMessageW(page, IDC_HOTKEY, HKM_SETHOTKEY, taken, 0);
        Click(sheet, IDOK);  // the message box is answered by the next step
        stayed = IsWindowVisible(sheet) != FALSE;
        // Read between the refused OK and the accepted one, while the old key must still be both
        // stored and registered.
        storedWhileOpen = m_settings.m_activate_app;
        // The old key is still the program's: nobody else can have it.
        oldStillTaken = !RegisterHotKey(other.Get(), 8, MOD_CONTROL | MOD_ALT, VK_F7);
        SendDlgItemMessageW(page, IDC_HOTKEY, HKM_SETHOTKEY, free, 0);
        Click(sheet, IDOK);
      })
      .Then([&] {
        HWND box = TopWindow();
        if (!IsMessageBox(box)) return false;
        message = MessageBoxText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      });
  tovemo::OptionsSheet options(m_host);
  options.Run(nullptr);
  UnregisterHotKey(other.Get(), 7);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(message, Resource(IDS_HOTKEY_FAILED));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(storedWhileOpen, old);
  EXPECT_TRUE(oldStillTaken);
  EXPECT_EQ(m_settings.m_activate_app, free);
  EXPECT_EQ(Stored(L"hotkey", L"activate_app"), static_cast<int>(free));
  // The new key is the program's and the old one is free again.
  EXPECT_TRUE(RegisterHotKey(other.Get(), 9, MOD_CONTROL | MOD_ALT, VK_F7));
  UnregisterHotKey(other.Get(), 9);
  // Refused because the program's window now holds Ctrl+Shift+F9; TearDown releases it.
  EXPECT_FALSE(RegisterHotKey(other.Get(), 10, MOD_CONTROL | MOD_SHIFT, VK_F9));
}

TEST_F(OptionsSheetTest, AnExtendedKeyIsRegisteredAsTheStartUpRegistersIt) {
  // The hot-key control marks the arrow keys as extended; that flag adds no
  // Windows key, here as after a restart. Hot keys belong to the whole
  // desktop, which the main frame's tests share at the same time: they take
  // Ctrl+Right, so this test takes Ctrl+Left.
  const uint32_t chosen = MAKEWORD(VK_LEFT, HOTKEYF_CONTROL | HOTKEYF_EXT);
  tovemo::HotKeyCombination startUp;
  // HOTKEYF_EXT and MOD_WIN are both 8, so passing the flags through unfiltered would register
  // Ctrl+Win+Left. The combination decoded here is the one the sheet's registration is measured
  // against.
  ASSERT_TRUE(tovemo::HotKeyFromSetting(chosen, startUp));
  HotKeyWindow other;
  bool controlLeftTaken = false, withWindowsKeyFree = false;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then(OnPage(sheet, page, 2)).Do([&] {
    SendDlgItemMessageW(page, IDC_HOTKEY, HKM_SETHOTKEY, chosen, 0);
    Click(sheet, kApplyButton);
    // Two probes from a foreign window: the plain combination must be refused because the program
    // has it, and the one with the Windows key must still be free. The second is released at once,
    // since it is expected to succeed.
    controlLeftTaken = !RegisterHotKey(other.Get(), 7, startUp.modifiers, startUp.virtualKey);
    withWindowsKeyFree = RegisterHotKey(other.Get(), 8, startUp.modifiers | MOD_WIN, startUp.virtualKey) != FALSE;
    UnregisterHotKey(other.Get(), 8);
    Click(sheet, IDOK);
  });
  tovemo::OptionsSheet options(m_host);
  options.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  // The setting keeps the extended flag as the control gave it; only the registration leaves it
  // out.
  EXPECT_EQ(m_settings.m_activate_app, chosen);
  EXPECT_EQ(startUp.modifiers, static_cast<UINT>(MOD_CONTROL));
  EXPECT_TRUE(controlLeftTaken);
  EXPECT_TRUE(withWindowsKeyFree);
}

}  // namespace
