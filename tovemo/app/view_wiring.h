// What the program gives the view frames (ViewServices): the maker of the
// hosted HTML information views (a ui view in an ActiveX host window with
// its page), the pager that switches a hosted view's page, the runner of
// the frames' repository operations and cover dialog, and the maker of the
// album frame's thumbnail tab. Published as the application services'
// FrameServices before the main frame is created and withdrawn after it is
// gone. User-interface thread only.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "hosted_view.h"
#include "view_services.h"

namespace tovemo {

class ApplicationServices;
class ViewHost;

class ViewWiring : public ViewServices {
 public:
  // The services are the hosted views' environment and the dialogs' host;
  // they must outlive the wiring.
  explicit ViewWiring(ApplicationServices& services);
  ~ViewWiring() override;
  ViewWiring(const ViewWiring&) = delete;
  ViewWiring& operator=(const ViewWiring&) = delete;

  // One wiring is published at a time; a second Publish while another is
  // published is refused (false).
  bool Publish();
  void Withdraw();
  // Whether the services hand out this wiring now.
  bool Published() const;

  // Under the program's progress dialog with errors reported, against the
  // host's repository.
  void RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) override;
  void RunCoverPictureDialog(repos::IAlbum* album, HWND owner) override;
  HRESULT MakeView(const HostedViewRequest& request, HWND* host, IUnknown** view) override;
  HRESULT ShowPage(HWND host, UINT pageId) override;
  // The thumbnail view container (MakeThumbnailTabView).
  std::unique_ptr<AlbumTabView> MakeThumbnailView(ProgramHost& host) override;

  // How many hosted views of this wiring exist now (their host windows not
  // yet destroyed).
  size_t LiveViews();

 private:
  void DropGoneViews();

  ApplicationServices& m_services;
  // The page state of each hosted view by its host window, so the pager
  // knows the page shown. The host window itself must stay the host's own
  // (its control is found through its window procedure), so an entry is
  // dropped once its window is gone, on the next use of the table; a new
  // host that gets a handle again replaces the old entry.
  std::map<HWND, std::unique_ptr<ViewHost>> m_views;
};

}  // namespace tovemo
