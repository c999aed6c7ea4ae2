// The first two pages of the category wizard: the name and description,
// and who may see the category. Both fill the wizard's category
// description; leaving a page stores what it shows.
#pragma once

#include <string>

#include "kel/base.h"
#include "kel/interface_ptr.h"
#include "program_host.h"
#include "winkit/property_sheet.h"

namespace repos {
struct ICategoryInfo;
}

namespace tovemo {

// Collects the name and description. SetDescription must come before the sheet runs, because
// entering and leaving the page both go through m_info.
class CategoryNamePage : public winkit::PropertyPage {
 public:
  // In characters, applied both to the edit field and when the text is read back.
  static constexpr size_t kNameLimit = 128;
  static constexpr size_t kBriefLimit = 2048;

  CategoryNamePage();
  void SetDescription(repos::ICategoryInfo* info) { m_info = kelcore::InterfacePtr<repos::ICategoryInfo>(info); }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnSetActive() override;
  LRESULT OnKillActive() override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnNameChanged(WORD code, WORD id, HWND control, bool& handled);
  void UpdateButtons();

  kelcore::InterfacePtr<repos::ICategoryInfo> m_info;
  std::wstring m_name;
  std::wstring m_brief;
};

// Collects the access kind with its password and hint. m_password is wiped before it is replaced
// and again on destruction.
class CategoryAccessPage : public winkit::PropertyPage {
 public:
  static constexpr size_t kPasswordLimit = 128;
  static constexpr size_t kHintLimit = 512;

  explicit CategoryAccessPage(ProgramHost& host);
  ~CategoryAccessPage() override;
  void SetDescription(repos::ICategoryInfo* info) { m_info = kelcore::InterfacePtr<repos::ICategoryInfo>(info); }

  // Radio positions 0-3 and the access kinds of the description.
  static uint32 AccessOfChoice(int choice);
  // Undoes AccessOfChoice for the four known kinds, so 1 and the password kind convert both ways;
  // an unknown kind gives 3 and comes back as private.
  static int ChoiceOfAccess(uint32 access);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnSetActive() override;
  LRESULT OnKillActive() override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnColourStatic(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnAccessClicked(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnPasswordChanged(WORD code, WORD id, HWND control, bool& handled);
  void Fill();
  void EnablePasswordControls();
  // Also sets the wizard buttons, so it must run after a change of m_choice or of the password
  // text.
  void UpdateWarning();

  ProgramHost& m_host;
  kelcore::InterfacePtr<repos::ICategoryInfo> m_info;
  // Radio position, 0 for public; 1 is the one that enables the password fields.
  int m_choice = 0;
  std::wstring m_password;
  std::wstring m_hint;
};

}  // namespace tovemo
