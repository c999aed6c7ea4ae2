/*
 * Turns the user's choice of collage, picture file or no cover into one image, m_coverImage, and
 * stores it in the album info when the page is left. OnChoice and OnBrowse set that image,
 * ShowCover puts it in the preview, and UpdateButtons allows Next according to the choice and the
 * preview. OnKillActive then writes the image through m_info, so SetDescription has to supply the
 * album info first.
 */
#include "album_cover_page.h"

#include "collage_runner.h"
#include "dialog_messages.h"
#include "image/image.h"
#include "kelaux/path.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/errors.h"
#include "path_text.h"
#include "repos/repository.h"
#include "skinpak/resource_ids.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"

namespace tovemo {

AlbumCoverPage::AlbumCoverPage(ProgramHost& host)
    : PropertyPage(IDD_ALBUM_COVER_PAGE, IDS_COVER_PAGE_TITLE), m_host(host) {}

bool AlbumCoverPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  static const winkit::MessageEntry<AlbumCoverPage> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &AlbumCoverPage::OnInitDialog),
      winkit::OnCommandRange(IDC_COVER_COLLAGE, IDC_COVER_NONE, BN_CLICKED, &AlbumCoverPage::OnChoice),
      winkit::OnCommand(IDC_BROWSE_PICTURE, BN_CLICKED, &AlbumCoverPage::OnBrowse),
      winkit::Chain(&AlbumCoverPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT AlbumCoverPage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  m_preview.Attach(GetDlgItem(m_hwnd, IDC_COVER_PREVIEW));
  winkit::SetRadioIndex(m_hwnd, IDC_COVER_COLLAGE, m_choice);
  if (m_info && KEL_SUCCEEDED(m_info->GetCover(m_coverImage.Receive())) && m_coverImage) ShowCover();
  // Posted, not sent, so OnChoice makes the collage only after this handler has returned.
  PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_COVER_COLLAGE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(m_hwnd, IDC_COVER_COLLAGE)));
  return TRUE;
}

void AlbumCoverPage::ShowCover() {
  m_preview.Show(m_hwnd, m_coverImage);
  UpdateButtons();
}

void AlbumCoverPage::UpdateButtons() {
  // Having no cover needs no preview: kNone allows Next at once, while kFile without a bitmap
  // leaves only Back.
  SetWizardButtons(m_choice == kNone || m_preview.HasBitmap() ? (PSWIZB_BACK | PSWIZB_NEXT) : PSWIZB_BACK);
}

void AlbumCoverPage::ChooseCollage() {
  kelcore::InterfacePtr<IPath> location;
  if (m_info) KEL::CheckResult(m_info->GetLocation(location.Receive()));
  // Reuse needs both an image and an unchanged folder; a different folder leads to a new run.
  if (m_collageImage && SamePath(m_collageFolder.Get(), location.Get())) {
    m_coverImage = m_collageImage;
  } else if (location) {
    CollageOutcome outcome = RunCollage(m_host, m_hwnd, location.Get());
    ++m_collagesMade;
    // This message has an empty caption, unlike the cover dialog's.
    if (outcome.failed) ShowMessage(m_hwnd, IDS_COLLAGE_FAILED, 0, MB_OK);
    m_collageImage = outcome.image;
    // The folder is kept only alongside an image, so after a run that gave none the next choice of
    // collage runs again.
    m_collageFolder = m_collageImage ? location : kelcore::InterfacePtr<IPath>();
    m_coverImage = m_collageImage;
  } else {
    m_coverImage.Reset();
  }
  ShowCover();
}

LRESULT AlbumCoverPage::OnChoice(WORD, WORD id, HWND, bool&) {
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    // The radio buttons' ids must be consecutive and in the order of Choice: IDC_COVER_COLLAGE + 1
    // gives 1, which is kFile.
    m_choice = static_cast<int>(id - IDC_COVER_COLLAGE);
    winkit::SetRadioIndex(m_hwnd, IDC_COVER_COLLAGE, m_choice);
    EnableWindow(GetDlgItem(m_hwnd, IDC_BROWSE_PICTURE), m_choice == kFile);
    switch (m_choice) {
      case kCollage:
        ChooseCollage();
        break;
      case kFile:
        if (!SameObject(m_fileImage.Get(), m_coverImage.Get())) {
          m_coverImage = m_fileImage;
          ShowCover();
        }
        break;
      default:
        m_coverImage.Reset();
        m_preview.Clear();
        break;
    }
    // Needed after the switch because kNone and an unchanged file image do not pass through
    // ShowCover.
    UpdateButtons();
    return 0;
  });
}

LRESULT AlbumCoverPage::OnBrowse(WORD, WORD, HWND, bool&) {
  kelcore::InterfacePtr<IPath> location;
  // A failure here or in PathText costs only the starting folder; the file dialog still opens.
  if (m_info && KEL_FAILED(m_info->GetLocation(location.Receive()))) location.Reset();
  std::wstring folder;
  try {
    folder = PathText(location.Get());
  } catch (...) {
    KEL::ReportException("tovemo", "the album's folder");
  }
  std::wstring path = ChoosePictureFile(m_hwnd, folder);
  if (path.empty()) return 0;
  try {
    // If loading throws, nothing is assigned, so the earlier picture and the preview stay as they
    // were.
    m_fileImage = LoadCoverPicture(path);
  } catch (...) {
    KEL::ReportException("tovemo", "reading a cover picture");
    ShowMessageWith(m_hwnd, IDS_PICTURE_UNREADABLE, path, kProgramCaptionId, MB_OK | MB_ICONERROR);
    return 0;
  }
  m_coverImage = m_fileImage;
  ShowCover();
  return 0;
}

LRESULT AlbumCoverPage::OnSetActive() {
  EnableWindow(GetDlgItem(m_hwnd, IDC_BROWSE_PICTURE), m_choice == kFile);
  winkit::SetRadioIndex(m_hwnd, IDC_COVER_COLLAGE, m_choice);
  UpdateButtons();
  return 0;
}

LRESULT AlbumCoverPage::OnKillActive() {
  // FALSE lets the page be left; TRUE is the answer that keeps it active.
  return GuardedAnswer(m_hwnd, TRUE, [&]() -> LRESULT {
    m_choice = winkit::GetRadioIndex(m_hwnd, IDC_COVER_COLLAGE);
    image::IImage* cover = m_choice == kNone ? nullptr : m_coverImage.Get();
    KEL::CheckResult(KEL::CheckedDeref(m_info.Get())->SetCover(cover));
    return FALSE;
  });
}

}  // namespace tovemo
