// Both wizards driven by the keyboard alone, with keys posted to the window
// that has the focus as the keyboard delivers them: Tab, Space and Enter
// reach the end of each wizard and Enter on the last page finishes it, and
// Escape on any page cancels it with nothing created.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "album_wizard.h"
#include "category_wizard.h"
#include "dialog_fixture.h"
#include "skinpak/resource_ids.h"

using testsupport::PressKey;
using testsupport::TypeKeys;

namespace {


// The control of `dialog` the focus is on; 0 when it is elsewhere.
int FocusedId(HWND dialog) {
  // Only a direct child counts. A page's controls have the page as parent and the wizard's buttons
  // have the sheet, so callers pass `page` for the one and `sheet` for the other; asking the sheet
  // while a page control has the focus gives 0.
  HWND focus = testsupport::KeyboardFocus();
  return focus && GetParent(focus) == dialog ? GetDlgCtrlID(focus) : 0;
}

std::string Utf8(const std::wstring& text) {
  // The first call only measures and the second fills the string. Passing the length keeps a
  // terminator out of the result; an empty text measures as 0 and skips the second call.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

class WizardKeyboardTest : public DialogTest {};

}  // namespace

// The script is complete before wizard.Run starts, and its steps run while that call is busy. Each
// focus is recorded on the way and compared afterwards, so one run checks both the tab order and
// the album that results.
TEST_F(WizardKeyboardTest, TheAlbumWizardGoesToItsEndAndFinishesByKeys) {
  int64 trips = enginetest::IdOf(MakeCategory("Trips").Get());
  WriteJpeg(L"a.jpg", 200, 150, 0xFF3060C0);
  std::wstring folder = m_pictures.Path();
  // No expected control has the id -1, and FocusedId answers 0 for a focus elsewhere, so a value
  // still at -1 means the step was not reached.
  int firstFocus = -1, nameFocus = -1, coverFocus = -1, finishFocus = -1;
  // Both are still null while the script is being put together. The steps therefore have to reach
  // them by reference when they run, after PageWith has found the page.
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest, 30000);
  script.Then(PageWith(sheet, page, IDC_FOLDER))
      .Do([&] {
        firstFocus = FocusedId(page);
        TypeKeys(folder.c_str());
      })
      .Then("the folder is checked", WhenEnabled(sheet, kNextButton))
      .Do([&] {
        PressKey(VK_TAB);  // Browse...
        PressKey(VK_TAB);  // the name, which followed the folder
      })
      .Do([&] {
        // The focus is read one step after the Tabs because posted keys take effect only when the
        // message loop handles them, which happens between steps.
        nameFocus = FocusedId(page);
        // End drops the selection and puts the caret behind the name; without it the typed " 2026"
        // would replace the name that came from the folder.
        PressKey(VK_END);  // the whole name is selected
        TypeKeys(L" 2026");
        PressKey(VK_RETURN);
      })
      .Then("the cover page", PageWith(sheet, page, IDC_COVER_PREVIEW))
      .Then("the collage is made", WhenEnabled(sheet, kNextButton))
      .Do([&] {
        coverFocus = FocusedId(page);
        // Space on the focused choice must leave the collage selected, so the album is still
        // expected to have a cover.
        PressKey(VK_SPACE);  // the collage, as it was
      })
      .Do([&] { PressKey(VK_RETURN); })
      .Then("the finish page", PageWith(sheet, page, IDC_PROGRESS_BAR))
      .Then(WhenEnabled(sheet, kFinishButton))
      .Do([&] {
        finishFocus = FocusedId(sheet);
        PressKey(VK_RETURN);
      });
  tovemo::AlbumWizard wizard(m_host, trips);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(firstFocus, IDC_FOLDER);
  EXPECT_EQ(nameFocus, IDC_NAME);
  EXPECT_EQ(coverFocus, IDC_COVER_COLLAGE);
  EXPECT_EQ(finishFocus, kFinishButton);  // the page has no control to take it
  EXPECT_TRUE(wizard.Created());
  uint32 count = 0;
  repos::IAlbum** list = nullptr;
  // Ends the test on failure, since the list and its first entry are used below.
  ASSERT_EQ(m_repository->GetAlbums(&count, &list), KEL_OK);
  auto albums = enginetest::TakeList(count, list);
  ASSERT_EQ(albums.size(), 1u);
  // For a folder such as C:\tmp\pics this is "pics", and the album is then expected to be called
  // "pics 2026". Without a backslash npos + 1 wraps to 0 and the whole text is taken.
  std::wstring lastPart = folder.substr(folder.find_last_of(L'\\') + 1);
  EXPECT_EQ(enginetest::NameOf(albums[0].Get()), Utf8(lastPart + L" 2026"));
  int32 hasCover = 0;
  EXPECT_EQ(albums[0]->HasCover(&hasCover), KEL_OK);
  EXPECT_TRUE(hasCover);
}

// Follows the same pattern as the album test, but leaves the first page through the Next button
// with Space and the access page with Enter, so both ways forward are covered. The texts typed on
// the way are read back from the repository at the end.
TEST_F(WizardKeyboardTest, TheCategoryWizardGoesToItsEndAndFinishesByKeys) {
  int nextFocus = -1, accessFocus = -1, passwordFocus = -1, hintFocus = -1, finishFocus = -1;
  bool passwordChosen = false;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest, 30000);
  script.Then(PageWith(sheet, page, IDC_DESCRIPTION))
      .Do([&] {
        TypeKeys(L"Family");
        PressKey(VK_TAB);
      })
      .Do([&] {
        TypeKeys(L"Cousins too");
        PressKey(VK_TAB);  // out of the description, to the sheet's Next
      })
      .Do([&] {
        nextFocus = FocusedId(sheet);
        PressKey(VK_SPACE);
      })
      .Then("the access page", PageWith(sheet, page, IDC_ACCESS_PASSWORD))
      .Do([&] {
        accessFocus = FocusedId(page);
        // The arrow moves the choice within the radio group, from public, where the focus was
        // expected, to password. Tab would leave the group instead.
        PressKey(VK_DOWN);  // the password choice of the group
      })
      .Do([&] {
        // The choice takes the focus to its password.
        passwordChosen = Checked(page, IDC_ACCESS_PASSWORD);
        passwordFocus = FocusedId(page);
        TypeKeys(L"grandma");
        PressKey(VK_TAB);
      })
      .Do([&] {
        hintFocus = FocusedId(page);
        // Nothing more is pressed in this step; Enter waits until Next is enabled.
        TypeKeys(L"who bakes");
      })
      .Then(WhenEnabled(sheet, kNextButton))
      .Do([&] { PressKey(VK_RETURN); })
      .Then("the finish page", PageWith(sheet, page, IDC_PROGRESS_BAR))
      .Then(WhenEnabled(sheet, kFinishButton))
      .Do([&] {
        finishFocus = FocusedId(sheet);
        PressKey(VK_RETURN);
      });
  tovemo::CategoryWizard wizard(m_host);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(nextFocus, kNextButton);
  EXPECT_EQ(accessFocus, IDC_ACCESS_PUBLIC);
  EXPECT_TRUE(passwordChosen);
  EXPECT_EQ(passwordFocus, IDC_PASSWORD);
  EXPECT_EQ(hintFocus, IDC_HINT);
  EXPECT_EQ(finishFocus, kFinishButton);
  EXPECT_TRUE(wizard.Created());
  uint32 count = 0;
  repos::ICategory** list = nullptr;
  ASSERT_EQ(m_repository->GetCategories(repos::kAuthorizeAny, &count, &list), KEL_OK);
  auto categories = enginetest::TakeList(count, list);
  // The repository starts without categories in this test, so the one found must be the wizard's.
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(enginetest::NameOf(categories[0].Get()), "Family");
  KEL::LocalString brief, password, hint;
  EXPECT_EQ(categories[0]->GetBrief(brief.Ptr()), KEL_OK);
  EXPECT_EQ(enginetest::TextOf(brief.Get()), "Cousins too");
  uint32 access = 0;
  EXPECT_EQ(categories[0]->GetAuthorizeMethod(&access), KEL_OK);
  EXPECT_EQ(access, repos::kAuthorizePassword);
  EXPECT_EQ(categories[0]->GetPassword(password.Ptr()), KEL_OK);
  EXPECT_EQ(categories[0]->GetPasswordHint(hint.Ptr()), KEL_OK);
  EXPECT_EQ(enginetest::TextOf(password.Get()), "grandma");
  EXPECT_EQ(enginetest::TextOf(hint.Get()), "who bakes");
}

// Runs six cases, each with a new wizard and script, against the same repository. A case walks
// forward to its page, presses Escape there and notes whether a later step still found the wizard
// open. The repository is counted once after all of them.
TEST_F(WizardKeyboardTest, EscapeCancelsEachWizardOnEveryPage) {
  WriteJpeg(L"a.jpg", 120, 90, 0xFF3060C0);
  std::wstring folder = m_pictures.Path();
  struct Case {
    const char* wizard;
    int page;  // 0 the first, 2 the finish page
  };
  const Case cases[] = {{"album", 0}, {"album", 1}, {"album", 2}, {"category", 0}, {"category", 1}, {"category", 2}};
  for (const Case& c : cases) {
    // Comparing with a std::string compares the characters; two char pointers would compare
    // addresses.
    const bool album = c.wizard == std::string("album");
    SCOPED_TRACE(std::string(c.wizard) + " page " + std::to_string(c.page));
    HWND sheet = nullptr, page = nullptr;
    bool escaped = false, open = false;
    ModalDriver script(ModalDriver::kStepsNest, 12000);
    script.Then(PageWith(sheet, page, album ? IDC_FOLDER : IDC_DESCRIPTION))
        .Do([&] { TypeKeys(album ? folder.c_str() : L"Family"); });
    // Entry i is a control that marks page i + 1, the page reached by the Enter pressed in round i
    // below.
    const int pageControls[] = {album ? IDC_COVER_PREVIEW : IDC_ACCESS_PASSWORD, IDC_PROGRESS_BAR};
    // Page 0 adds no steps, so Escape goes to the first page. Page 2 adds two rounds: for the
    // album the cover page by its preview, then the finish page by its progress bar.
    for (int i = 0; i < c.page; ++i) {
      script.Then(WhenEnabled(sheet, kNextButton))
          .Do([&] { PressKey(VK_RETURN); })
          .Then(PageWith(sheet, page, pageControls[i]));
    }
    script
        .Do([&] {
          PressKey(VK_ESCAPE);
          // Shows that the walk reached the wanted page; without it a wizard that closed early
          // would look like one that was cancelled.
          escaped = true;
        })
        .Then("the wizard closes", [&] {
          open = true;  // a step after the Escape runs only in an open wizard
          // False keeps this step pending, so the script does not press anything more. In a wizard
          // that closes on Escape it never runs, which is why the test looks at `open` and not at
          // whether the script finished.
          return false;
        });
    // Starts true so that only the wizard's own answer can make the check below pass.
    bool created = true;
    if (album) {
      tovemo::AlbumWizard wizard(m_host);
      wizard.Run(nullptr);
      created = wizard.Created();
    } else {
      tovemo::CategoryWizard wizard(m_host);
      wizard.Run(nullptr);
      created = wizard.Created();
    }
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(open);
    EXPECT_FALSE(created);
  }
  uint32 albums = 0, categories = 0;
  repos::IAlbum** albumList = nullptr;
  repos::ICategory** categoryList = nullptr;
  ASSERT_EQ(m_repository->GetAlbums(&albums, &albumList), KEL_OK);
  enginetest::TakeList(albums, albumList);
  ASSERT_EQ(m_repository->GetCategories(repos::kAuthorizeAny, &categories, &categoryList), KEL_OK);
  enginetest::TakeList(categories, categoryList);
  // These totals cover all six cases together, so anything one of the cancelled wizards had stored
  // would show here.
  EXPECT_EQ(albums, 0u);
  EXPECT_EQ(categories, 0u);
}
