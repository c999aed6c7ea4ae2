/*
 * Runs two wizard pages that edit one category description. On activation each page reads its
 * values from the description into members and controls; on leaving it reads the controls back
 * and, if that succeeds, writes them to the description. The access page also keeps radio choice,
 * password fields, warning and wizard buttons in step, with m_choice as the state its helpers
 * read. ReadText and WriteText carry the strings and throw when a call fails.
 */
#include "category_pages.h"

#include "dialog_messages.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "palette_colours.h"
#include "ui_palette.h"
#include "repos/repository.h"
#include "skinpak/resource_ids.h"
#include "string_helpers.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"

namespace tovemo {

namespace {

// Getter and Setter are member pointers of the description (stdcall on i686).
template <class Getter>
std::wstring ReadText(Getter getter, repos::ICategoryInfo* info) {
  KEL::LocalString text;
  KEL::CheckResult((KEL::CheckedDeref(info)->*getter)(text.Ptr()));
  return KelStringToNewCString(text.Get());
}

// Stores value through setter by way of a temporary KEL string; a failing setter is thrown.
template <class Setter>
void WriteText(Setter setter, repos::ICategoryInfo* info, const std::wstring& value) {
  KEL::LocalString text;
  CStringToKelString(text.Get(), value);
  KEL::CheckResult((KEL::CheckedDeref(info)->*setter)(&text.Get()));
}

}  // namespace

// --- Name ------------------------------------------------------------------

CategoryNamePage::CategoryNamePage() : PropertyPage(IDD_CATEGORY_NAME_PAGE, IDS_CATEGORY_NAME_TITLE) {}

bool CategoryNamePage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT& result) {
  static const winkit::MessageEntry<CategoryNamePage> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &CategoryNamePage::OnInitDialog),
      winkit::OnCommand(IDC_NAME, EN_CHANGE, &CategoryNamePage::OnNameChanged),
      winkit::Chain(&CategoryNamePage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT CategoryNamePage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  // These limits bound what the user types, not text set by the program; OnKillActive passes the
  // same limits when it reads the fields.
  SendDlgItemMessageW(m_hwnd, IDC_NAME, EM_SETLIMITTEXT, kNameLimit, 0);
  SendDlgItemMessageW(m_hwnd, IDC_DESCRIPTION, EM_SETLIMITTEXT, kBriefLimit, 0);
  winkit::SetDialogText(m_hwnd, IDC_NAME, m_name);
  winkit::SetDialogText(m_hwnd, IDC_DESCRIPTION, m_brief);
  return TRUE;
}

// Next needs at least one character in the name, and a single space counts. The description plays
// no part, and Back is not offered here.
void CategoryNamePage::UpdateButtons() {
  SetWizardButtons(GetWindowTextLengthW(GetDlgItem(m_hwnd, IDC_NAME)) > 0 ? PSWIZB_NEXT : 0);
}

LRESULT CategoryNamePage::OnNameChanged(WORD, WORD, HWND, bool&) {
  UpdateButtons();
  return 0;
}

LRESULT CategoryNamePage::OnSetActive() {
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    m_name = ReadText(&repos::ICategoryInfo::GetName, m_info.Get());
    m_brief = ReadText(&repos::ICategoryInfo::GetBrief, m_info.Get());
    winkit::SetDialogText(m_hwnd, IDC_NAME, m_name);
    winkit::SetDialogText(m_hwnd, IDC_DESCRIPTION, m_brief);
    // Comes after the name is set, since UpdateButtons measures the control and not m_name.
    UpdateButtons();
    return 0;
  });
}

LRESULT CategoryNamePage::OnKillActive() {
  return GuardedAnswer(m_hwnd, TRUE, [&]() -> LRESULT {
    // Both fields are read into locals first, so a refused description leaves the old name in
    // place too. TRUE keeps the page active, FALSE lets the sheet move on.
    std::wstring name, brief;
    if (!winkit::GetDialogText(m_hwnd, IDC_NAME, name, kNameLimit)) return TRUE;
    if (!winkit::GetDialogText(m_hwnd, IDC_DESCRIPTION, brief, kBriefLimit)) return TRUE;
    m_name = name;
    m_brief = brief;
    WriteText(&repos::ICategoryInfo::SetName, m_info.Get(), m_name);
    WriteText(&repos::ICategoryInfo::SetBrief, m_info.Get(), m_brief);
    return FALSE;
  });
}

// --- Access ----------------------------------------------------------------

CategoryAccessPage::CategoryAccessPage(ProgramHost& host)
    : PropertyPage(IDD_CATEGORY_ACCESS_PAGE, IDS_CATEGORY_ACCESS_TITLE), m_host(host) {}

CategoryAccessPage::~CategoryAccessPage() { WipeString(m_password); }

// Any choice other than 0 to 2 becomes owner-only, so an unexpected index does not open the
// category to others.
uint32 CategoryAccessPage::AccessOfChoice(int choice) {
  switch (choice) {
    case 0:
      return repos::kAuthorizePublic;
    case 1:
      return repos::kAuthorizePassword;
    case 2:
      return repos::kAuthorizeRequest;
    default:
      return repos::kAuthorizePrivate;
  }
}

// An unknown access kind is shown as choice 3 and, unless the user picks another, leaving the page
// then stores it as private.
int CategoryAccessPage::ChoiceOfAccess(uint32 access) {
  switch (access) {
    case repos::kAuthorizePublic:
      return 0;
    case repos::kAuthorizePassword:
      return 1;
    case repos::kAuthorizeRequest:
      return 2;
    default:
      return 3;
  }
}

bool CategoryAccessPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                              LRESULT& result) {
  static const winkit::MessageEntry<CategoryAccessPage> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &CategoryAccessPage::OnInitDialog),
      winkit::OnMessage(WM_CTLCOLORSTATIC, &CategoryAccessPage::OnColourStatic),
      winkit::OnCommandRange(IDC_ACCESS_PUBLIC, IDC_ACCESS_PRIVATE, BN_CLICKED, &CategoryAccessPage::OnAccessClicked),
      winkit::OnCommand(IDC_PASSWORD, EN_CHANGE, &CategoryAccessPage::OnPasswordChanged),
      winkit::Chain(&CategoryAccessPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// Setting the password text raises EN_CHANGE, which runs UpdateWarning at once, so m_choice must
// be current before this is called.
void CategoryAccessPage::Fill() {
  winkit::SetRadioIndex(m_hwnd, IDC_ACCESS_PUBLIC, m_choice);
  if (winkit::SetDialogText(m_hwnd, IDC_PASSWORD, m_password)) winkit::SetDialogText(m_hwnd, IDC_HINT, m_hint);
}

LRESULT CategoryAccessPage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  SendDlgItemMessageW(m_hwnd, IDC_PASSWORD, EM_SETLIMITTEXT, kPasswordLimit, 0);
  SendDlgItemMessageW(m_hwnd, IDC_HINT, EM_SETLIMITTEXT, kHintLimit, 0);
  Fill();
  return TRUE;
}

LRESULT CategoryAccessPage::OnColourStatic(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Only the warning text is coloured; clearing handled leaves the other static controls to the
  // default treatment.
  if (reinterpret_cast<HWND>(lParam) != GetDlgItem(m_hwnd, IDC_PASSWORD_WARNING)) {
    handled = false;
    return 0;
  }
  return ColourStatic(reinterpret_cast<HDC>(wParam), m_host.Palette().Colour(kErrorTextColour),
                      static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
}

void CategoryAccessPage::EnablePasswordControls() {
  bool on = m_choice == 1;
  for (int id : {IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_HINT_LABEL, IDC_HINT}) EnableWindow(GetDlgItem(m_hwnd, id), on);
}

// Password access with an empty password blocks Next and shows the warning. With choice 1 and no
// text only Back is enabled; one typed character brings Next back. With choice 0 the field's
// length does not matter.
void CategoryAccessPage::UpdateWarning() {
  bool missing = m_choice == 1 && GetWindowTextLengthW(GetDlgItem(m_hwnd, IDC_PASSWORD)) == 0;
  SetWizardButtons(missing ? PSWIZB_BACK : (PSWIZB_BACK | PSWIZB_NEXT));
  ShowWindow(GetDlgItem(m_hwnd, IDC_PASSWORD_WARNING), missing ? SW_SHOWNA : SW_HIDE);
}

LRESULT CategoryAccessPage::OnSetActive() {
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    repos::ICategoryInfo* info = KEL::CheckedDeref(m_info.Get());
    uint32 access = 0;
    KEL::CheckResult(info->GetAuthorizeMethod(&access));
    m_choice = ChoiceOfAccess(access);
    // Wiped before the assignment, which could otherwise release the old buffer with the
    // characters still in it.
    WipeString(m_password);
    m_password = ReadText(&repos::ICategoryInfo::GetPassword, info);
    m_hint = ReadText(&repos::ICategoryInfo::GetPasswordHint, info);
    EnablePasswordControls();
    Fill();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    UpdateWarning();
    return 0;
  });
}

LRESULT CategoryAccessPage::OnAccessClicked(WORD, WORD id, HWND, bool&) {
  m_choice = winkit::GetRadioIndex(m_hwnd, IDC_ACCESS_PUBLIC);
  EnablePasswordControls();
  // The field must be enabled before this, as a disabled window cannot take the keyboard focus.
  if (id == IDC_ACCESS_PASSWORD) SetFocus(GetDlgItem(m_hwnd, IDC_PASSWORD));
  UpdateWarning();
  return 0;
}

LRESULT CategoryAccessPage::OnPasswordChanged(WORD, WORD, HWND, bool&) {
  UpdateWarning();
  return 0;
}

LRESULT CategoryAccessPage::OnKillActive() {
  return GuardedAnswer(m_hwnd, TRUE, [&]() -> LRESULT {
    m_choice = winkit::GetRadioIndex(m_hwnd, IDC_ACCESS_PUBLIC);
    std::wstring password, hint;
    if (!winkit::GetDialogText(m_hwnd, IDC_PASSWORD, password, kPasswordLimit)) return TRUE;
    if (!winkit::GetDialogText(m_hwnd, IDC_HINT, hint, kHintLimit)) {
      WipeString(password);
      return TRUE;
    }
    // With the old password wiped first, the swap leaves only the wiped value in the local and
    // makes no further copy of the new one.
    WipeString(m_password);
    m_password.swap(password);
    m_hint = hint;
    repos::ICategoryInfo* info = KEL::CheckedDeref(m_info.Get());
    KEL::CheckResult(info->SetAuthorizeMethod(AccessOfChoice(m_choice)));
    // Password and hint are stored whatever the choice, so text typed before switching to another
    // kind is back when the page is entered again.
    WriteText(&repos::ICategoryInfo::SetPassword, info, m_password);
    WriteText(&repos::ICategoryInfo::SetPasswordHint, info, m_hint);
    return FALSE;
  });
}

}  // namespace tovemo
