// The picture bar's off-screen tile sheet: one bitmap of columns x rows
// tiles in a memory device context, tile 0 kept in the background colour.
#pragma once

#include <windows.h>

#include "winkit/gdi.h"

namespace tovemo {

class TileSheet {
 public:
  TileSheet() = default;
  ~TileSheet() { Destroy(); }
  TileSheet(const TileSheet&) = delete;
  TileSheet& operator=(const TileSheet&) = delete;

  // A sheet compatible with `reference`; false when it cannot be made.
  bool Create(HDC reference, int columns, int rows, int tileWidth, int tileHeight, COLORREF background);
  void Destroy();

  HDC Dc() const { return m_dc.Get(); }
  bool Exists() const { return m_dc && m_bitmap; }
  // The tile's rectangle in the sheet; false when its row is beyond the sheet.
  bool TileRect(int tile, RECT& rect) const;
  // Fills the tile with the background and copies `bitmap` centred into it, unscaled.
  void Put(int tile, HBITMAP bitmap);

 private:
  winkit::UniqueMemoryDc m_dc;
  winkit::UniqueBitmap m_bitmap;
  HGDIOBJ m_previous = nullptr;
  int m_columns = 0;
  int m_rows = 0;
  int m_tileWidth = 0;
  int m_tileHeight = 0;
  COLORREF m_background = 0;
};

}  // namespace tovemo
