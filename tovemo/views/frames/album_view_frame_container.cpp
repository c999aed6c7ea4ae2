/*
 * Creates both album frames as children of the same size and keeps one of them visible, recorded
 * in m_shown. Binding an album runs ChooseFrame, which asks the album whether its location is
 * valid, and then passes the album to both frames; afterwards only a location change runs the
 * choice again. Focus goes on to the shown frame.
 */
#include "album_view_frame_container.h"

#include "winkit/message_map.h"

namespace tovemo {
namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}  // namespace

LRESULT AlbumViewFrameContainerWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  // Returning -1 from WM_CREATE makes the creation of the container fail as a whole.
  if (!m_viewFrame.Create(m_hwnd, &client, nullptr, kChildStyle)) return -1;
  if (!m_locationFrame.Create(m_hwnd, &client, nullptr, kChildStyle)) return -1;
  ShowWindow(m_locationFrame.Handle(), SW_HIDE);
  // Has to match what is visible, since ChooseFrame does nothing when the wanted frame equals
  // m_shown.
  m_shown = m_viewFrame.Handle();
  return 0;
}

LRESULT AlbumViewFrameContainerWindow::OnSize(UINT, WPARAM, LPARAM lParam, bool&) {
  int width = LOWORD(lParam), height = HIWORD(lParam);
  // The hidden frame is resized too, so it already fits when ChooseFrame shows it.
  for (HWND frame : {m_viewFrame.Handle(), m_locationFrame.Handle()}) {
    if (frame) SetWindowPos(frame, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

LRESULT AlbumViewFrameContainerWindow::OnSetFocus(UINT, WPARAM, LPARAM, bool&) {
  if (m_shown) SetFocus(m_shown);
  return 0;
}

void AlbumViewFrameContainerWindow::ChooseFrame() {
  repos::IAlbum* album = Resource();
  int32 valid = 0;
  // Without an album, or when the location cannot be queried, the frame now shown stays.
  if (!album || KEL_FAILED(album->IsLocationValid(&valid))) return;
  HWND wanted = valid ? m_viewFrame.Handle() : m_locationFrame.Handle();
  if (wanted == m_shown) return;
  HWND other = valid ? m_locationFrame.Handle() : m_viewFrame.Handle();
  // The new frame is shown before the old one is hidden, so there is no moment with neither
  // visible.
  if (wanted) ShowWindow(wanted, SW_SHOW);
  if (other) ShowWindow(other, SW_HIDE);
  m_shown = wanted;
}

void AlbumViewFrameContainerWindow::OnResourceSet() {
  ChooseFrame();
  m_viewFrame.SetResource(Resource());
  m_locationFrame.SetResource(Resource());
}

void AlbumViewFrameContainerWindow::OnResourceChanged(repos::IResourceDelta* delta) {
  uint32 flags = 0;
  if (delta && KEL_SUCCEEDED(delta->GetChangeFlags(&flags)) && (flags & repos::kAlbumChangeLocation)) ChooseFrame();
}

bool AlbumViewFrameContainerWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                         LRESULT& result) {
  static const winkit::MessageEntry<AlbumViewFrameContainerWindow> map[] = {
      winkit::Chain(&AlbumViewFrameContainerWindow::ProcessRepositoryChange),
      winkit::OnMessage(WM_CREATE, &AlbumViewFrameContainerWindow::OnCreate),
      winkit::OnMessage(WM_SIZE, &AlbumViewFrameContainerWindow::OnSize),
      winkit::OnMessage(WM_ERASEBKGND, &AlbumViewFrameContainerWindow::OnEraseBackground),
      winkit::OnMessage(WM_SETFOCUS, &AlbumViewFrameContainerWindow::OnSetFocus),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
