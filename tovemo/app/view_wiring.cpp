#include "view_wiring.h"

#include <map>
#include <memory>

#include "album_view_frame.h"
#include "cover_picture_dialog.h"
#include "thumbnail_tab_view.h"
#include "ui.h"
#include "ui/exports.h"
#include "view_host.h"
#include "winkit/ax_host.h"

namespace tovemo {
namespace {

ViewWiring* g_published = nullptr;
ViewEnvironment* g_environment = nullptr;

// The page state of each hosted view by its host window, so the pager
// knows the page shown. The host window itself must stay the host's own
// (its control is found through its window procedure), so an entry is
// dropped once its window is gone, on the next use of the table; a new
// host that gets a handle again replaces the old entry.
std::map<HWND, std::unique_ptr<ViewHost>>& Views() {
  static std::map<HWND, std::unique_ptr<ViewHost>> views;
  return views;
}

void DropGoneViews() {
  auto& views = Views();
  for (auto it = views.begin(); it != views.end();) {
    it = IsWindow(it->first) ? std::next(it) : views.erase(it);
  }
}

// The ui view object of a kind, as IUnknown.
HRESULT CreateInfoView(InfoViewKind kind, IUnknown** view) {
  *view = nullptr;
  switch (kind) {
    case InfoViewKind::kCategory: {
      ICategoryInfoView* made = nullptr;
      const HRESULT hr = UICreateCategoryInfoView(&made);
      *view = made;
      return hr;
    }
    case InfoViewKind::kAlbum: {
      IAlbumInfoView* made = nullptr;
      const HRESULT hr = UICreateAlbumInfoView(&made);
      *view = made;
      return hr;
    }
    case InfoViewKind::kPicture: {
      IPictureInfoView* made = nullptr;
      const HRESULT hr = UICreatePictureInfoView(&made);
      *view = made;
      return hr;
    }
  }
  return E_INVALIDARG;
}

}  // namespace

ViewWiring::ViewWiring(ViewEnvironment& environment, ProgramHost& host)
    : m_environment(environment), m_host(host) {}

ViewWiring::~ViewWiring() { Withdraw(); }

bool ViewWiring::Publish() {
  if (m_published) return true;
  if (g_published) return false;
  g_published = this;
  g_environment = &m_environment;
  SetViewOperations(this);
  SetInfoViewMaker(&ViewWiring::MakeView);
  SetInfoViewPager(&ViewWiring::ShowPage);
  SetThumbnailViewMaker(&MakeThumbnailTabView);
  m_published = true;
  return true;
}

void ViewWiring::Withdraw() {
  if (!m_published) return;
  SetThumbnailViewMaker(nullptr);
  SetInfoViewPager(nullptr);
  SetInfoViewMaker(nullptr);
  SetViewOperations(nullptr);
  g_environment = nullptr;
  g_published = nullptr;
  m_published = false;
  DropGoneViews();
}

void ViewWiring::RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) {
  RunUnderProgressDialog(m_host, operation, owner);
}

void ViewWiring::RunCoverPictureDialog(repos::IAlbum* album, HWND owner) {
  if (!album) return;
  CoverPictureDialog dialog(m_host, album);
  dialog.Run(owner);
}

HRESULT ViewWiring::MakeView(const HostedViewRequest& request, HWND* host, IUnknown** view) {
  if (!host || !view) return E_POINTER;
  *host = nullptr;
  *view = nullptr;
  if (!g_environment) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    IUnknown* control = nullptr;
    HRESULT hr = CreateInfoView(request.kind, &control);
    if (FAILED(hr)) return hr;
    if (!control) return E_POINTER;
    DropGoneViews();
    // The pane keeps the control; the host window holds it too.
    std::unique_ptr<ViewHost> hosted(new ViewHost(g_environment));
    HWND window = hosted->Create(request.parent, control, request.pageId, nullptr, request.id);
    if (!window) {
      control->Release();
      return E_FAIL;
    }
    if (ViewHost::IsInPlaceActive(control)) winkit::AxAddMessageFilter(window);
    Views()[window] = std::move(hosted);
    *host = window;
    *view = control;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ViewWiring::ShowPage(HWND host, UINT pageId) {
  DropGoneViews();
  auto found = Views().find(host);
  if (found == Views().end()) return E_INVALIDARG;
  try {
    return found->second->ShowPage(pageId);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

size_t ViewWiring::LiveViews() {
  DropGoneViews();
  return Views().size();
}

}  // namespace tovemo
