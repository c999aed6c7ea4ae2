/*
 * Copies a picture's size and id out of its record once, at construction, and makes the item the
 * one that deletes its bitmap, on replacement or destruction.
 */
#include "thumb_item.h"

namespace tovemo {

ThumbItem::ThumbItem(repos::IPicture* picture) : m_picture(picture) {
  if (!picture) return;
  uint32 width = 0, height = 0;
  if (picture->GetImageWidth(&width) < 0) width = 0;
  if (picture->GetImageHeight(&height) < 0) height = 0;
  if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
  }
  int64 id = -1;
  if (picture->GetId(&id) >= 0) m_pictureId = id;
}

ThumbItem::~ThumbItem() { SetBitmap(nullptr); }

void ThumbItem::SetBitmap(HBITMAP bitmap) {
  // Setting the handle already held must not delete it.
  if (m_bitmap && m_bitmap != bitmap) DeleteObject(m_bitmap);
  m_bitmap = bitmap;
}

}  // namespace tovemo
