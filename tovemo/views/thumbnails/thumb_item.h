// One picture of a thumbnail grid, owned by the grid.
#pragma once

#include <windows.h>

#include "kel/interface_ptr.h"
#include "repos/resources.h"

namespace tovemo {

struct ThumbItem {
  // The picture's size from its record; 120 x 120 when either side is 0.
  explicit ThumbItem(repos::IPicture* picture);
  ~ThumbItem();
  ThumbItem(const ThumbItem&) = delete;
  ThumbItem& operator=(const ThumbItem&) = delete;

  // Takes `bitmap` as the thumbnail (the previous one deleted).
  void SetBitmap(HBITMAP bitmap);
  void DropBitmap() { SetBitmap(nullptr); }
  int64 PictureId() const { return m_pictureId; }

  kelcore::InterfacePtr<repos::IPicture> m_picture;
  HBITMAP m_bitmap = nullptr;
  RECT m_cell = {};  // the image rectangle inflated by 6, content coordinates
  int m_width = 120;
  int m_height = 120;
  bool m_selected = false;
  // The loaders could not build a thumbnail: not asked for again until the
  // picture's image changes or the grid gets another album.
  bool m_failed = false;

 private:
  int64 m_pictureId = -1;
};

}  // namespace tovemo
