// The cover dialog over a real album (a collage made once and reused, a
// picture file through the open-file dialog, no cover, an album that is
// gone) and the finish page over a repository that takes an operation and
// never ends it.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include "category_wizard.h"
#include "cover_picture_dialog.h"
#include "dialog_fixture.h"
#include "kelaux/progress_monitor.h"
#include "not_implemented_repository.h"
#include "skinpak/resource_ids.h"

namespace {

constexpr int kBackButton = 0x3023;
constexpr int kFileNameBox = 0x47C;  // the open-file dialog's file name

// Null while another window, such as the progress dialog or a message box, is on top, so steps
// that look for the dialog wait until it is back.
HWND CoverDialog() {
  HWND top = TopWindow();
  return top && GetDlgItem(top, IDC_COVER_KEEP) ? top : nullptr;
}

bool PreviewShown(HWND dialog) {
  // STM_GETIMAGE answers with the bitmap's handle, or zero when the control has none.
  return SendDlgItemMessageW(dialog, IDC_COVER_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
}

class CoverDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // One landscape and one portrait picture, written before the album is made from their folder.
    WriteJpeg(L"a.jpg", 300, 200, 0xFF2080D0);
    WriteJpeg(L"b.jpg", 200, 300, 0xFFD08020);
    m_album = MakeAlbum(m_pictures.Path());
  }
  bool HasCover() {
    int32 has = -1;
    EXPECT_EQ(m_album->HasCover(&has), KEL_OK);
    return has != 0;
  }
  kelcore::InterfacePtr<repos::IAlbum> m_album;
};

// Runs two dialogs over the same album: the first sets a collage as the cover, the second finds
// that cover and removes it.
TEST_F(CoverDialogTest, ACollageIsMadeOnceAndSetAndNoCoverRemovesIt) {
  bool okWithoutFile = true, okWithCollage = false;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script
      .Then([&] {
        HWND dialog = CoverDialog();
        if (!dialog) return false;
        Click(dialog, IDC_COVER_COLLAGE);  // runs the collage under the progress dialog
        return true;
      })
      .Then([&] {
        // The dialog on top again with a picture in its preview means that the collage run has
        // ended.
        HWND dialog = CoverDialog();
        return dialog && PreviewShown(dialog);
      })
      .Do([&] {
        HWND dialog = CoverDialog();
        // With the file choice and no file picked, OK must be disabled. Going back to the collage
        // enables it at once, and CollagesMade() staying at 1 shows that the first collage was
        // used again.
        Click(dialog, IDC_COVER_FILE);
        okWithoutFile = Enabled(dialog, IDOK);
        Click(dialog, IDC_COVER_COLLAGE);  // the same collage again
        okWithCollage = Enabled(dialog, IDOK);
        Screenshot(dialog, L"cover_dialog_collage");
        Click(dialog, IDOK);
      });
  tovemo::CoverPictureDialog dialog(m_host, m_album.Get());
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(okWithoutFile);
  EXPECT_TRUE(okWithCollage);
  EXPECT_EQ(dialog.CollagesMade(), 1);
  EXPECT_TRUE(HasCover());

  // The present cover shows when the dialog opens; no cover removes it.
  bool presentShown = false;
  ModalDriver second(ModalDriver::kStepsNest);
  second.Then([&] {
    HWND window = CoverDialog();
    if (!window) return false;
    // Read before any click, so the picture can come only from the cover the album already has.
    presentShown = PreviewShown(window);
    Click(window, IDC_COVER_NONE);
    Click(window, IDOK);
    return true;
  });
  tovemo::CoverPictureDialog again(m_host, m_album.Get());
  EXPECT_EQ(again.Run(nullptr), IDOK);
  EXPECT_TRUE(presentShown);
  EXPECT_FALSE(HasCover());
}

// An open-file dialog can change the current folder of the whole process, so the folder is
// compared before and after.
TEST_F(CoverDialogTest, APictureFileIsChosenWithoutMovingTheCurrentFolder) {
  wchar_t before[MAX_PATH] = {}, after[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);
  std::wstring file = m_pictures / L"b.jpg";
  bool preview = false;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script
      .Then([&] {
        HWND dialog = CoverDialog();
        if (!dialog) return false;
        Click(dialog, IDC_COVER_FILE);
        Click(dialog, IDC_BROWSE_PICTURE);  // the open-file dialog: next step
        // The click on the browse button returns only after the open-file dialog has closed, so
        // the preview can be checked straight away.
        preview = PreviewShown(dialog);
        Click(dialog, IDOK);
        return true;
      })
      .Then([&] {
        HWND open = TopWindow();
        // The step repeats until the file-name box exists, since the window may be on top before
        // its controls are there.
        if (!open || !GetDlgItem(open, kFileNameBox)) return false;
        Screenshot(open, L"cover_dialog_open_file");
        // A full path, so it does not matter which folder the dialog opens in.
        SetDlgItemTextW(open, kFileNameBox, file.c_str());
        PostMessageW(open, WM_COMMAND, IDOK, 0);
        return true;
      });
  tovemo::CoverPictureDialog dialog(m_host, m_album.Get());
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_TRUE(script.Finished());
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_TRUE(preview);
  EXPECT_TRUE(HasCover());
  EXPECT_STREQ(after, before);
}

TEST_F(CoverDialogTest, AnAlbumThatIsGoneDisablesTheChoices) {
  // The test still holds the album object, but the album behind it is deleted, and the dialog has
  // to notice that when it opens.
  ASSERT_EQ(m_album->Delete(nullptr), KEL_OK);
  std::wstring message;
  bool choicesEnabled = true, okEnabled = false;
  ModalDriver script(ModalDriver::kStepsNest);
  script
      .Then([&] {
        HWND box = TopWindow();
        if (!IsMessageBox(box)) return false;
        message = MessageBoxText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      })
      .Then([&] {
        HWND dialog = CoverDialog();
        if (!dialog) return false;
        // Joined with "or", so a single choice left enabled is enough to fail the test.
        choicesEnabled = Enabled(dialog, IDC_COVER_COLLAGE) || Enabled(dialog, IDC_COVER_NONE) ||
                         Enabled(dialog, IDC_BROWSE_PICTURE);
        okEnabled = Enabled(dialog, IDOK);
        Click(dialog, IDCANCEL);
        return true;
      });
  tovemo::CoverPictureDialog dialog(m_host, m_album.Get());
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  EXPECT_EQ(message, Resource(IDS_ALBUM_GONE));
  EXPECT_FALSE(choicesEnabled);
  EXPECT_TRUE(okEnabled);  // keeping the cover is still possible
}

// Takes every operation and never runs or ends it.
class StallingRepository final : public testsupport::NotImplementedRepository {
 public:
  KEL_METHOD Close(uint32) override { return KEL_OK; }
  KEL_METHOD AddListener(repos::IRepositoryListener*) override { return KEL_OK; }
  KEL_METHOD RemoveListener(repos::IRepositoryListener*) override { return KEL_OK; }
  KEL_METHOD RunOperation(IRepositoryOperation* operation, IProgressMonitor* monitor,
                          IOperationListener*) override {
    // Holding both references lets the test see that the operation was handed over and ask the
    // monitor about a cancel. The listener is not kept, so the finish page never hears of an end
    // although KEL_OK told it that the operation was taken.
    m_operation = kelcore::InterfacePtr<IRepositoryOperation>(operation);
    m_monitor = kelcore::InterfacePtr<IProgressMonitor>(monitor);
    return KEL_OK;
  }
  bool CancelRequested() {
    int32 cancel = 0;
    // False until RunOperation has delivered a monitor.
    return m_monitor && KEL_SUCCEEDED(m_monitor->GetCancelRequested(&cancel)) && cancel;
  }
  kelcore::InterfacePtr<IRepositoryOperation> m_operation;
  kelcore::InterfacePtr<IProgressMonitor> m_monitor;
};

// Finishes the wizard against a repository that never ends the operation, then cancels. The wizard
// must stay open with Cancel disabled for the close delay, then offer Cancel alone, so that the
// user can leave without being told of a failure that nobody has confirmed.
TEST_F(DialogTest, AnOperationThatOutlastsItsCancelClaimsNoFailureOffersNoSecondFinishButLetsTheWizardClose) {
  StallingRepository stalling;
  m_host.SetRepository(&stalling);
  std::wstring message;
  bool finishWhileRunning = true, cancelWhileRunning = true, stayed = false, cancelSeen = false;
  bool stayedOnCloseBox = false, finishAfterDelay = true, backAfterDelay = true, cancelAfterDelay = false;
  DWORD cancelledAt = 0, cancelBackAfter = 0;
  HWND sheet = nullptr, page = nullptr;
  // Makes a condition that is true once the page holding the given control is current, and stores
  // the sheet and page for the steps after it. The id is copied, because the returned lambda
  // outlives this call.
  auto current = [&](int id) {
    return [&sheet, &page, id] {
      sheet = TopWindow();
      if (!sheet || IsMessageBox(sheet) || !CurrentPage(sheet)) return false;
      page = CurrentPage(sheet);
      return GetDlgItem(page, id) != nullptr;
    };
  };
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  // Each page is recognised by a control of its own: the description field for the name page, the
  // password radio for access, the progress bar for the finish page.
  script.Then(current(IDC_DESCRIPTION))
      .Do([&] { Type(page, IDC_NAME, L"Stalled"); })
      .Then([&] { return Enabled(sheet, kNextButton); })
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_NEXT); })
      .Then(current(IDC_ACCESS_PASSWORD))
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_NEXT); })
      .Then(current(IDC_PROGRESS_BAR))
      .Then([&] { return Enabled(sheet, kFinishButton); })
      .Do([&] { PropSheet_PressButton(sheet, PSBTN_FINISH); })
      .Then([&] { return stalling.m_operation.Get() != nullptr; })
      .Do([&] {
        finishWhileRunning = Enabled(sheet, kFinishButton);
        Screenshot(sheet, L"category_wizard_creating");
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
        cancelledAt = GetTickCount();
      })
      .Do([&] {
        stayed = IsWindowVisible(sheet) != FALSE;
        cancelWhileRunning = Enabled(sheet, IDCANCEL);
        cancelSeen = stalling.CancelRequested();
        // The close box asks the same question; while waiting it is refused too.
        SendMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The close command was sent, not posted, so the sheet has already answered it here.
        stayedOnCloseBox = IsWindowVisible(sheet) != FALSE;
      })
      .Then([&] {
        HWND box = TopWindow();
        // A box would be a claim of failure. Its text is kept for the check below, and it is
        // closed so that the script can go on; returning false repeats the step until Cancel is
        // enabled.
        if (IsMessageBox(box)) {  // a claim the page cannot know
          message = MessageBoxText(box);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          return false;
        }
        return Enabled(sheet, IDCANCEL);
      })
      .Do([&] {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        cancelBackAfter = GetTickCount() - cancelledAt;
        finishAfterDelay = Enabled(sheet, kFinishButton);
        backAfterDelay = Enabled(sheet, kBackButton);
        // This step runs only after Cancel was seen enabled, so reaching it is the result.
        cancelAfterDelay = true;
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
      });
  tovemo::CategoryWizard wizard(m_host);
  wizard.Run(nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(finishWhileRunning);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(cancelWhileRunning);
  EXPECT_TRUE(cancelSeen);
  EXPECT_TRUE(stayedOnCloseBox);
  EXPECT_EQ(message, L"");
  // Allows 100 ms of slack: a button that came back 60 ms early by this clock still passes.
  EXPECT_GE(cancelBackAfter + 100, tovemo::FinishPage::kCloseDelayMs);
  EXPECT_FALSE(finishAfterDelay);
  EXPECT_FALSE(backAfterDelay);
  EXPECT_TRUE(cancelAfterDelay);
  EXPECT_FALSE(wizard.Created());
  // The repository is a local of this test, so the host must let go of it before the body ends.
  m_host.SetRepository(nullptr);
}

}  // namespace
