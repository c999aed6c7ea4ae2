// What the program gives the view frames: the maker of the hosted HTML
// information views (a ui view in an ActiveX host window with its page),
// the pager that switches a hosted view's page, the runner of the frames'
// repository operations and cover dialog, and the maker of the album
// frame's thumbnail tab. Published before the main
// frame is created and withdrawn after it is gone, in reverse order.
// User-interface thread only.
#pragma once

#include <windows.h>

#include "hosted_view.h"
#include "view_operations.h"

namespace tovemo {

class ProgramHost;
class ViewEnvironment;

class ViewWiring : public ViewOperations {
 public:
  // Both must outlive the wiring.
  ViewWiring(ViewEnvironment& environment, ProgramHost& host);
  ~ViewWiring() override;
  ViewWiring(const ViewWiring&) = delete;
  ViewWiring& operator=(const ViewWiring&) = delete;

  // One wiring is published at a time; a second Publish while another is
  // published is refused (false).
  bool Publish();
  void Withdraw();
  bool Published() const { return m_published; }

  // Under the program's progress dialog with errors reported, against the
  // host's repository.
  void RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) override;
  void RunCoverPictureDialog(repos::IAlbum* album, HWND owner) override;

  // The published maker and pager (what the panes reach through
  // MakeInfoView and ShowInfoViewPage).
  static HRESULT MakeView(const HostedViewRequest& request, HWND* host, IUnknown** view);
  static HRESULT ShowPage(HWND host, UINT pageId);
  // How many hosted views exist now (their host windows not yet destroyed).
  static size_t LiveViews();

 private:
  ViewEnvironment& m_environment;
  ProgramHost& m_host;
  bool m_published = false;
};

}  // namespace tovemo
