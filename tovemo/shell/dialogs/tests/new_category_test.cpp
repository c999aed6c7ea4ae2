// The album page's new-category button: the category wizard runs over the
// album wizard, and the category it creates comes back through the
// repository's change report, appended to the list and selected.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include "album_wizard.h"
#include "dialog_fixture.h"
#include "skinpak/resource_ids.h"

namespace {


// The album wizard's first page, once it is up with its new-category button.
bool AlbumPageShown(HWND* album, HWND* page) {
  *album = Wizard();
  if (!*album) return false;
  *page = CurrentPage(*album);
  return GetDlgItem(*page, IDC_NEW_CATEGORY) != nullptr;
}

using NewCategoryTest = DialogTest;

TEST_F(NewCategoryTest, ACategoryMadeFromTheAlbumPageIsAppendedAndSelected) {
  MakeCategory("Older");
  HWND album = nullptr, albumPage = nullptr, category = nullptr, page = nullptr;
  int countBefore = -1, countAfter = -1, selected = -1;
  std::wstring selectedText;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script
      .Then([&] { return AlbumPageShown(&album, &albumPage); })
      .Do([&] {
        countBefore = static_cast<int>(SendDlgItemMessageW(albumPage, IDC_CATEGORY_LIST, CB_GETCOUNT, 0, 0));
        Click(albumPage, IDC_NEW_CATEGORY);  // the category wizard: the next steps
      })
      .Then([&] {
        category = Wizard();
        if (!category || category == album) return false;
        page = CurrentPage(category);
        return GetDlgItem(page, IDC_DESCRIPTION) != nullptr;
      })
      .Do([&] { Type(page, IDC_NAME, L"Newest"); })
      .Then([&] { return Enabled(category, kNextButton); })
      .Do([&] { PropSheet_PressButton(category, PSBTN_NEXT); })
      .Then([&] {
        page = CurrentPage(category);
        return GetDlgItem(page, IDC_ACCESS_PUBLIC) != nullptr;
      })
      .Do([&] { PropSheet_PressButton(category, PSBTN_NEXT); })
      .Then([&] {
        page = CurrentPage(category);
        return GetDlgItem(page, IDC_PROGRESS_BAR) != nullptr && Enabled(category, kFinishButton);
      })
      .Do([&] { PropSheet_PressButton(category, PSBTN_FINISH); })
      .Then([&] {
        // Back on the album wizard once the change has been reported.
        if (Wizard() != album) return false;
        countAfter = static_cast<int>(SendDlgItemMessageW(albumPage, IDC_CATEGORY_LIST, CB_GETCOUNT, 0, 0));
        return countAfter == countBefore + 1;
      })
      .Do([&] {
        selected = static_cast<int>(SendDlgItemMessageW(albumPage, IDC_CATEGORY_LIST, CB_GETCURSEL, 0, 0));
        wchar_t text[128] = {};
        COMBOBOXEXITEMW item = {};
        item.mask = CBEIF_TEXT;
        item.iItem = selected;
        item.pszText = text;
        item.cchTextMax = 128;
        SendDlgItemMessageW(albumPage, IDC_CATEGORY_LIST, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        selectedText = text;
        PropSheet_PressButton(album, PSBTN_CANCEL);
      });
  tovemo::AlbumWizard wizard(m_host);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(countBefore, 2);
  EXPECT_EQ(countAfter, 3);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(selectedText, L"Newest");
}

TEST_F(NewCategoryTest, WithNoWindowActiveTheCategoryWizardIsOwnedByTheAlbumWizard) {
  HWND album = nullptr, albumPage = nullptr, category = nullptr, owner = nullptr;
  HWND activeAtCommand = reinterpret_cast<HWND>(1);
  bool albumEnabled = true;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script
      .Then([&] { return AlbumPageShown(&album, &albumPage); })
      .Do([&] {
        // As when another program has the focus. The button's command is
        // sent as the button sends it: a click would activate the sheet.
        SetActiveWindow(nullptr);
        activeAtCommand = GetActiveWindow();
        HWND button = GetDlgItem(albumPage, IDC_NEW_CATEGORY);
        SendMessageW(albumPage, WM_COMMAND, MAKEWPARAM(IDC_NEW_CATEGORY, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      })
      .Then([&] {
        category = Wizard();
        if (!category || category == album) return false;
        owner = GetWindow(category, GW_OWNER);
        albumEnabled = IsWindowEnabled(album) != FALSE;
        PropSheet_PressButton(category, PSBTN_CANCEL);
        return true;
      })
      .Then([&] { return Wizard() == album; })
      .Do([&] { PropSheet_PressButton(album, PSBTN_CANCEL); });
  tovemo::AlbumWizard wizard(m_host);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(activeAtCommand, nullptr) << "the program still had an active window";
  EXPECT_EQ(owner, album);
  EXPECT_FALSE(albumEnabled);
}

}  // namespace
