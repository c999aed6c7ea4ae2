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

constexpr int kNextButton = 0x3024;
constexpr int kFinishButton = 0x3025;

HWND TopSheet() {
  HWND top = TopWindow();
  return top && !IsMessageBox(top) && CurrentPage(top) ? top : nullptr;
}

using NewCategoryTest = DialogTest;

TEST_F(NewCategoryTest, ACategoryMadeFromTheAlbumPageIsAppendedAndSelected) {
  MakeCategory("Older");
  HWND album = nullptr, albumPage = nullptr, category = nullptr, page = nullptr;
  int countBefore = -1, countAfter = -1, selected = -1;
  std::wstring selectedText;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script
      .Then([&] {
        album = TopSheet();
        if (!album) return false;
        albumPage = CurrentPage(album);
        return GetDlgItem(albumPage, IDC_NEW_CATEGORY) != nullptr;
      })
      .Do([&] {
        countBefore = static_cast<int>(SendDlgItemMessageW(albumPage, IDC_CATEGORY_LIST, CB_GETCOUNT, 0, 0));
        Click(albumPage, IDC_NEW_CATEGORY);  // the category wizard: the next steps
      })
      .Then([&] {
        category = TopSheet();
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
        if (TopSheet() != album) return false;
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
  tovemo::AlbumWizard wizard;
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(countBefore, 2);
  EXPECT_EQ(countAfter, 3);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(selectedText, L"Newest");
}

}  // namespace
