/*
 * Three pages of the options sheet, for general, network and hot key settings. Each follows the
 * same path: Fill copies the account settings into members and controls when the dialog starts and
 * on a reset, a change by the user marks the page as modified, and OnApply reads the controls
 * back, checks them and stores them. An apply that cannot be carried out answers
 * PSNRET_INVALID_NOCHANGEPAGE, which keeps the sheet open on that page. Where a running node
 * exists, the general and network pages pass it the new values as well.
 */
#include "options_pages.h"

#include <commctrl.h>
#include <oleauto.h>

#include "auto_start.h"
#include "dialog_messages.h"
#include "hot_key.h"
#include "settings.h"
#include "skinpak/resource_ids.h"
#include "ui.h"
#include "kelhelpers/errors.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"

namespace tovemo {

// --- General ---------------------------------------------------------------

GeneralPage::GeneralPage(AccountHost& host) : PropertyPage(IDD_OPTIONS_GENERAL), m_host(host) {}

bool GeneralPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  static const winkit::MessageEntry<GeneralPage> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &GeneralPage::OnInitDialog),
      winkit::OnCommand(IDC_AUTO_CHECK_UPDATES, BN_CLICKED, &GeneralPage::OnCheckBox),
      winkit::OnCommand(IDC_AUTO_START, BN_CLICKED, &GeneralPage::OnCheckBox),
      winkit::OnCommand(IDC_AUTO_SIGN_IN, BN_CLICKED, &GeneralPage::OnCheckBox),
      winkit::OnCommand(IDC_SAVE_PASSWORD, BN_CLICKED, &GeneralPage::OnCheckBox),
      winkit::OnCommand(IDC_AUTO_RECONNECT, BN_CLICKED, &GeneralPage::OnCheckBox),
      winkit::OnCommand(IDC_SYNCHRONIZE, BN_CLICKED, &GeneralPage::OnCheckBox),
      winkit::OnCommand(IDC_CLEAR_ACCOUNT, BN_CLICKED, &GeneralPage::OnClearAccount),
      winkit::Chain(&GeneralPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// Settings are the source for all boxes but one: automatic start is read from the shortcut itself,
// which can be added or removed outside the program.
void GeneralPage::Fill() {
  Settings& settings = m_host.AccountSettings();
  m_autoCheckUpdates = settings.m_auto_check_updates;
  m_autoSignIn = settings.m_auto_sign_in;
  m_savePassword = settings.m_save_password;
  m_autoReconnect = settings.m_auto_reconnect;
  m_synchronize = settings.m_synchronize;
  m_autoStart = AutoStartShortcutExists();
  // Written back so that OnApply compares the user's choice with what really exists.
  settings.m_auto_start = m_autoStart;
  winkit::SetChecked(m_hwnd, IDC_AUTO_CHECK_UPDATES, m_autoCheckUpdates);
  winkit::SetChecked(m_hwnd, IDC_AUTO_START, m_autoStart);
  winkit::SetChecked(m_hwnd, IDC_AUTO_SIGN_IN, m_autoSignIn);
  winkit::SetChecked(m_hwnd, IDC_SAVE_PASSWORD, m_savePassword);
  winkit::SetChecked(m_hwnd, IDC_AUTO_RECONNECT, m_autoReconnect);
  winkit::SetChecked(m_hwnd, IDC_SYNCHRONIZE, m_synchronize);
}

LRESULT GeneralPage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  Fill();
  return TRUE;
}

// Drops unapplied changes by reading the settings again. The guard is needed because Fill can
// throw; its answer is not used.
void GeneralPage::OnReset() { GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT { Fill(); return 0; }); }

// The rule works in one direction here: ticking automatic sign-in ticks the password box too,
// while unticking it leaves that box as it is.
LRESULT GeneralPage::OnCheckBox(WORD, WORD id, HWND, bool&) {
  // Signing in automatically needs the saved password.
  if (id == IDC_AUTO_SIGN_IN && winkit::IsChecked(m_hwnd, IDC_AUTO_SIGN_IN))
    winkit::SetChecked(m_hwnd, IDC_SAVE_PASSWORD, true);
  SetModified();
  return 0;
}

// Takes effect at once in the settings, without waiting for OnApply, so a later Cancel does not
// bring the names or the password back.
LRESULT GeneralPage::OnClearAccount(WORD, WORD, HWND, bool&) {
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    Settings& settings = m_host.AccountSettings();
    settings.m_username.clear();
    WipeString(settings.m_password);
    settings.ClearRecentUserNames();
    return 0;
  });
}

// Reads every box before touching the settings. A shortcut that could not be changed does not hold
// up the other values: they are stored first, and the refusal comes at the end.
LRESULT GeneralPage::OnApply() {
  return GuardedAnswer(m_hwnd, PSNRET_INVALID_NOCHANGEPAGE, [&]() -> LRESULT {
    Settings& settings = m_host.AccountSettings();
    m_autoCheckUpdates = winkit::IsChecked(m_hwnd, IDC_AUTO_CHECK_UPDATES);
    m_autoStart = winkit::IsChecked(m_hwnd, IDC_AUTO_START);
    m_autoSignIn = winkit::IsChecked(m_hwnd, IDC_AUTO_SIGN_IN);
    m_savePassword = winkit::IsChecked(m_hwnd, IDC_SAVE_PASSWORD);
    m_autoReconnect = winkit::IsChecked(m_hwnd, IDC_AUTO_RECONNECT);
    m_synchronize = winkit::IsChecked(m_hwnd, IDC_SYNCHRONIZE);

    settings.m_auto_check_updates = m_autoCheckUpdates;
    bool shortcutFailed = false;
    // The shortcut is only touched when the choice differs from the state last seen, so applying
    // other options leaves it alone.
    if (m_autoStart != settings.m_auto_start) {
      if (m_autoStart)
        CreateAutoStartShortcut();
      else
        DeleteAutoStartShortcut();
      // What is stored is what the Startup folder holds now, not the wish.
      settings.m_auto_start = AutoStartShortcutExists();
      // If the box is ticked and no shortcut results, m_autoStart is true and the stored value
      // false: the failure is noted and the box goes back to unticked.
      shortcutFailed = settings.m_auto_start != m_autoStart;
      m_autoStart = settings.m_auto_start;
      winkit::SetChecked(m_hwnd, IDC_AUTO_START, m_autoStart);
    }
    settings.m_auto_sign_in = m_autoSignIn;
    settings.m_save_password = m_savePassword;
    // A password that is not to be saved is also overwritten in the settings held in memory.
    if (!m_savePassword) WipeString(settings.m_password);
    settings.m_auto_reconnect = m_autoReconnect;
    settings.m_synchronize = m_synchronize;
    // There may be no node, and then the stored setting is all that changes. VARIANT_TRUE is -1,
    // not 1, so the bool is translated instead of cast.
    if (INodeDispatch* node = m_host.Node()) node->put_AutoReconnect(m_autoReconnect ? VARIANT_TRUE : VARIANT_FALSE);
    // Reported last, when all the other settings are already stored and passed on.
    if (shortcutFailed) {
      ShowMessage(m_hwnd, IDS_AUTO_START_FAILED, kProgramCaptionId, MB_OK | MB_ICONERROR);
      return PSNRET_INVALID_NOCHANGEPAGE;
    }
    return PSNRET_NOERROR;
  });
}

// --- Network ---------------------------------------------------------------

NetworkPage::NetworkPage(AccountHost& host) : PropertyPage(IDD_OPTIONS_NETWORK), m_host(host) {}

bool NetworkPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  static const winkit::MessageEntry<NetworkPage> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &NetworkPage::OnInitDialog),
      winkit::OnCommand(IDC_RANDOM_PORT, BN_CLICKED, &NetworkPage::OnRandomPort),
      winkit::OnCommand(IDC_LOCAL_PORT, EN_CHANGE, &NetworkPage::OnPortChanged),
      winkit::Chain(&NetworkPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// A blank text is valid and means port 0. "65535" is accepted, "65536" is not, and on a refusal
// `port` keeps the value it had.
bool NetworkPage::ParsePort(const std::wstring& text, uint32_t& port) {
  size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) {
    port = 0;
    return true;
  }
  uint32_t value = 0;
  if (!winkit::ParseUnsigned(text, value) || value > 65535) return false;
  port = value;
  return true;
}

// Stricter than ParsePort about blank and zero: both give false here, which lets OnRandomPort put
// a plain 0 in their place.
bool NetworkPage::EditHoldsPort() const {
  uint32_t value = 0;
  return winkit::ParseUnsigned(winkit::WindowText(GetDlgItem(m_hwnd, IDC_LOCAL_PORT)), value) && value > 0;
}

void NetworkPage::Fill() {
  Settings& settings = m_host.AccountSettings();
  m_port = settings.m_localport;
  m_random = settings.m_random_port;
  // Setting the text sends EN_CHANGE before the call returns. The flag makes OnPortChanged ignore
  // it, so filling the page does not mark it as modified.
  m_filling = true;
  winkit::SetChecked(m_hwnd, IDC_RANDOM_PORT, m_random);
  winkit::SetDialogUnsigned(m_hwnd, IDC_LOCAL_PORT, m_port);
  m_filling = false;
  EnableWindow(GetDlgItem(m_hwnd, IDC_LOCAL_PORT), !m_random);
}

LRESULT NetworkPage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  // Limits what the user can type or paste, not the value: the range is checked by ParsePort on
  // apply.
  SendDlgItemMessageW(m_hwnd, IDC_LOCAL_PORT, EM_SETLIMITTEXT, 10, 0);
  Fill();
  return TRUE;
}

void NetworkPage::OnReset() { GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT { Fill(); return 0; }); }

LRESULT NetworkPage::OnRandomPort(WORD, WORD, HWND, bool&) {
  bool random = winkit::IsChecked(m_hwnd, IDC_RANDOM_PORT);
  EnableWindow(GetDlgItem(m_hwnd, IDC_LOCAL_PORT), !random);
  // The edit is disabled now, so the user could no longer correct it, yet OnApply still parses its
  // text. Anything that is not a positive number is replaced by 0, which passes.
  if (random && !EditHoldsPort()) {
    m_filling = true;
    winkit::SetDialogUnsigned(m_hwnd, IDC_LOCAL_PORT, 0);
    m_filling = false;
  }
  if (!random) SetFocus(GetDlgItem(m_hwnd, IDC_LOCAL_PORT));
  SetModified();
  return 0;
}

LRESULT NetworkPage::OnPortChanged(WORD, WORD, HWND, bool&) {
  if (!m_filling) SetModified();
  return 0;
}

// The port is checked before anything is stored, also when a random port is chosen, so a refusal
// changes neither the settings nor the node.
LRESULT NetworkPage::OnApply() {
  return GuardedAnswer(m_hwnd, PSNRET_INVALID_NOCHANGEPAGE, [&]() -> LRESULT {
    bool random = winkit::IsChecked(m_hwnd, IDC_RANDOM_PORT);
    uint32_t port = 0;
    if (!ParsePort(winkit::WindowText(GetDlgItem(m_hwnd, IDC_LOCAL_PORT)), port)) {
      // Refused: the settings keep the old port and the sheet stays open.
      MessageBeep(static_cast<UINT>(-1));
      HWND edit = GetDlgItem(m_hwnd, IDC_LOCAL_PORT);
      // With a random port the edit is disabled and cannot take the focus. Otherwise the whole
      // text is selected, ready to be typed over.
      if (!random) {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
      }
      return PSNRET_INVALID_NOCHANGEPAGE;
    }
    // An accepted blank is shown as the 0 it stands for. The flag keeps this from marking the page
    // as modified again.
    if (port == 0) {
      m_filling = true;
      winkit::SetDialogUnsigned(m_hwnd, IDC_LOCAL_PORT, 0);
      m_filling = false;
    }
    Settings& settings = m_host.AccountSettings();
    m_port = port;
    m_random = random;
    // The cast loses nothing, since ParsePort lets no value above 65535 through.
    settings.m_localport = static_cast<uint16_t>(m_port);
    settings.m_random_port = m_random;
    // The node gets 0 for a random port while the settings keep the number: with 6000 entered and
    // random ticked, 6000 is stored and 0 is passed on.
    if (INodeDispatch* node = m_host.Node()) node->put_LocalPort(static_cast<USHORT>(m_random ? 0 : m_port));
    return PSNRET_NOERROR;
  });
}

// --- Hot key ---------------------------------------------------------------

bool RegisterActivationHotKey(HWND window, uint32_t value) {
  // Zero means no hot key: nothing is registered and that counts as success, so callers need no
  // special case for it.
  if (!value) return true;
  HotKeyCombination combination;
  if (!HotKeyFromSetting(value, combination)) return false;
  // Fails when the combination is already taken, for example by another program. The key is bound
  // to `window`, so it must be unregistered with the same window and id.
  return RegisterHotKey(window, kActivationHotKeyId, combination.modifiers, combination.virtualKey) != FALSE;
}

HotkeyPage::HotkeyPage(AccountHost& host) : PropertyPage(IDD_OPTIONS_HOTKEY), m_host(host) {}

bool HotkeyPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  static const winkit::MessageEntry<HotkeyPage> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &HotkeyPage::OnInitDialog),
      winkit::OnCommand(IDC_HOTKEY, EN_CHANGE, &HotkeyPage::OnHotkeyChanged),
      winkit::Chain(&HotkeyPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

void HotkeyPage::Fill() {
  m_hotkey = m_host.AccountSettings().m_activate_app;
  // The control takes the virtual key in the low byte and its modifier flags in the high byte:
  // 0x0241 is Ctrl+A. Only these 16 bits of the setting are used.
  SendDlgItemMessageW(m_hwnd, IDC_HOTKEY, HKM_SETHOTKEY, LOWORD(m_hotkey), 0);
}

LRESULT HotkeyPage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  Fill();
  return TRUE;
}

void HotkeyPage::OnReset() { GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT { Fill(); return 0; }); }

LRESULT HotkeyPage::OnHotkeyChanged(WORD, WORD, HWND, bool&) {
  SetModified();
  return 0;
}

// Swaps the registered key first and stores the new value only once that has worked, so settings
// and registration stay in step. An emptied control gives 0, which removes the old key and stores
// that there is none.
LRESULT HotkeyPage::OnApply() {
  return GuardedAnswer(m_hwnd, PSNRET_INVALID_NOCHANGEPAGE, [&]() -> LRESULT {
    Settings& settings = m_host.AccountSettings();
    uint32_t chosen = LOWORD(SendDlgItemMessageW(m_hwnd, IDC_HOTKEY, HKM_GETHOTKEY, 0, 0));
    uint32_t old = settings.m_activate_app;
    // An unchanged key is left alone: it is neither released nor registered again.
    if (chosen == old) return PSNRET_NOERROR;
    HWND window = m_host.ApplicationWindow();
    // The old key goes first: the new one may differ only in its modifiers.
    if (old) UnregisterHotKey(window, kActivationHotKeyId);
    if (!RegisterActivationHotKey(window, chosen)) {
      // The old key stays registered and stored; the sheet stays open.
      RegisterActivationHotKey(window, old);
      ShowMessage(m_hwnd, IDS_HOTKEY_FAILED, kProgramCaptionId, MB_OK | MB_ICONERROR);
      return PSNRET_INVALID_NOCHANGEPAGE;
    }
    m_hotkey = chosen;
    settings.m_activate_app = chosen;
    return PSNRET_NOERROR;
  });
}

}  // namespace tovemo
