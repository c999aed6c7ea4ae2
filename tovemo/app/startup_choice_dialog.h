// The start-up choice: shown by the start-up job when the data service
// reports a state that needs the user's decision. The first option quits
// the start-up for now; the others are the actions the service offers, with
// its one option where the service allows it for the chosen action.
#pragma once

#include <windows.h>

#include "winkit/dialog.h"

namespace db {
struct IDataService;
}

namespace tovemo {

class StartupChoiceDialog : public winkit::Dialog {
 public:
  // Holds a reference to `service` (not null) until destroyed.
  explicit StartupChoiceDialog(db::IDataService* service);
  ~StartupChoiceDialog() override;

  // Runs the dialog modally over `owner`: 1 when an action was chosen and
  // handed to the service, 2 when the user quits the start-up (Cancel, or OK
  // on the first option). A failure of the service's SetAction or SetOption
  // on OK, or a template that cannot be loaded, is thrown as KEL::ComError.
  int Run(HWND owner);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  static constexpr int kChoiceMade = 1;
  static constexpr int kChoiceQuit = 2;

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnRadio(WORD, WORD, HWND, bool&);
  LRESULT OnOk(WORD, WORD, HWND, bool&);
  LRESULT OnCancel(WORD, WORD, HWND, bool&);

  // The selected position of the radio group (0 = the first option), read
  // from the controls.
  int Position() const;
  // OK: hands the choice to the service and ends the dialog.
  void Choose();
  void UpdateOption();

  db::IDataService* m_service;
  int m_position = 0;
  long m_failure = 0;  // the code of a failure on OK, thrown after the dialog ends
};

}  // namespace tovemo
