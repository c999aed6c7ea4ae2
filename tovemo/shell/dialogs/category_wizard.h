// The category wizard (caption and header bitmap 132): name, access and
// the finish page that creates the category. Built on its caller's stack
// and run once.
#pragma once

#include <windows.h>

#include "category_pages.h"
#include "finish_page.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "winkit/property_sheet.h"

namespace tovemo {

class CategoryWizard : public winkit::SheetWindow {
 public:
  explicit CategoryWizard(ProgramHost& host);

  // 0 without a repository (string 40016) or when running failed (40001);
  // else the sheet's result.
  INT_PTR Run(HWND parent);
  bool Created() const { return m_finish.Finished(); }

 private:
  ProgramHost& m_host;
  kelcore::InterfacePtr<repos::ICategoryInfo> m_info;
  CategoryNamePage m_name;
  CategoryAccessPage m_access;
  FinishPage m_finish;
};

}  // namespace tovemo
