/*
 * Lets the user keep, replace or remove an album's cover, with a preview. The choices offer the
 * present cover, a collage of the album's folder, a chosen file or no picture. ShowImage puts an
 * image in m_shownImage and the preview, and UpdateOk then decides whether OK is available. The
 * three images are kept separately, so switching between choices can show one again without making
 * or loading it anew. Only OnOk writes to the album.
 */
#include "cover_picture_dialog.h"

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

CoverPictureDialog::CoverPictureDialog(ProgramHost& host, repos::IAlbum* album) : m_host(host), m_album(album) {}

INT_PTR CoverPictureDialog::Run(HWND owner) { return DoModal(owner, IDD_COVER_PICTURE); }

bool CoverPictureDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                              LRESULT& result) {
  static const winkit::MessageEntry<CoverPictureDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &CoverPictureDialog::OnInitDialog),
      winkit::OnCommandRange(IDC_COVER_KEEP, IDC_COVER_NONE, BN_CLICKED, &CoverPictureDialog::OnChoice),
      winkit::OnCommand(IDC_BROWSE_PICTURE, BN_CLICKED, &CoverPictureDialog::OnBrowse),
      winkit::OnCommand(IDOK, &CoverPictureDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &CoverPictureDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT CoverPictureDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  // The preview needs its control before ShowImage below can use it.
  m_preview.Attach(Item(IDC_COVER_PREVIEW));
  winkit::SetRadioIndex(m_hwnd, IDC_COVER_KEEP, m_choice);
  EnableWindow(Item(IDC_BROWSE_PICTURE), m_choice == kFile);
  int32 exists = 0;
  // A null album, a failing query and a zero answer all count as gone.
  bool gone = !m_album || KEL_FAILED(m_album->Exists(&exists)) || !exists;
  if (gone) {
    for (int id : {IDC_COVER_KEEP, IDC_COVER_COLLAGE, IDC_COVER_FILE, IDC_COVER_NONE, IDC_BROWSE_PICTURE})
      EnableWindow(Item(id), FALSE);
    ShowMessage(m_hwnd, IDS_ALBUM_GONE, kProgramCaptionId, MB_OK | MB_ICONERROR);
  } else {
    // An album whose cover cannot be read is treated as having none.
    if (KEL_FAILED(m_album->GetCover(nullptr, m_presentCover.Receive()))) m_presentCover.Reset();
    ShowImage(m_presentCover);
  }
  UpdateOk();
  winkit::CenterWindow(m_hwnd);
  return TRUE;
}

void CoverPictureDialog::ShowImage(const kelcore::InterfacePtr<image::IImage>& image) {
  m_shownImage = image;
  kelcore::InterfacePtr<image::IImage> shown = image;
  m_preview.Show(m_hwnd, shown);
  UpdateOk();
}

// Keep and none need no picture; collage and file enable OK only with a bitmap in the preview.
void CoverPictureDialog::UpdateOk() {
  EnableWindow(Item(IDOK), m_choice == kKeep || m_choice == kNone || m_preview.HasBitmap());
}

std::wstring CoverPictureDialog::AlbumFolder() {
  kelcore::InterfacePtr<IPath> location;
  if (!m_album || KEL_FAILED(m_album->GetLocation(location.Receive()))) return std::wstring();
  return PathText(location.Get());
}

// A finished collage is kept and reused. A failed or cancelled one leaves m_collageImage null, so
// choosing the collage again starts a new run.
void CoverPictureDialog::ChooseCollage() {
  try {
    if (m_collageImage) {
      if (!SameObject(m_collageImage.Get(), m_shownImage.Get())) ShowImage(m_collageImage);
      return;
    }
    kelcore::InterfacePtr<IPath> location;
    KEL::CheckResult(KEL::CheckedDeref(m_album.Get())->GetLocation(location.Receive()));
    if (location) {
      CollageOutcome outcome = RunCollage(m_host, m_hwnd, location.Get());
      ++m_collagesMade;
      if (outcome.failed) ShowMessage(m_hwnd, IDS_COLLAGE_FAILED, kProgramCaptionId, MB_OK | MB_ICONERROR);
      m_collageImage = outcome.image;
    }
    ShowImage(m_collageImage);
  } catch (...) {
    KEL::ReportException("tovemo", "making the album's collage");
    // Drops the picture of the previous choice, so OK cannot store it as the collage.
    m_shownImage.Reset();
    m_preview.Clear();
    UpdateOk();
  }
}

LRESULT CoverPictureDialog::OnChoice(WORD, WORD id, HWND, bool&) {
  // The radio ids run in the order of the choice values, so the offset from IDC_COVER_KEEP is the
  // choice.
  m_choice = static_cast<int>(id - IDC_COVER_KEEP);
  EnableWindow(Item(IDC_BROWSE_PICTURE), m_choice == kFile);
  switch (m_choice) {
    case kKeep:
      // Showing is skipped when the picture is already the one in the preview.
      if (!SameObject(m_shownImage.Get(), m_presentCover.Get())) ShowImage(m_presentCover);
      break;
    case kCollage:
      ChooseCollage();
      break;
    case kFile:
      if (!SameObject(m_fileImage.Get(), m_shownImage.Get())) ShowImage(m_fileImage);
      break;
    default:
      m_shownImage.Reset();
      m_preview.Clear();
      break;
  }
  UpdateOk();
  return 0;
}

LRESULT CoverPictureDialog::OnBrowse(WORD, WORD, HWND, bool&) {
  std::wstring path = ChoosePictureFile(m_hwnd, AlbumFolder());
  if (path.empty()) return 0;
  try {
    // If loading throws, the assignment does not happen and an earlier chosen picture stays
    // available.
    m_fileImage = LoadCoverPicture(path);
  } catch (...) {
    KEL::ReportException("tovemo", "reading a cover picture");
    ShowMessageWith(m_hwnd, IDS_PICTURE_UNREADABLE, path, kProgramCaptionId, MB_OK | MB_ICONERROR);
    return 0;
  }
  ShowImage(m_fileImage);
  return 0;
}

LRESULT CoverPictureDialog::OnOk(WORD, WORD, HWND, bool&) {
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    m_choice = winkit::GetRadioIndex(m_hwnd, IDC_COVER_KEEP);
    // Keep closes without touching the album; none passes null to SetCover. When storing fails the
    // dialog stays open.
    if (m_choice != kKeep) {
      image::IImage* cover = m_choice == kNone ? nullptr : m_shownImage.Get();
      if (!m_album || KEL_FAILED(m_album->SetCover(cover))) {
        ShowMessage(m_hwnd, IDS_COVER_NOT_STORED, kProgramCaptionId, MB_OK | MB_ICONERROR);
        return 0;
      }
    }
    EndDialog(IDOK);
    return 0;
  });
}

LRESULT CoverPictureDialog::OnCancel(WORD, WORD, HWND, bool&) {
  EndDialog(IDCANCEL);
  return 0;
}

}  // namespace tovemo
