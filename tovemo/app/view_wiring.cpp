/*
 * Supplies the view frames with hosted HTML views, page switching and dialogs. MakeView creates a
 * ui control, puts it in a host window and files the ViewHost in m_views under that window's
 * handle; ShowPage later finds it there by the same handle. Nothing here is told when a host
 * window is destroyed, so the code that reads or fills the table first sweeps out entries whose
 * window is gone.
 */
#include "view_wiring.h"

#include "album_view_frame.h"
#include "application_services.h"
#include "cover_picture_dialog.h"
#include "thumbnail_tab_view.h"
#include "ui.h"
#include "ui/exports.h"
#include "view_host.h"
#include "view_operations.h"
#include "winkit/ax_host.h"

namespace tovemo {
namespace {

// The ui view object of a kind, as IUnknown.
HRESULT CreateInfoView(InfoViewKind kind, IUnknown** view) {
  *view = nullptr;
  switch (kind) {
    case InfoViewKind::kCategory: {
      ICategoryInfoView* made = nullptr;
      // The typed local is needed because each creator fills its own interface type. Widening it
      // to IUnknown adds no reference, so the caller takes over the one made here.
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

ViewWiring::ViewWiring(ApplicationServices& services) : m_services(services) {}

ViewWiring::~ViewWiring() { Withdraw(); }

bool ViewWiring::Publish() { return m_services.PublishFrameServices(this); }

void ViewWiring::Withdraw() {
  // Makes a second call harmless, and keeps the destructor of a wiring that was never published
  // from withdrawing another one.
  if (!Published()) return;
  m_services.WithdrawFrameServices(this);
  DropGoneViews();
}

bool ViewWiring::Published() const { return m_services.FrameServices() == this; }

void ViewWiring::RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) {
  RunUnderProgressDialog(m_services, operation, owner);
}

void ViewWiring::RunCoverPictureDialog(repos::IAlbum* album, HWND owner) {
  if (!album) return;
  CoverPictureDialog dialog(m_services, album);
  dialog.Run(owner);
}

HRESULT ViewWiring::MakeView(const HostedViewRequest& request, HWND* host, IUnknown** view) {
  if (!host || !view) return E_POINTER;
  *host = nullptr;
  *view = nullptr;
  try {
    IUnknown* control = nullptr;
    HRESULT hr = CreateInfoView(request.kind, &control);
    if (FAILED(hr)) return hr;
    if (!control) return E_POINTER;
    // Sweeping before the new window exists means a reused handle cannot meet a stale entry.
    DropGoneViews();
    // The pane keeps the control; the host window holds it too.
    std::unique_ptr<ViewHost> hosted(new ViewHost(&m_services));
    HWND window = hosted->Create(request.parent, control, request.pageId, nullptr, request.id);
    if (!window) {
      // Until the caller receives the control, its reference belongs to this method and must be
      // given back on failure.
      control->Release();
      return E_FAIL;
    }
    if (ViewHost::IsInPlaceActive(control)) winkit::AxAddMessageFilter(window);
    // The table now owns the ViewHost, which has to outlive this call for ShowPage to work.
    m_views[window] = std::move(hosted);
    *host = window;
    *view = control;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ViewWiring::ShowPage(HWND host, UINT pageId) {
  DropGoneViews();
  auto found = m_views.find(host);
  if (found == m_views.end()) return E_INVALIDARG;
  try {
    return found->second->ShowPage(pageId);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

std::unique_ptr<AlbumTabView> ViewWiring::MakeThumbnailView(ProgramHost& host) {
  try {
    return MakeThumbnailTabView(host);
  } catch (...) {
    return nullptr;
  }
}

size_t ViewWiring::LiveViews() {
  DropGoneViews();
  return m_views.size();
}

void ViewWiring::DropGoneViews() {
  for (auto it = m_views.begin(); it != m_views.end();) {
    // erase returns the following entry, so the loop header must not advance as well.
    it = IsWindow(it->first) ? std::next(it) : m_views.erase(it);
  }
}

}  // namespace tovemo
