/*
 * Builds the tabbed frame for one album and routes its commands. CreateContent makes the toolbar,
 * the header image and the three child views and adds the views as tabs; binding an album then
 * runs OnResourceSet, which sets the caption and hands the album to the views. Later name or
 * location changes only refresh the caption here. ProcessFrameMessage lists the repository
 * listener first, then the frame's own handlers, then the base frame.
 */
#include "album_view_frame.h"

#include "album_commands.h"
#include "skinpak/frames_ids.h"
#include "string_helpers.h"
#include "toolbar_helpers.h"
#include "view_services.h"
#include "winkit/message_map.h"
#include "winkit/posted_records.h"
#include "winkit/window.h"

namespace tovemo {
namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Clears text first, so a failure on a null resource or a failed GetName leaves no old name
// behind. The result is kept in ok until the string container has been freed, so success and
// failure both release it.
bool NameOf(repos::IResource* resource, std::wstring& text) {
  text.clear();
  if (!resource) return false;
  qvStringContainer name;
  KEL_StringAlloc(&name, "", 0, 0);
  bool ok = KEL_SUCCEEDED(resource->GetName(&name)) && KelStringToCString(text, name);
  KEL_StringFree(&name);
  return ok;
}

}  // namespace

std::wstring AlbumCaption(repos::IAlbum* album) {
  std::wstring albumName;
  if (!NameOf(album, albumName)) return std::wstring();
  kelcore::InterfacePtr<repos::ICategory> category;
  std::wstring categoryName;
  // The category is optional: a failed call, a null category or an unreadable name falls through
  // to the album name alone. With category "Trips" and album "Rome" the result is "Trips > Rome",
  // otherwise just "Rome".
  if (KEL_SUCCEEDED(album->GetCategory(category.Receive())) && category && NameOf(category.Get(), categoryName)) {
    return categoryName + L" > " + albumName;
  }
  return albumName;
}

AlbumViewFrame::AlbumViewFrame(ProgramHost& host)
    : ViewFrameWindow(host), AlbumListener(host), m_picturePane(host), m_infoPane(host) {
  SetHeaderStyle(kFrameHeaderStyle);
}

AlbumViewFrame::~AlbumViewFrame() = default;

bool AlbumViewFrame::CreateContent() {
  m_toolbar = CreateHeaderToolbar(IDR_ALBUM_FRAME_TOOLBAR);
  if (!m_toolbar) return false;
  // The result is not tested, unlike the toolbar and the header images: a frame without disabled
  // images is still created.
  m_disabled.Reset(SetToolBarDisabledImages(m_toolbar, IDB_ALBUM_FRAME_TOOLBAR_DISABLED));
  SetFrameToolbar(m_toolbar);
  m_headerImages.Reset(LoadImageListFromResource(IDB_ALBUM_HEADER_ICON, 16));
  if (!m_headerImages) return false;
  Header().SetImageList(m_headerImages.Get(), 0);
  ViewServices* services = ViewFrameWindow::Host().FrameServices();
  if (!services) return false;
  m_thumbnails = services->MakeThumbnailView(ViewFrameWindow::Host());
  if (!m_thumbnails) return false;
  m_thumbnailWindow = m_thumbnails->CreateView(m_hwnd, kChildStyle);
  if (!m_thumbnailWindow) return false;
  // Both panes are created without WS_VISIBLE, so that the thumbnail view alone is visible in the
  // shared area at the start.
  if (!m_picturePane.Create(m_hwnd, nullptr, nullptr, kChildStyle & ~WS_VISIBLE)) return false;
  if (!m_infoPane.Create(m_hwnd, nullptr, nullptr, kChildStyle & ~WS_VISIBLE)) return false;
  if (AddTab(m_thumbnailWindow, winkit::LoadResourceString(IDS_THUMBNAILS_TAB)) < 0) return false;
  if (AddTab(m_picturePane.Handle(), winkit::LoadResourceString(IDS_PICTURE_TAB)) < 0) return false;
  if (AddTab(m_infoPane.Handle(), winkit::LoadResourceString(IDS_ALBUM_TAB)) < 0) return false;
  ShowWindow(m_picturePane.Handle(), SW_HIDE);
  ShowWindow(m_infoPane.Handle(), SW_HIDE);
  return true;
}

void AlbumViewFrame::OnResourceSet() {
  SetCaption(AlbumCaption(Resource()));
  // The thumbnail view is null until CreateContent has made it; the two panes are members and need
  // no such test.
  if (m_thumbnails) m_thumbnails->SetAlbum(Resource());
  m_picturePane.SetResource(Resource());
  m_infoPane.SetResource(Resource());
}

void AlbumViewFrame::OnResourceChanged(repos::IResourceDelta* delta) {
  uint32 flags = 0;
  // Flags is a bit mask that stays 0 if the call is skipped, so a null delta changes nothing.
  // Either of the two bits is enough to read the caption again.
  if (delta && KEL_SUCCEEDED(delta->GetChangeFlags(&flags)) && (flags & (repos::kChangeName | repos::kAlbumChangeLocation))) {
    SetCaption(AlbumCaption(Resource()));
  }
}

LRESULT AlbumViewFrame::OnShowPicture(UINT message, WPARAM, LPARAM lParam, bool&) {
  SelectTab(m_picturePane.Handle());
  // The tab has been switched by now, so a message whose pointer is not accepted still brings up
  // the picture tab and only leaves the selection as it was.
  const int64_t* id = winkit::AcceptSentPointer<const int64_t>(m_hwnd, message, lParam);
  if (!id) return 0;
  int index = m_picturePane.Bar().IndexOf(*id);
  // A negative index means that the bar does not hold this picture; its current selection then
  // stays.
  if (index >= 0) m_picturePane.Bar().SelectItem(index);
  return 0;
}

LRESULT AlbumViewFrame::OnShowThumbnails(UINT, WPARAM, LPARAM, bool&) {
  SelectTab(m_thumbnailWindow);
  return 0;
}

LRESULT AlbumViewFrame::OnCheckLocation(WORD, WORD, HWND, bool&) {
  RunAlbumLocationCheck(ViewFrameWindow::Host(), Resource(), m_hwnd);
  return 0;
}

LRESULT AlbumViewFrame::OnChangeLocation(WORD, WORD, HWND, bool&) {
  ChooseNewAlbumFolder(ViewFrameWindow::Host(), Resource(), m_hwnd);
  return 0;
}

LRESULT AlbumViewFrame::OnPictureMode(WORD code, WORD id, HWND control, bool&) {
  // Both picture views keep the same mode, the current tab's first; the
  // fan-out of the frame has already sent the command to the current view.
  bool pictureFirst = CurrentView() == m_picturePane.Handle();
  HWND order[2] = {pictureFirst ? m_picturePane.Handle() : m_thumbnailWindow,
                   pictureFirst ? m_thumbnailWindow : m_picturePane.Handle()};
  for (HWND target : order) {
    // The current view is skipped because it has the command already. With the picture tab
    // current, only the thumbnail window is sent to; with the album tab current, both are,
    // thumbnails first.
    if (target && target != CurrentView()) {
      // Rebuilds the WM_COMMAND parameter, with the id in the low word and the notification code
      // in the high word.
      SendCommandMarked(target, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }
  }
  return 0;
}

bool AlbumViewFrame::ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The table is static and shared by all frames of this class, which works because it holds
  // member pointers and no object. Base stands last, to take what the entries above leave.
  static const winkit::MessageEntry<AlbumViewFrame> map[] = {
      winkit::Chain(&AlbumViewFrame::ProcessRepositoryChange),
      winkit::OnMessage(WM_SHOWPICTURE, &AlbumViewFrame::OnShowPicture),
      winkit::OnMessage(WM_SHOWTHUMBNAILS, &AlbumViewFrame::OnShowThumbnails),
      winkit::OnCommand(ID_ALBUM_CHECK_LOCATION, &AlbumViewFrame::OnCheckLocation),
      winkit::OnCommand(ID_ALBUM_CHANGE_LOCATION, &AlbumViewFrame::OnChangeLocation),
      winkit::OnCommandRange(ID_PICTURES_DROPDOWN, ID_PICTURES_UNSHARED, &AlbumViewFrame::OnPictureMode),
      winkit::Chain(&AlbumViewFrame::Base),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
