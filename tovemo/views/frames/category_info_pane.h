// The category tab: ui's HTML category information view (page 10004) over
// a dispatch wrapper of the bound category. The view's "show album info"
// action asks the application window to open that album. A change of the
// category (an album made, moved or removed, a new name) loads the page
// again, since it shows the album count and list.
#pragma once

#include "info_pane.h"

namespace tovemo {

constexpr UINT WM_OPENALBUM = 0x8C86;
constexpr UINT kCategoryInfoPage = 10004;

class CategoryInfoPane : public InfoPane<repos::ICategory> {
 public:
  explicit CategoryInfoPane(ProgramHost& host);

  void OnViewAction(long action, const VARIANT* argument) override;

 protected:
  HRESULT CreateDispatch(IDispatch** out) override;
  HRESULT PutResource(IUnknown* view, IDispatch* dispatch) override;
};

}  // namespace tovemo
