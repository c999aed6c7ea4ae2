/*
 * Connects an HTML view of an album to the program's album objects. The overrides create the
 * dispatch wrapper and put it into the view; actions coming back from the view open an address,
 * ask the parent window for thumbnails or start the cover dialog.
 */
#include "album_info_pane.h"

#include "open_url.h"
#include "picture_info_pane.h"
#include "ui.h"
#include "ui/exports.h"
#include "view_services.h"
#include "winkit/dialog.h"

namespace tovemo {

AlbumInfoPane::AlbumInfoPane(ProgramHost& host)
    : InfoPane(host, DIID__IAlbumInfoViewEvents, InfoViewKind::kAlbum, kAlbumInfoPage) {}

HRESULT AlbumInfoPane::CreateDispatch(IDispatch** out) {
  // Starts as null so that the caller's pointer is set even if creation fails.
  IAlbumDispatch* dispatch = nullptr;
  HRESULT hr = UICreateAlbumDispatch(&dispatch);
  *out = dispatch;
  return hr;
}

HRESULT AlbumInfoPane::PutResource(IUnknown* view, IDispatch* dispatch) {
  IAlbumInfoView* info = nullptr;
  HRESULT hr = view->QueryInterface(IID_IAlbumInfoView, reinterpret_cast<void**>(&info));
  if (FAILED(hr)) return hr;
  IAlbumDispatch* album = nullptr;
  // Without a dispatch, or with one of another kind, album stays null and the view is given null.
  if (dispatch) dispatch->QueryInterface(IID_IAlbumDispatch, reinterpret_cast<void**>(&album));
  hr = info->put_album(album);
  if (album) album->Release();
  info->Release();
  return hr;
}

void AlbumInfoPane::OnViewAction(long action, const VARIANT* argument) {
  if (action == UIAction_Open) {
    if (argument) OpenUrl(*argument);
  } else if (action == UIAction_ShowThumbnailView) {
    HWND parent = GetParent(m_hwnd);
    if (parent) SendMessageW(parent, WM_SHOWTHUMBNAILS, 0, 0);
  } else if (action == UIAction_AlbumChangeCover) {
    // The album the view shows, through its own wrapper.
    IAlbumInfoView* info = nullptr;
    if (!View() || FAILED(View()->QueryInterface(IID_IAlbumInfoView, reinterpret_cast<void**>(&info)))) return;
    IAlbumDispatch* wrapper = nullptr;
    info->get_album(&wrapper);
    info->Release();
    if (!wrapper) return;
    void* handle = nullptr;
    wrapper->get_Handle(&handle);
    repos::IAlbum* album = static_cast<repos::IAlbum*>(handle);
    ViewServices* services = Host().FrameServices();
    // The wrapper can go before the modal dialog runs: the handle carries a reference of its own,
    // released at the end.
    wrapper->Release();
    if (!album) return;
    if (services) services->RunCoverPictureDialog(album, winkit::ModalOwnerFrom(m_hwnd));
    album->Release();  // get_Handle hands out a reference
  }
}

}  // namespace tovemo
