// What the frames reach through their host's services: the operations
// runner and the maker and pager of hosted views, with what stands in
// where the host has no services.
#include "hosted_view.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/errors.h"
#include "one_call_operations.h"
#include "progress_dialog.h"
#include "view_operations.h"
#include "view_services.h"

namespace tovemo {
namespace {

// The services' runner, or the program's progress dialog.
void RunOperation(ProgramHost& host, IRepositoryOperation* operation, HWND owner) {
  if (ViewServices* services = host.FrameServices()) {
    services->RunRepositoryOperation(operation, owner);
    return;
  }
  RunUnderProgressDialog(host, operation, owner);
}

}  // namespace

void RunUnderProgressDialog(ProgramHost& host, IRepositoryOperation* operation, HWND owner) {
  ProgressDialog dialog(host, true);
  dialog.RunRepositoryOperation(host.Repository(), operation, owner);
}

// True means only that the operation was handed to RunOperation, which returns nothing, so a
// failed operation still gives true.
bool RunCategoryViewOperation(ProgramHost& host, repos::ICategory* category, HWND owner) {
  if (!category) return false;
  kelcore::InterfacePtr<IRepositoryOperation> operation(new CategoryViewOperation(category));
  RunOperation(host, operation.Get(), owner);
  return true;
}

bool RunAlbumLocationOperation(ProgramHost& host, repos::IAlbum* album, HWND owner) {
  if (!album) return false;
  kelcore::InterfacePtr<IRepositoryOperation> operation(new AlbumLocationOperation(album));
  RunOperation(host, operation.Get(), owner);
  return true;
}

void RunAlbumRelocateOperation(ProgramHost& host, repos::IAlbum* album, IPath* folder, HWND owner) {
  // With no return value to report a missing target, a null album or folder throws before any
  // operation is made.
  if (!album || !folder) KEL::ThrowComError(KEL_E_POINTER);
  kelcore::InterfacePtr<IRepositoryOperation> operation(new AlbumRelocateOperation(album, folder));
  RunOperation(host, operation.Get(), owner);
}

// Both outputs are cleared before the host is asked for its services, so they are null when
// CLASS_E_CLASSNOTAVAILABLE comes back.
HRESULT MakeInfoView(ProgramHost& host, const HostedViewRequest& request, HWND* window, IUnknown** view) {
  if (!window || !view) return E_POINTER;
  *window = nullptr;
  *view = nullptr;
  ViewServices* services = host.FrameServices();
  if (!services) return CLASS_E_CLASSNOTAVAILABLE;
  HRESULT hr = services->MakeView(request, window, view);
  // Success must deliver both halves. If MakeView returns S_OK with a window but no view, the
  // window is destroyed, both outputs go back to null and the caller gets E_FAIL with nothing to
  // free. A failure code from MakeView passes through unchanged.
  if (SUCCEEDED(hr) && (!*window || !*view)) {
    if (*view) (*view)->Release();
    if (*window) DestroyWindow(*window);
    *window = nullptr;
    *view = nullptr;
    hr = E_FAIL;
  }
  return hr;
}

// The 1 for a page already shown equals S_FALSE and passes SUCCEEDED, so only a comparison with
// S_OK tells a real switch.
HRESULT ShowInfoViewPage(ProgramHost& host, HWND window, UINT pageId) {
  ViewServices* services = host.FrameServices();
  return services ? services->ShowPage(window, pageId) : E_NOTIMPL;
}

}  // namespace tovemo
