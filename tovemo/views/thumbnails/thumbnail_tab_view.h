// The thumbnail view as the album frame's first tab: the frame makes it
// through its host's services (the program's ViewServices answer
// MakeThumbnailView with MakeThumbnailTabView) and binds the frame's album
// to it.
#pragma once

#include <memory>

#include "album_view_frame.h"
#include "thumb_view_window.h"

namespace tovemo {

class ThumbnailTabView : public AlbumTabView {
 public:
  explicit ThumbnailTabView(ProgramHost& host) : m_view(host) {}
  // The container window, child of the frame (shown by the frame's tabs).
  HWND CreateView(HWND parent, DWORD style) override;
  // Binds the album (the same record again changes nothing).
  bool SetAlbum(repos::IAlbum* album) override;
  ThumbViewWindow& View() { return m_view; }

 private:
  ThumbViewWindow m_view;
};

std::unique_ptr<AlbumTabView> MakeThumbnailTabView(ProgramHost& host);

}  // namespace tovemo
