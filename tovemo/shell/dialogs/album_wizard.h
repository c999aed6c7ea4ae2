// The album wizard (caption and header bitmap 131): folder, name and
// category, the cover, and the finish page that creates the album. Built
// on its caller's stack and run once.
#pragma once

#include <windows.h>

#include "album_cover_page.h"
#include "album_page.h"
#include "finish_page.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "winkit/property_sheet.h"

namespace tovemo {

class AlbumWizard : public winkit::SheetWindow {
 public:
  // `categoryId`: the category to preselect, negative for none.
  explicit AlbumWizard(ProgramHost& host, int64 categoryId = -1);

  // 0 without a repository (string 40016) or when running failed (40001);
  // else the sheet's result.
  INT_PTR Run(HWND parent);
  bool Created() const { return m_finish.Finished(); }
  const AlbumPage& Album() const { return m_album; }
  const AlbumCoverPage& Cover() const { return m_cover; }

 private:
  ProgramHost& m_host;
  int64 m_categoryId;
  kelcore::InterfacePtr<repos::IAlbumInfo> m_info;
  AlbumPage m_album;
  AlbumCoverPage m_cover;
  FinishPage m_finish;
};

}  // namespace tovemo
