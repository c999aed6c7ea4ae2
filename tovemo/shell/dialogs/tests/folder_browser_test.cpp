// The album page's folder browser, the shell's own dialog, driven for real:
// the folder picked there fills the page and is where the next browse
// starts; Cancel changes nothing. The browser's item list is watched
// through the program's imports: the one it hands back is freed once.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "album_page.h"
#include "album_wizard.h"
#include "dialog_fixture.h"
#include "import_patch.h"
#include "skinpak/resource_ids.h"

namespace {

// The folder edit of the shell's browser (BIF_EDITBOX).
constexpr int kBrowserFolderEdit = 14149;

// What the page got from the browser and what it gave back to the task allocator.
struct ItemLists {
  std::vector<PIDLIST_ABSOLUTE> returned;
  std::vector<void*> freed;
  PIDLIST_ABSOLUTE(WINAPI* browse)(LPBROWSEINFOW) = nullptr;
  void(WINAPI* free)(void*) = nullptr;
};
ItemLists g_lists;

PIDLIST_ABSOLUTE WINAPI RecordingBrowse(LPBROWSEINFOW info) {
  PIDLIST_ABSOLUTE chosen = g_lists.browse(info);
  g_lists.returned.push_back(chosen);
  return chosen;
}

void WINAPI RecordingFree(void* memory) {
  g_lists.freed.push_back(memory);
  g_lists.free(memory);
}

std::wstring LastPart(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// The user's profile folder (C:\users\<name>), which no test changes.
std::wstring ProfileFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetEnvironmentVariableW(L"USERPROFILE", folder, MAX_PATH);
  return folder;
}

using FolderBrowserTest = DialogTest;

TEST_F(FolderBrowserTest, TheChosenFolderFillsThePageAndStartsTheNextBrowseWhichCancelLeavesAlone) {
  ImportPatch browse(nullptr, "shell32.dll", "SHBrowseForFolderW", reinterpret_cast<void*>(&RecordingBrowse));
  ImportPatch free(nullptr, "ole32.dll", "CoTaskMemFree", reinterpret_cast<void*>(&RecordingFree));
  ASSERT_TRUE(browse.Installed());
  ASSERT_TRUE(free.Installed());
  g_lists = ItemLists();
  g_lists.browse = reinterpret_cast<PIDLIST_ABSOLUTE(WINAPI*)(LPBROWSEINFOW)>(browse.Original());
  g_lists.free = reinterpret_cast<void(WINAPI*)(void*)>(free.Original());
  tovemo::LastChosenAlbumFolder().clear();

  // Outside the temporary folder, where the other tests make and remove
  // folders all the time: the browser lists a folder once, and a listing
  // that a removal beside it cut short lacks the folder for good.
  const testsupport::TempFolder picked(ProfileFolder()), typed(ProfileFolder());
  const std::wstring chosen = picked.Path();
  std::wstring title, folderAfterOk, nameAfterOk, startShown, folderAfterCancel;
  HWND sheet = nullptr, page = nullptr, browser = nullptr;
  auto browserOpen = [&] {
    browser = TopWindow();
    return browser && browser != sheet && GetDlgItem(browser, kBrowserFolderEdit) != nullptr;
  };
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script
      .Then([&] {
        sheet = Wizard();
        if (!sheet) return false;
        page = CurrentPage(sheet);
        return GetDlgItem(page, IDC_FOLDER) != nullptr;
      })
      .Do([&] { Click(page, IDC_BROWSE_FOLDER); })  // runs the browser: the next steps play in it
      .Then(browserOpen)
      .Do([&] {
        title = ItemText(browser, 14146);
        // Picks the folder in the tree, as a click on it does.
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(chosen.c_str()));
      })
      .Then([&] {
        if (ItemText(browser, kBrowserFolderEdit) == LastPart(chosen)) return true;
        // The tree may still be filling: pick the folder again.
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(chosen.c_str()));
        return false;
      })
      .Do([&] {
        Screenshot(browser, L"folder_browser_pick");
        Click(browser, IDOK);
      })
      .Then([&] { return TopWindow() == sheet; })
      .Do([&] {
        folderAfterOk = ItemText(page, IDC_FOLDER);
        nameAfterOk = ItemText(page, IDC_NAME);
        // Another folder typed; a cancelled browse must leave it.
        Type(page, IDC_FOLDER, typed.Path().c_str());
        Click(page, IDC_BROWSE_FOLDER);
      })
      .Then([&] { return browserOpen() && !ItemText(browser, kBrowserFolderEdit).empty(); })
      .Do([&] {
        startShown = ItemText(browser, kBrowserFolderEdit);
        Click(browser, IDCANCEL);
      })
      .Then([&] { return TopWindow() == sheet; })
      .Do([&] {
        folderAfterCancel = ItemText(page, IDC_FOLDER);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
      });
  tovemo::AlbumWizard wizard(m_host);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());

  EXPECT_EQ(title, Resource(IDS_BROWSE_FOLDER_TITLE));
  EXPECT_EQ(folderAfterOk, chosen);
  EXPECT_EQ(nameAfterOk, LastPart(chosen));  // the name follows the folder
  EXPECT_EQ(startShown, LastPart(chosen));   // the second browse starts at the folder chosen first
  EXPECT_EQ(folderAfterCancel, typed.Path());
  EXPECT_EQ(tovemo::LastChosenAlbumFolder(), chosen);
  // OK handed an item list back, freed exactly once; Cancel handed none.
  ASSERT_EQ(g_lists.returned.size(), 2u);
  ASSERT_NE(g_lists.returned[0], nullptr);
  EXPECT_EQ(std::count(g_lists.freed.begin(), g_lists.freed.end(), g_lists.returned[0]), 1);
  EXPECT_EQ(g_lists.returned[1], nullptr);
}

}  // namespace
