/*
 * Adapts the thumbnail window to the frame's tab interface by passing each call on to it.
 */
#include "thumbnail_tab_view.h"

namespace tovemo {

// The style argument is ignored; with a null parent the starting rectangle stays empty.
HWND ThumbnailTabView::CreateView(HWND parent, DWORD) {
  RECT rect = {0, 0, 0, 0};
  if (parent) GetClientRect(parent, &rect);
  return m_view.Create(parent, rect);
}

bool ThumbnailTabView::SetAlbum(repos::IAlbum* album) { return m_view.SetResource(album); }

std::unique_ptr<AlbumTabView> MakeThumbnailTabView(ProgramHost& host) {
  return std::unique_ptr<AlbumTabView>(new ThumbnailTabView(host));
}

}  // namespace tovemo
