// Changes the cover of an existing album: keep the present cover, make a
// collage of the album's folder, take a picture file, or remove the cover.
// IDOK after the cover was changed (or kept), IDCANCEL otherwise.
#pragma once

#include <windows.h>

#include "cover_preview.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "program_host.h"
#include "repos/repository.h"
#include "winkit/dialog.h"


namespace tovemo {

class CoverPictureDialog : public winkit::Dialog {
 public:
  enum Choice { kKeep = 0, kCollage = 1, kFile = 2, kNone = 3 };

  CoverPictureDialog(ProgramHost& host, repos::IAlbum* album);

  INT_PTR Run(HWND owner);
  // How many collages were made while the dialog was open.
  int CollagesMade() const { return m_collagesMade; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnChoice(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnBrowse(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnOk(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnCancel(WORD code, WORD id, HWND control, bool& handled);

  void ShowImage(const kelcore::InterfacePtr<image::IImage>& image);
  void ChooseCollage();
  std::wstring AlbumFolder();
  void UpdateOk();

  ProgramHost& m_host;
  kelcore::InterfacePtr<repos::IAlbum> m_album;
  int m_choice = kKeep;
  kelcore::InterfacePtr<image::IImage> m_presentCover;
  kelcore::InterfacePtr<image::IImage> m_fileImage;
  kelcore::InterfacePtr<image::IImage> m_collageImage;
  kelcore::InterfacePtr<image::IImage> m_shownImage;  // as chosen, before its display copy
  CoverPreview m_preview;
  int m_collagesMade = 0;
};

}  // namespace tovemo
