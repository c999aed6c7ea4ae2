/*
 * Assembles and runs the sheet for creating a category. Run makes one category description and
 * shares it between the name and access pages; the finish page's factory builds a
 * CreateCategoryOperation from it.
 */
#include "category_wizard.h"

#include "dialog_messages.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelaux/path.h"  // one_call_operations.h needs IPath complete
#include "one_call_operations.h"
#include "skinpak/resource_ids.h"

namespace tovemo {

CategoryWizard::CategoryWizard(ProgramHost& host)
    : SheetWindow(IDS_NEW_CATEGORY),
      m_host(host),
      m_access(host),
      m_finish(host, IDD_CATEGORY_FINISH_PAGE, IDS_CATEGORY_FINISH_TITLE, [this](repos::IRepository* repository) {
        return kelcore::InterfacePtr<IRepositoryOperation>(new CreateCategoryOperation(repository, m_info.Get()));
      }) {
  SetWizard97(IDB_CATEGORY_WIZARD_HEADER);
}

INT_PTR CategoryWizard::Run(HWND parent) {
  if (!m_host.Repository()) {
    ShowMessage(parent, IDS_NO_REPOSITORY, 0, MB_OK);
    return 0;
  }
  try {
    // Must precede SetDescription, since the pages are given the pointer as it stands at that
    // moment.
    if (!m_info) KEL::CreateByCid(repos::kCategoryInfoCid, m_info.Receive());
    m_name.SetDescription(m_info.Get());
    m_access.SetDescription(m_info.Get());
    // Pages are added by address and are members, so they live as long as the wizard.
    AddPage(&m_name);
    AddPage(&m_access);
    AddPage(&m_finish);
    return DoModal(parent);
  } catch (...) {
    KEL::ReportException("tovemo", "the category wizard");
    ShowMessage(parent, IDS_CREATE_FAILED, 0, MB_OK);
    return 0;
  }
}

}  // namespace tovemo
