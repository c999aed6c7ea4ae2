/*
 * Puts the three pages into one modal sheet over a single host and catches OK and Apply, so that
 * the settings reach their file once the pages have applied. Both buttons share one handler.
 */
#include "options_sheet.h"

#include "settings.h"
#include "skinpak/resource_ids.h"
#include "winkit/message_map.h"

namespace tovemo {

namespace {
constexpr WORD kApplyNowId = 0x3021;
}

OptionsSheet::OptionsSheet(AccountHost& host)
    : SheetWindow(IDS_OPTIONS), m_general(host), m_network(host), m_hotkey(host), m_host(host) {
  AddPage(&m_general);
  AddPage(&m_network);
  AddPage(&m_hotkey);
}

INT_PTR OptionsSheet::Run(HWND owner) { return DoModal(owner); }

bool OptionsSheet::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  static const winkit::MessageEntry<OptionsSheet> map[] = {
      winkit::OnCommand(IDOK, &OptionsSheet::OnOkOrApply),
      winkit::OnCommand(kApplyNowId, &OptionsSheet::OnOkOrApply),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT OptionsSheet::OnOkOrApply(WORD code, WORD id, HWND control, bool&) {
  // The sheet's own processing applies the pages (and may close the sheet).
  LRESULT result = CallOwnProcedure(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
  // Must follow the forwarded command: the pages apply their values during it, so an earlier save
  // would write the old ones.
  m_host.AccountSettings().Save();
  return result;
}

}  // namespace tovemo
