/*
 * Builds and runs the sheet for creating an album. Run creates one album description, hands it to
 * the first two pages and shows the sheet; the finish page's factory turns the same description
 * into a CreateAlbumOperation.
 */
#include "album_wizard.h"

#include "dialog_messages.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelaux/path.h"  // one_call_operations.h needs IPath complete
#include "one_call_operations.h"
#include "skinpak/resource_ids.h"

namespace tovemo {

AlbumWizard::AlbumWizard(ProgramHost& host, int64 categoryId)
    : SheetWindow(IDS_NEW_ALBUM),
      m_host(host),
      m_categoryId(categoryId),
      m_album(host),
      m_cover(host),
      m_finish(host, IDD_ALBUM_FINISH_PAGE, IDS_ALBUM_FINISH_TITLE, [this](repos::IRepository* repository) {
        // Reads m_info when the page calls this, not at construction, when it is still null; Run
        // fills it before the sheet opens.
        return kelcore::InterfacePtr<IRepositoryOperation>(new CreateAlbumOperation(repository, m_info.Get()));
      }) {
  SetWizard97(IDB_ALBUM_WIZARD_HEADER);
}

INT_PTR AlbumWizard::Run(HWND parent) {
  if (!m_host.Repository()) {
    ShowMessage(parent, IDS_NO_REPOSITORY, 0, MB_OK);
    return 0;
  }
  try {
    if (!m_info) KEL::CreateByCid(repos::kAlbumInfoCid, m_info.Receive());
    // Zero counts as a category id; only negative ones are skipped.
    if (m_categoryId >= 0) KEL::CheckResult(m_info->SetCategoryId(m_categoryId));
    m_album.SetDescription(m_info.Get());
    m_cover.SetDescription(m_info.Get());
    AddPage(&m_album);
    AddPage(&m_cover);
    AddPage(&m_finish);
    return DoModal(parent);
  } catch (...) {
    KEL::ReportException("tovemo", "the album wizard");
    ShowMessage(parent, IDS_CREATE_FAILED, 0, MB_OK);
    return 0;
  }
}

}  // namespace tovemo
