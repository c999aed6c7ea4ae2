// The pages of the options sheet. Each keeps copies of its values between
// the controls and the settings; an apply that cannot be done keeps the
// sheet open with the old values and says why.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "account_host.h"
#include "winkit/property_sheet.h"

namespace tovemo {

// Start with Windows, updates, sign-in, saved password, reconnect and
// synchronise; a button that forgets the saved account at once.
class GeneralPage : public winkit::PropertyPage {
 public:
  explicit GeneralPage(AccountHost& host);
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnApply() override;
  void OnReset() override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnCheckBox(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnClearAccount(WORD code, WORD id, HWND control, bool& handled);
  void Fill();

  AccountHost& m_host;
  bool m_autoCheckUpdates = false;
  bool m_autoStart = false;
  bool m_autoSignIn = false;
  bool m_savePassword = false;
  bool m_autoReconnect = false;
  bool m_synchronize = false;
};

// The local port: a free one at every start, or a fixed one (1-65535).
class NetworkPage : public winkit::PropertyPage {
 public:
  explicit NetworkPage(AccountHost& host);
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnApply() override;
  void OnReset() override;

  // The port text as the page takes it: empty is 0; otherwise digits only
  // (blanks around them allowed) and below 65536. False for anything else.
  static bool ParsePort(const std::wstring& text, uint32_t& port);

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnRandomPort(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnPortChanged(WORD code, WORD id, HWND control, bool& handled);
  void Fill();
  bool EditHoldsPort() const;  // a number above 0

  AccountHost& m_host;
  uint32_t m_port = 0;
  bool m_random = true;
  bool m_filling = false;
};

// The global hot key that brings the program to the front.
class HotkeyPage : public winkit::PropertyPage {
 public:
  explicit HotkeyPage(AccountHost& host);
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnApply() override;
  void OnReset() override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnHotkeyChanged(WORD code, WORD id, HWND control, bool& handled);
  void Fill();

  AccountHost& m_host;
  uint32_t m_hotkey = 0;
};

// The activation hot key (id 1) of `window`: `value` is a hot-key control's
// word (low byte virtual key, second byte HOTKEYF_* flags), translated as
// the frame's start-up does (HotKeyFromSetting); 0 registers nothing and
// answers true.
constexpr int kActivationHotKeyId = 1;
bool RegisterActivationHotKey(HWND window, uint32_t value);

}  // namespace tovemo
