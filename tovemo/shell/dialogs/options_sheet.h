// The options sheet (caption 134) with its three pages: start-up and
// sign-in behaviour, the local port and the global hot key. The pages work
// on the application's settings; OK and Apply save the settings file.
#pragma once

#include <windows.h>

#include "options_pages.h"
#include "winkit/property_sheet.h"

namespace tovemo {

class OptionsSheet : public winkit::SheetWindow {
 public:
  explicit OptionsSheet(AccountHost& host);

  // Runs the sheet modally over `owner`; PropertySheet's result.
  INT_PTR Run(HWND owner);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnOkOrApply(WORD code, WORD id, HWND control, bool& handled);

  GeneralPage m_general;
  NetworkPage m_network;
  HotkeyPage m_hotkey;
  AccountHost& m_host;
};

}  // namespace tovemo
