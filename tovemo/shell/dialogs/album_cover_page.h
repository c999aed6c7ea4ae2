// The album wizard's cover page: a collage of the folder's pictures (made
// once per folder and reused), a picture file, or no cover.
#pragma once

#include "cover_preview.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "program_host.h"
#include "repos/repository.h"
#include "winkit/property_sheet.h"


namespace tovemo {

class AlbumCoverPage : public winkit::PropertyPage {
 public:
  // The values double as the radio buttons' offsets from IDC_COVER_COLLAGE, so their order must
  // match the control ids.
  enum Choice { kCollage = 0, kFile = 1, kNone = 2 };

  explicit AlbumCoverPage(ProgramHost& host);
  void SetDescription(repos::IAlbumInfo* info) { m_info = kelcore::InterfacePtr<repos::IAlbumInfo>(info); }
  int CollagesMade() const { return m_collagesMade; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnSetActive() override;
  LRESULT OnKillActive() override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnChoice(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnBrowse(WORD code, WORD id, HWND control, bool& handled);

  void ShowCover();
  void ChooseCollage();
  void UpdateButtons();

  ProgramHost& m_host;
  kelcore::InterfacePtr<repos::IAlbumInfo> m_info;
  int m_choice = kCollage;
  // Kept while another choice is active, so going back to kFile shows the picture again without
  // browsing.
  kelcore::InterfacePtr<image::IImage> m_fileImage;
  kelcore::InterfacePtr<image::IImage> m_collageImage;
  // The folder m_collageImage was made from; null while there is no such image.
  kelcore::InterfacePtr<IPath> m_collageFolder;
  // The image for the current choice: one of the two above, the album's earlier cover, or null.
  // OnKillActive stores this one.
  kelcore::InterfacePtr<image::IImage> m_coverImage;
  CoverPreview m_preview;
  int m_collagesMade = 0;
};

}  // namespace tovemo
