// The HTML information views the panes host. A pane asks its host's
// services (ViewServices::MakeView) for its view: the program's maker
// creates the ui view object (UICreateCategoryInfoView,
// UICreateAlbumInfoView, UICreatePictureInfoView) and hosts it in an
// ActiveX host window with its page (ViewHost::Create); without services
// a pane cannot be created.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace tovemo {

class ProgramHost;

enum class InfoViewKind { kCategory, kAlbum, kPicture };

struct HostedViewRequest {
  InfoViewKind kind;
  UINT pageId;  // 10004 category, 10003 album, 10005 picture
  HWND parent;
  UINT id;
};

// The view of the host's services (ViewServices::MakeView):
// CLASS_E_CLASSNOTAVAILABLE without services, E_FAIL (and neither) when a
// success left out the window or the view.
HRESULT MakeInfoView(ProgramHost& host, const HostedViewRequest& request, HWND* window, IUnknown** view);

// ViewServices::ShowPage of the host's services; E_NOTIMPL without them.
HRESULT ShowInfoViewPage(ProgramHost& host, HWND window, UINT pageId);

}  // namespace tovemo
