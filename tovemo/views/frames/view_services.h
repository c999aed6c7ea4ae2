// What the program gives the view frames, through their host
// (ProgramHost::FrameServices): the runner of the frames' repository
// operations and of the cover picture dialog, the maker and the pager of
// the hosted HTML information views, and the maker of the album frame's
// thumbnail tab. Where the host has none, the operations run under the
// program's progress dialog, the cover command does nothing and the panes
// and the album frame cannot be created (view_operations.h, hosted_view.h).
// User-interface thread only.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <memory>

#include "hosted_view.h"
#include "repos/repository.h"

namespace tovemo {

class AlbumTabView;
class ProgramHost;

class ViewServices {
 public:
  virtual ~ViewServices() = default;

  // A repository operation under a progress dialog that reports errors,
  // owned by `owner`, against the program's repository.
  virtual void RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) = 0;
  // The modal cover picture dialog of the album (nothing without one).
  virtual void RunCoverPictureDialog(repos::IAlbum* album, HWND owner) = 0;

  // On success the host window (a child of the request's parent) and the
  // view object (one reference for the caller, answering the kind's view
  // interface and IConnectionPointContainer for its events).
  virtual HRESULT MakeView(const HostedViewRequest& request, HWND* host, IUnknown** view) = 0;
  // Shows another page in a hosted view; 1 when it is shown already, 0 on
  // success, or the failure (E_INVALIDARG for a window that is not one of
  // the hosted views).
  virtual HRESULT ShowPage(HWND host, UINT pageId) = 0;

  // The album frame's thumbnail tab for a frame of `host`; null when it
  // cannot be made.
  virtual std::unique_ptr<AlbumTabView> MakeThumbnailView(ProgramHost& host) = 0;
};

}  // namespace tovemo
