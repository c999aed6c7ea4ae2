// The album and category wizards over the test's repository, driven page by
// page through the sheet's buttons: an album with a collage cover, the album
// page's rules, a password category, a creation the repository refuses, and
// the header bitmaps the sheets paint.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "album_wizard.h"
#include "category_wizard.h"
#include "dialog_fixture.h"
#include "skinpak/resource_ids.h"
#include "winkit/window_module.h"

namespace {


// 32-bit pixels (0x00RRGGBB), top-down.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> bits;
  // Row y starts at y * width: with a width of 200 the pixel (3, 2) is entry 403. The top byte is
  // masked off because it carries no colour and could differ between two equal pictures. The
  // caller keeps x and y in range.
  uint32_t At(int x, int y) const { return bits[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

// Copies a bitmap of any depth into 32-bit pixels that outlive it. A null handle or a failed read
// gives a size of 0 by 0, which callers treat as no picture. The handle stays with the caller.
Pixels PixelsOf(HBITMAP bitmap) {
  Pixels pixels;
  BITMAP shape = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof(shape), &shape)) return pixels;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = shape.bmWidth;
  // A negative height asks for the rows from the top down, the order At() counts in.
  info.bmiHeader.biHeight = -shape.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // Rows of 32-bit pixels need no padding, so width times height entries hold them exactly.
  pixels.bits.resize(static_cast<size_t>(shape.bmWidth) * shape.bmHeight);
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, shape.bmHeight, pixels.bits.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // The size is set only when every row was copied, so a partial read still counts as no picture.
  if (rows == shape.bmHeight) {
    pixels.width = shape.bmWidth;
    pixels.height = shape.bmHeight;
  }
  return pixels;
}

// What the sheet paints of its client area into a bitmap of ours, as a
// window is asked to print itself (no screen read, so no other window can
// cover it).
Pixels PaintedClient(HWND sheet) {
  RECT client = {};
  GetClientRect(sheet, &client);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made for the screen DC, because a new memory DC holds a monochrome bitmap and a canvas
  // compatible with that would have no colours.
  HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, canvas);
  SendMessageW(sheet, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
  // GetDIBits requires a bitmap that is not selected into a DC, so the canvas is taken out before
  // PixelsOf reads it.
  SelectObject(memory, old);
  DeleteDC(memory);
  Pixels pixels = PixelsOf(canvas);
  DeleteObject(canvas);
  return pixels;
}

// Whether `picture` appears pixel for pixel somewhere in `painted` above row `bottom`.
bool ShowsAbove(const Pixels& painted, const Pixels& picture, int bottom) {
  // An empty picture would match at the first position and make a failed load look like success.
  if (!picture.width || !picture.height) return false;
  // The picture has to lie wholly above `bottom` and inside the painted area. With a bottom of 60,
  // a painted height of 300 and a picture 50 high, the tops 0 to 10 are tried.
  for (int top = 0; top + picture.height <= std::min(bottom, painted.height); ++top) {
    for (int left = 0; left + picture.width <= painted.width; ++left) {
      // Being part of both loop conditions, this ends the comparison at the first differing pixel,
      // which keeps trying every position cheap.
      bool same = true;
      for (int y = 0; same && y < picture.height; ++y)
        for (int x = 0; same && x < picture.width; ++x) same = painted.At(left + x, top + y) == picture.At(x, y);
      if (same) return true;
    }
  }
  return false;
}

class WizardTest : public DialogTest {
 protected:
  std::vector<kelcore::InterfacePtr<repos::IAlbum>> Albums() {
    uint32 count = 0;
    repos::IAlbum** list = nullptr;
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and callers check the size before they index.
    EXPECT_EQ(m_repository->GetAlbums(&count, &list), KEL_OK);
    return enginetest::TakeList(count, list);
  }
};

// Goes through all three pages by the sheet's buttons, then compares the stored album with what
// was entered. The category given to the wizard, the description, the cover and the number of
// pictures must all have arrived.
TEST_F(WizardTest, TheAlbumWizardMakesAnAlbumWithACollageOfItsFolder) {
  int64 trips = enginetest::IdOf(MakeCategory("Trips").Get());
  WriteJpeg(L"a.jpg", 200, 150, 0xFF3060C0);
  WriteJpeg(L"b.jpg", 150, 200, 0xFFC06030);
  // Not a picture: the album must end up with 2 pictures although the folder holds three files.
  enginetest::WriteBytes(m_pictures / L"desktop.ini", {'[', '.', ']', '\n'});
  std::wstring folder = m_pictures.Path();
  std::wstring lastPart = folder.substr(folder.find_last_of(L"\\") + 1);
  std::wstring shownName;
  bool warning = true;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script.Then(PageWith(sheet, page, IDC_FOLDER))
      .Do([&] { Type(page, IDC_FOLDER, folder.c_str()); })
      .Then(WhenEnabled(sheet, kNextButton))
      .Do([&] {
        // Read only after Next was enabled, by which time the name must have been filled in from
        // the folder, as the test never types one.
        shownName = ItemText(page, IDC_NAME);
        warning = Visible(page, IDC_FOLDER_WARNING);
        Type(page, IDC_DESCRIPTION, L"Two pictures");
        Screenshot(sheet, L"album_wizard_album");
        // The press is posted to the sheet, so the page changes after this step has returned; the
        // next step waits for the new page by one of its controls.
        PropSheet_PressButton(sheet, PSBTN_NEXT);
      })
      .Then(PageWith(sheet, page, IDC_COVER_PREVIEW))
      .Then(WhenEnabled(sheet, kNextButton))  // the collage is made
      .Do([&] {
        Screenshot(sheet, L"album_wizard_cover");
        PropSheet_PressButton(sheet, PSBTN_NEXT);
      })
      .Then(PageWith(sheet, page, IDC_PROGRESS_BAR))
      .Then(WhenEnabled(sheet, kFinishButton))
      .Do([&] {
        Screenshot(sheet, L"album_wizard_finish");
        PropSheet_PressButton(sheet, PSBTN_FINISH);
      });
  tovemo::AlbumWizard wizard(m_host, trips);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(wizard.Created());
  EXPECT_EQ(shownName, lastPart);
  EXPECT_FALSE(warning);
  // The collage made on the cover page has to serve the finish as well, without being made a
  // second time.
  EXPECT_EQ(wizard.Cover().CollagesMade(), 1);
  auto albums = Albums();
  ASSERT_EQ(albums.size(), 1u);
  int64 category = -1;
  EXPECT_EQ(albums[0]->GetCategoryId(&category), KEL_OK);
  EXPECT_EQ(category, trips);
  KEL::LocalString brief;
  EXPECT_EQ(albums[0]->GetBrief(brief.Ptr()), KEL_OK);
  EXPECT_EQ(enginetest::TextOf(brief.Get()), "Two pictures");
  int32 hasCover = 0;
  EXPECT_EQ(albums[0]->HasCover(&hasCover), KEL_OK);
  EXPECT_TRUE(hasCover);
  EXPECT_EQ(Pictures(albums[0].Get()).size(), 2u);
}

// One wizard run covers several rules in order: the name follows the folder, one check follows a
// burst of changes, a typed name stays, an emptied name follows again, and Next needs both a name
// and an existing folder. The wizard is cancelled at the end, so no album may exist.
TEST_F(WizardTest, TheAlbumPageFollowsTheFolderUntilTypedAndChecksTheFolderOnceTypingStops) {
  enginetest::TempFolder empty;
  std::wstring folder = empty.Path();
  std::wstring followed, afterTyping, afterClearing, refollowed;
  bool nextWhileTyping = true, nextMissing = true, nextEmpty = false, warningEmpty = false, nextNoName = true;
  int checksAfterTyping = -1;
  HWND sheet = nullptr, page = nullptr;
  tovemo::AlbumWizard wizard(m_host);
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script.Then(PageWith(sheet, page, IDC_FOLDER))
      .Do([&] {
        // Typed character by character.
        for (size_t i = 1; i <= folder.size(); ++i) Type(page, IDC_FOLDER, folder.substr(0, i).c_str());
        // Read in the same step as the typing. Type sends its text at once, so the name has
        // already followed, but the delayed folder check needs the message loop and cannot have
        // run yet.
        nextWhileTyping = Enabled(sheet, kNextButton);
        followed = ItemText(page, IDC_NAME);
      })
      .Then(WhenEnabled(sheet, kNextButton))
      .Do([&] {
        checksAfterTyping = wizard.Album().FolderChecks();
        nextEmpty = Enabled(sheet, kNextButton);
        warningEmpty = Visible(page, IDC_FOLDER_WARNING);
        Screenshot(sheet, L"album_wizard_empty_folder");
        // Typing into the name stops it following the folder.
        HWND name = GetDlgItem(page, IDC_NAME);
        // Sent to the edit control as keys, with End first so that the X lands behind the name.
        // This edits the text as a user does instead of setting it from outside.
        SendMessageW(name, WM_KEYDOWN, VK_END, 0);
        SendMessageW(name, WM_CHAR, L'X', 1);
        // Its parent exists too.
        Type(page, IDC_FOLDER, folder.substr(0, folder.find_last_of(L'\\')).c_str());
        // The folder is now the parent, yet the name must still be the old last part plus "X".
        afterTyping = ItemText(page, IDC_NAME);
        // Emptying the name does not refill it at once; it only lets the next change of the folder
        // set it again, which the "other" step checks.
        Type(page, IDC_NAME, L"");
        afterClearing = ItemText(page, IDC_NAME);
      })
      .Then([&] {
        // Once the folder was checked, only the empty name keeps Next off.
        static DWORD start = GetTickCount();
        // Answers false until three check delays have passed; between the tries the message loop
        // can run the pending folder check.
        return GetTickCount() - start > tovemo::AlbumPage::kFolderCheckDelayMs * 3;
      })
      .Do([&] {
        nextNoName = Enabled(sheet, kNextButton);
        Type(page, IDC_FOLDER, (folder + L"\\other").c_str());
        // The name follows the folder's last part even though that folder does not exist;
        // existence matters only for Next.
        refollowed = ItemText(page, IDC_NAME);
      })
      .Then([&] {
        // "other" does not exist: no Next however long one waits.
        static DWORD start = GetTickCount();
        return GetTickCount() - start > tovemo::AlbumPage::kFolderCheckDelayMs * 3;
      })
      .Do([&] {
        nextMissing = Enabled(sheet, kNextButton);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
      });
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  std::wstring lastPart = folder.substr(folder.find_last_of(L"\\") + 1);
  EXPECT_EQ(followed, lastPart);
  EXPECT_FALSE(nextWhileTyping);
  EXPECT_EQ(checksAfterTyping, 1);  // one search after all those keystrokes
  EXPECT_TRUE(nextEmpty);           // a folder without pictures may be used
  EXPECT_TRUE(warningEmpty);        // but says so
  EXPECT_EQ(afterTyping, lastPart + L"X");
  EXPECT_EQ(afterClearing, L"");
  EXPECT_FALSE(nextNoName);
  EXPECT_EQ(refollowed, L"other");
  EXPECT_FALSE(nextMissing);
  EXPECT_FALSE(wizard.Created());
  EXPECT_TRUE(Albums().empty());
}

// Uses the sheet's buttons and sets the texts directly, then reads the access kind, password and
// hint back from the repository.
TEST_F(WizardTest, TheCategoryWizardMakesAPasswordCategory) {
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script.Then(PageWith(sheet, page, IDC_DESCRIPTION))
      .Do([&] { Type(page, IDC_NAME, L"Family"); })
      .Then(WhenEnabled(sheet, kNextButton))
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_NEXT); })
      .Then(PageWith(sheet, page, IDC_ACCESS_PASSWORD))
      .Do([&] {
        // The password choice is made before its texts are filled in, the order a user has to
        // follow as well.
        Click(page, IDC_ACCESS_PASSWORD);
        Type(page, IDC_PASSWORD, L"grandma");
        Type(page, IDC_HINT, L"who bakes");
      })
      .Then(WhenEnabled(sheet, kNextButton))
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_NEXT); })
      .Then(PageWith(sheet, page, IDC_PROGRESS_BAR))
      .Then(WhenEnabled(sheet, kFinishButton))
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_FINISH); });
  tovemo::CategoryWizard wizard(m_host);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(wizard.Created());
  uint32 count = 0;
  repos::ICategory** list = nullptr;
  ASSERT_EQ(m_repository->GetCategories(repos::kAuthorizeAny, &count, &list), KEL_OK);
  auto categories = enginetest::TakeList(count, list);
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(enginetest::NameOf(categories[0].Get()), "Family");
  uint32 access = 0;
  EXPECT_EQ(categories[0]->GetAuthorizeMethod(&access), KEL_OK);
  EXPECT_EQ(access, repos::kAuthorizePassword);
  KEL::LocalString password, hint;
  EXPECT_EQ(categories[0]->GetPassword(password.Ptr()), KEL_OK);
  EXPECT_EQ(categories[0]->GetPasswordHint(hint.Ptr()), KEL_OK);
  EXPECT_EQ(enginetest::TextOf(password.Get()), "grandma");
  EXPECT_EQ(enginetest::TextOf(hint.Get()), "who bakes");
}

// The repository is closed only on the finish page, so the earlier pages work normally and the
// creation itself fails. The wizard must then report it, enable its buttons again, hide the
// progress bar and still be cancellable.
TEST_F(WizardTest, ACreationTheRepositoryRefusesLeavesTheFinishPageUsable) {
  std::wstring message;
  bool finishAgain = false, cancelAgain = false, barHidden = false;
  HWND sheet = nullptr, page = nullptr;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script.Then(PageWith(sheet, page, IDC_DESCRIPTION))
      .Do([&] { Type(page, IDC_NAME, L"Refused"); })
      .Then(WhenEnabled(sheet, kNextButton))
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_NEXT); })
      .Then(PageWith(sheet, page, IDC_ACCESS_PASSWORD))
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_NEXT); })
      .Then(PageWith(sheet, page, IDC_PROGRESS_BAR))
      .Then(WhenEnabled(sheet, kFinishButton))
      .Do([&] {
        // The repository no longer takes operations.
        m_repository->Close(0);
        // Creation fails in response to this press and opens a message box; the next step answers
        // that box from within its own modal loop.
        PropSheet_PressButton(sheet, PSBTN_FINISH);
      })
      .Then([&] {
        HWND box = TopWindow();
        if (!IsMessageBox(box)) return false;
        message = MessageBoxText(box);
        // Posted so that the step is over before the box closes and the wizard goes on.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      })
      .Then(WhenEnabled(sheet, kFinishButton))
      .Do([&] {
        // This step is reached only after Finish was enabled again, so setting the flag here is
        // enough to prove it.
        finishAgain = true;
        cancelAgain = Enabled(sheet, IDCANCEL);
        barHidden = !Visible(page, IDC_PROGRESS_BAR);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
      });
  tovemo::CategoryWizard wizard(m_host);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(message, Resource(IDS_CREATE_FAILED));
  EXPECT_TRUE(finishAgain);
  EXPECT_TRUE(cancelAgain);
  EXPECT_TRUE(barHidden);
  EXPECT_FALSE(wizard.Created());
  // The member still refers to the repository closed above, so the fixture is given an open one
  // again before the test ends.
  m_repository = OpenRepository();
}

TEST_F(WizardTest, EachWizardShowsItsHeaderBitmapBesideTheTitle) {
  // Each case carries its own way to run a wizard, because the wizard must not start before the
  // script for that round exists.
  struct Case {
    UINT bitmap;
    int firstPageControl;
    std::function<void()> run;
  };
  const Case cases[] = {
      {IDB_ALBUM_WIZARD_HEADER, IDC_FOLDER, [this] { tovemo::AlbumWizard(m_host).Run(nullptr); }},
      {IDB_CATEGORY_WIZARD_HEADER, IDC_DESCRIPTION, [this] { tovemo::CategoryWizard(m_host).Run(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitmap);
    HBITMAP loaded = static_cast<HBITMAP>(
        LoadImageW(winkit::ResourceInstance(), MAKEINTRESOURCEW(c.bitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // The pixels are copied, so the bitmap can be deleted right away. A bitmap that failed to load
    // gives a width of 0 and ends the test below.
    Pixels picture = PixelsOf(loaded);
    DeleteObject(loaded);
    ASSERT_GT(picture.width, 0);
    bool shown = false;
    HWND sheet = nullptr, page = nullptr;
    ModalDriver script(ModalDriver::kStepsNest);
    script.Then(PageWith(sheet, page, c.firstPageControl))
        .Do([&] {
          // The header is the band above the page.
          RECT pageRect = {};
          GetWindowRect(page, &pageRect);
          // Converts the rectangle's two corners from screen to sheet client coordinates, the ones
          // PaintedClient's picture uses, so its top can serve as the lower limit of the header
          // search.
          MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&pageRect), 2);
          Pixels painted = PaintedClient(sheet);
          shown = ShowsAbove(painted, picture, pageRect.top);
          Screenshot(sheet, c.bitmap == IDB_ALBUM_WIZARD_HEADER ? L"album_wizard_header" : L"category_wizard_header");
          PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
    c.run();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(shown);
  }
}

// Each wizard must show one message and return 0 without opening its pages. The messages are
// collected in order, so a missing or an extra one also fails the comparison.
TEST_F(WizardTest, WithoutARepositoryTheWizardsSaySoAndAnswerZero) {
  m_host.SetRepository(nullptr);
  std::vector<std::wstring> messages;
  ModalDriver script(ModalDriver::kStepsNest);
  auto answer = [&] {
    HWND box = TopWindow();
    if (!IsMessageBox(box)) return false;
    messages.push_back(MessageBoxText(box));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  };
  // The same step is queued twice, once for the box of each Run below.
  script.Then(answer).Then(answer);
  tovemo::AlbumWizard album(m_host);
  tovemo::CategoryWizard category(m_host);
  EXPECT_EQ(album.Run(nullptr), 0);
  EXPECT_EQ(category.Run(nullptr), 0);
  EXPECT_EQ(messages, (std::vector<std::wstring>{Resource(IDS_NO_REPOSITORY), Resource(IDS_NO_REPOSITORY)}));
}

}  // namespace
