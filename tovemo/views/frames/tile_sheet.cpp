/*
 * Keeps one compatible bitmap selected into a memory DC and paints single tiles into it. Put has
 * no effect until Create has succeeded; it finds its target through TileRect. Destroy undoes the
 * selection before the bitmap and the DC are freed.
 */
#include "tile_sheet.h"

#include <stdlib.h>

namespace tovemo {

bool TileSheet::Create(HDC reference, int columns, int rows, int tileWidth, int tileHeight, COLORREF background) {
  Destroy();
  if (columns <= 0 || rows <= 0) return false;
  m_dc.Reset(CreateCompatibleDC(reference));
  // Made from the reference, because a fresh memory DC holds a monochrome bitmap and would yield
  // another one.
  m_bitmap.Reset(CreateCompatibleBitmap(reference, columns * tileWidth, rows * tileHeight));
  if (!m_dc || !m_bitmap) {
    m_dc.Reset();
    m_bitmap.Reset();
    return false;
  }
  m_previous = SelectObject(m_dc.Get(), m_bitmap.Get());
  m_columns = columns;
  m_rows = rows;
  m_tileWidth = tileWidth;
  m_tileHeight = tileHeight;
  m_background = background;
  Put(0, nullptr);
  return true;
}

void TileSheet::Destroy() {
  // A bitmap cannot be deleted while a DC holds it, so the earlier one goes back first.
  if (m_dc && m_previous) SelectObject(m_dc.Get(), m_previous);
  m_previous = nullptr;
  m_bitmap.Reset();
  m_dc.Reset();
  m_columns = m_rows = 0;
}

bool TileSheet::TileRect(int tile, RECT& rect) const {
  if (m_columns <= 0 || tile < 0) return false;
  int column = tile % m_columns, row = tile / m_columns;
  if (row >= m_rows) return false;
  // With 4 columns of 100 x 80 tiles, tile 6 is column 2, row 1: (200, 80) to (300, 160).
  rect = {column * m_tileWidth, row * m_tileHeight, (column + 1) * m_tileWidth, (row + 1) * m_tileHeight};
  return true;
}

void TileSheet::Put(int tile, HBITMAP bitmap) {
  RECT rect;
  if (!Exists() || !TileRect(tile, rect)) return;
  SetBkColor(m_dc.Get(), m_background);
  ExtTextOutW(m_dc.Get(), 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  // Without a bitmap the tile stays plain background, as Create wants for tile 0.
  if (!bitmap) return;
  BITMAP info = {};
  int width = m_tileWidth, height = m_tileHeight;
  if (GetObjectW(bitmap, sizeof(info), &info)) {
    width = info.bmWidth;
    height = abs(info.bmHeight);
  }
  winkit::UniqueMemoryDc source(CreateCompatibleDC(m_dc.Get()));
  if (!source) return;
  winkit::SelectScope select(source.Get(), bitmap);
  int x = rect.left + (m_tileWidth - width) / 2, y = rect.top + (m_tileHeight - height) / 2;
  // Clip to the tile: a bitmap larger than it must not spill into its neighbours.
  HRGN clip = CreateRectRgnIndirect(&rect);
  SelectClipRgn(m_dc.Get(), clip);
  BitBlt(m_dc.Get(), x, y, width, height, source.Get(), 0, 0, SRCCOPY);
  SelectClipRgn(m_dc.Get(), nullptr);
  if (clip) DeleteObject(clip);
}

}  // namespace tovemo
