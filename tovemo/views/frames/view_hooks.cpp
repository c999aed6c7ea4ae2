// What the program publishes for the frames: the operations runner and the
// maker of hosted views.
#include "hosted_view.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/errors.h"
#include "one_call_operations.h"
#include "progress_dialog.h"
#include "view_operations.h"

namespace tovemo {
namespace {

ViewOperations* g_operations = nullptr;
InfoViewMaker g_maker = nullptr;
InfoViewPager g_pager = nullptr;

// The published runner, or the program's progress dialog.
void RunOperation(ProgramHost& host, IRepositoryOperation* operation, HWND owner) {
  if (g_operations) {
    g_operations->RunRepositoryOperation(operation, owner);
    return;
  }
  RunUnderProgressDialog(host, operation, owner);
}

}  // namespace

void RunUnderProgressDialog(ProgramHost& host, IRepositoryOperation* operation, HWND owner) {
  ProgressDialog dialog(host, true);
  dialog.RunRepositoryOperation(host.Repository(), operation, owner);
}

ViewOperations* PublishedViewOperations() {
  return g_operations;
}

void SetViewOperations(ViewOperations* operations) {
  g_operations = operations;
}

bool RunCategoryViewOperation(ProgramHost& host, repos::ICategory* category, HWND owner) {
  if (!category) return false;
  kel::InterfacePtr<IRepositoryOperation> operation(new CategoryViewOperation(category));
  RunOperation(host, operation.Get(), owner);
  return true;
}

bool RunAlbumLocationOperation(ProgramHost& host, repos::IAlbum* album, HWND owner) {
  if (!album) return false;
  kel::InterfacePtr<IRepositoryOperation> operation(new AlbumLocationOperation(album));
  RunOperation(host, operation.Get(), owner);
  return true;
}

void RunAlbumRelocateOperation(ProgramHost& host, repos::IAlbum* album, IPath* folder, HWND owner) {
  if (!album || !folder) KEL::ThrowComError(KEL_E_POINTER);
  kel::InterfacePtr<IRepositoryOperation> operation(new AlbumRelocateOperation(album, folder));
  RunOperation(host, operation.Get(), owner);
}

void SetInfoViewMaker(InfoViewMaker maker) {
  g_maker = maker;
}

HRESULT MakeInfoView(const HostedViewRequest& request, HWND* host, IUnknown** view) {
  if (!host || !view) return E_POINTER;
  *host = nullptr;
  *view = nullptr;
  if (!g_maker) return CLASS_E_CLASSNOTAVAILABLE;
  HRESULT hr = g_maker(request, host, view);
  if (SUCCEEDED(hr) && (!*host || !*view)) {
    if (*view) (*view)->Release();
    if (*host) DestroyWindow(*host);
    *host = nullptr;
    *view = nullptr;
    hr = E_FAIL;
  }
  return hr;
}

void SetInfoViewPager(InfoViewPager pager) {
  g_pager = pager;
}

HRESULT ShowInfoViewPage(HWND host, UINT pageId) {
  return g_pager ? g_pager(host, pageId) : E_NOTIMPL;
}

}  // namespace tovemo
