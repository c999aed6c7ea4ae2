// The HTML information views the panes host. A pane asks the published
// maker for its view: the program's maker creates the ui view object
// (UICreateCategoryInfoView, UICreateAlbumInfoView, UICreatePictureInfoView)
// and hosts it in an ActiveX host window with its page (ViewHost::Create);
// without a maker a pane cannot be created.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace tovemo {

enum class InfoViewKind { kCategory, kAlbum, kPicture };

struct HostedViewRequest {
  InfoViewKind kind;
  UINT pageId;  // 10004 category, 10003 album, 10005 picture
  HWND parent;
  UINT id;
};

// On success the host window (a child of the parent) and the view object
// (one reference for the caller, answering the kind's view interface and
// IConnectionPointContainer for its events).
typedef HRESULT (*InfoViewMaker)(const HostedViewRequest& request, HWND* host, IUnknown** view);

void SetInfoViewMaker(InfoViewMaker maker);
HRESULT MakeInfoView(const HostedViewRequest& request, HWND* host, IUnknown** view);

// Shows another page in a hosted view; 1 when it is shown already, 0 on
// success, or the failure (ViewHost::ShowPage).
typedef HRESULT (*InfoViewPager)(HWND host, UINT pageId);
void SetInfoViewPager(InfoViewPager pager);
HRESULT ShowInfoViewPage(HWND host, UINT pageId);

}  // namespace tovemo
