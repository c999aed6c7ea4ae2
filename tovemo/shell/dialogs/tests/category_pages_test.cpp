// The category wizard's name and access pages in a Wizard97 sheet, driven
// through the sheet's buttons: what Next allows, the password warning, and
// what the description holds afterwards.
#include <windows.h>
#include <prsht.h>

#include "category_pages.h"
#include "dialog_fixture.h"
#include "repos/repository.h"
#include "skinpak/resource_ids.h"
#include "winkit/dialog_values.h"
#include "winkit/property_sheet.h"

namespace {


// The last page of the test sheet. It notes only that the sheet activated it, which shows that
// Next was let through on the access page.
class LastPage : public winkit::PropertyPage {
 public:
  LastPage() : PropertyPage(IDD_CATEGORY_FINISH_PAGE, IDS_CATEGORY_FINISH_TITLE) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    return ProcessPageNotification(window, message, wParam, lParam, result);
  }
  LRESULT OnSetActive() override {
    reached = true;
    return 0;
  }
  bool reached = false;
};

// Takes the getter as a member pointer, so one helper serves the name, brief, password and hint. A
// failing getter is reported here, yet the text is still returned and the caller's comparison runs
// as well.
template <class Getter>
std::string Text(repos::ICategoryInfo* info, Getter getter) {
  KEL::LocalString text;
  EXPECT_EQ((info->*getter)(text.Ptr()), KEL_OK);
  return enginetest::TextOf(text.Get());
}

class CategoryPagesTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    m_info = enginetest::Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
    // Both pages work on the same description, so the tests can read back from one object what
    // either page wrote.
    m_name.SetDescription(m_info.Get());
    m_access.SetDescription(m_info.Get());
    m_sheet.SetWizard97(IDB_CATEGORY_WIZARD_HEADER);
    m_sheet.AddPage(&m_name);
    m_sheet.AddPage(&m_access);
    m_sheet.AddPage(&m_last);
  }

  static HWND Sheet() {
    HWND top = TopWindow();
    // Gives null while no window with a current page is on top, so a step can return false until
    // the sheet is up.
    return top && CurrentPage(top) ? top : nullptr;
  }

  // The pages are declared before the sheet and so are destroyed after it; the sheet was given
  // their addresses.
  kelcore::InterfacePtr<repos::ICategoryInfo> m_info;
  tovemo::CategoryNamePage m_name;
  tovemo::CategoryAccessPage m_access{m_host};
  LastPage m_last;
  winkit::SheetWindow m_sheet{IDS_NEW_CATEGORY};
};

// Walks through the name, access and last pages, reading the state of Next before and after the
// input that should change it.
TEST_F(CategoryPagesTest, NextNeedsANameAndThePasswordAccessNeedsAPassword) {
  // Each flag starts at the opposite of what is expected below, so a step that never ran fails the
  // test.
  bool nextWithoutName = true, nextWithName = false, warningEmpty = false, nextEmpty = true;
  bool warningTyped = true, nextTyped = false, fieldsEnabledPublic = true;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest);
  script
      .Then([&] {
        sheet = Sheet();
        if (!sheet) return false;
        page = CurrentPage(sheet);
        return true;
      })
      .Do([&] { nextWithoutName = Enabled(sheet, kNextButton); })
      .Do([&] {
        Screenshot(sheet, L"category_wizard_name");
        Type(page, IDC_NAME, L"Holidays");
        Type(page, IDC_DESCRIPTION, L"Summer and winter");
      })
      .Do([&] {
        nextWithName = Enabled(sheet, kNextButton);
        PropSheet_PressButton(sheet, PSBTN_NEXT);
      })
      .Then([&] {
        // The button press is posted, so the page may not have changed yet. Looking for a control
        // of the access page holds the script until it has.
        page = CurrentPage(sheet);
        return GetDlgItem(page, IDC_ACCESS_PASSWORD) != nullptr;
      })
      .Do([&] {
        // Read before the click, so it shows the field as it is under the access kind the page
        // opened with.
        fieldsEnabledPublic = Enabled(page, IDC_PASSWORD);
        Click(page, IDC_ACCESS_PASSWORD);
      })
      .Do([&] {
        warningEmpty = Visible(page, IDC_PASSWORD_WARNING);
        nextEmpty = Enabled(sheet, kNextButton);
        Screenshot(sheet, L"category_wizard_access_warning");
        Type(page, IDC_PASSWORD, L"open sesame");
        Type(page, IDC_HINT, L"the cave");
      })
      .Do([&] {
        warningTyped = Visible(page, IDC_PASSWORD_WARNING);
        nextTyped = Enabled(sheet, kNextButton);
        Screenshot(sheet, L"category_wizard_access");
        PropSheet_PressButton(sheet, PSBTN_NEXT);
      })
      .Then([&] { return m_last.reached; })
      .Do([&] {
        Screenshot(sheet, L"category_wizard_finish");
        // Cancelling ends the modal loop but does not undo the description, which the expectations
        // after DoModal read.
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
      });
  m_sheet.DoModal(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(nextWithoutName);
  EXPECT_TRUE(nextWithName);
  EXPECT_FALSE(fieldsEnabledPublic);
  EXPECT_TRUE(warningEmpty);
  EXPECT_FALSE(nextEmpty);
  EXPECT_FALSE(warningTyped);
  EXPECT_TRUE(nextTyped);
  EXPECT_EQ(Text(m_info.Get(), &repos::ICategoryInfo::GetName), "Holidays");
  EXPECT_EQ(Text(m_info.Get(), &repos::ICategoryInfo::GetBrief), "Summer and winter");
  uint32 access = 0;
  EXPECT_EQ(m_info->GetAuthorizeMethod(&access), KEL_OK);
  EXPECT_EQ(access, repos::kAuthorizePassword);
  EXPECT_EQ(Text(m_info.Get(), &repos::ICategoryInfo::GetPassword), "open sesame");
  EXPECT_EQ(Text(m_info.Get(), &repos::ICategoryInfo::GetPasswordHint), "the cave");
}

// Opens the access page on a description that is already private, then types a password and moves
// to another access kind, to see that the stored kind changes while the password stays.
TEST_F(CategoryPagesTest, AnotherAccessKeepsTheTypedPasswordAndTheOwnerOnlyKindShowsItsRadio) {
  // Set before the sheet opens, so that Next works on the name page without any typing.
  KEL::LocalString name("Work");
  ASSERT_EQ(m_info->SetName(&name.Get()), KEL_OK);
  ASSERT_EQ(m_info->SetAuthorizeMethod(repos::kAuthorizePrivate), KEL_OK);
  // Starts at a value other than the expected 3, so a step that never ran cannot pass.
  int shownChoice = -2;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest);
  script
      .Then([&] {
        sheet = Sheet();
        if (!sheet) return false;
        PropSheet_PressButton(sheet, PSBTN_NEXT);
        return true;
      })
      .Then([&] {
        page = CurrentPage(sheet);
        return GetDlgItem(page, IDC_ACCESS_PASSWORD) != nullptr;
      })
      .Do([&] {
        // The index counts from the public radio; private access is expected at 3. It must be read
        // before the clicks move the selection.
        shownChoice = winkit::GetRadioIndex(page, IDC_ACCESS_PUBLIC);
        Click(page, IDC_ACCESS_PASSWORD);
        // Typed while the password access is chosen, because the field is disabled under public
        // access, as the test above shows.
        Type(page, IDC_PASSWORD, L"kept");
        Click(page, IDC_ACCESS_REQUEST);
      })
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_NEXT); })
      .Then([&] { return m_last.reached; })
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_CANCEL); });
  m_sheet.DoModal(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(shownChoice, 3);
  uint32 access = 0;
  EXPECT_EQ(m_info->GetAuthorizeMethod(&access), KEL_OK);
  EXPECT_EQ(access, repos::kAuthorizeRequest);
  // The access kind and the password are stored independently: request access sits beside a
  // password it does not use to authorise.
  EXPECT_EQ(Text(m_info.Get(), &repos::ICategoryInfo::GetPassword), "kept");
}

}  // namespace
