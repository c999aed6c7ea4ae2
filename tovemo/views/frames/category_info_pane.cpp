/*
 * Supplies the category's own steps to the shared pane: making the dispatch wrapper, putting it
 * into the view, and turning the view's album action into a WM_OPENALBUM message to the
 * application window.
 */
#include "category_info_pane.h"

#include <stdint.h>

#include "ui.h"
#include "ui/exports.h"
#include "winkit/posted_records.h"
#include "winkit/variant_id.h"

namespace tovemo {

CategoryInfoPane::CategoryInfoPane(ProgramHost& host)
    : InfoPane(host, DIID__ICategoryInfoViewEvents, InfoViewKind::kCategory, kCategoryInfoPage) {}

HRESULT CategoryInfoPane::CreateDispatch(IDispatch** out) {
  ICategoryDispatch* dispatch = nullptr;
  HRESULT hr = UICreateCategoryDispatch(&dispatch);
  *out = dispatch;
  return hr;
}

HRESULT CategoryInfoPane::PutResource(IUnknown* view, IDispatch* dispatch) {
  ICategoryInfoView* info = nullptr;
  HRESULT hr = view->QueryInterface(IID_ICategoryInfoView, reinterpret_cast<void**>(&info));
  if (FAILED(hr)) return hr;
  ICategoryDispatch* category = nullptr;
  // With a null dispatch, or one lacking the interface, category stays null and put_category is
  // called with null.
  if (dispatch) dispatch->QueryInterface(IID_ICategoryDispatch, reinterpret_cast<void**>(&category));
  hr = info->put_category(category);
  if (category) category->Release();
  info->Release();
  return hr;
}

void CategoryInfoPane::OnViewAction(long action, const VARIANT* argument) {
  if (action != UIAction_ShowAlbumInfoView || !argument) return;
  int64_t id = -1;
  // An id of 0 passes, negative ones are dropped.
  if (FAILED(winkit::VariantToId(*argument, &id)) || id < 0) return;
  HWND application = Host().ApplicationWindow();
  // Passes the address of a local, which is valid only until this method returns.
  if (application) winkit::SendPointer(application, WM_OPENALBUM, 0, &id);
}

}  // namespace tovemo
