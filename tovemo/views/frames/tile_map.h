// Which tile of the picture bar's tile sheet holds which picture: the map
// from picture id to tile, the free tiles, and the eviction of a batch of
// random size when the sheet is full. Tile 0 is never handed out.
#pragma once

#include <stdint.h>

#include <functional>
#include <list>
#include <map>

namespace tovemo {

class TileMap {
 public:
  typedef std::function<int()> RandomSource;

  // The standard library's rand() unless a test gives its own.
  explicit TileMap(RandomSource random = RandomSource());

  // Empties the map; tiles 1 .. columns x rows - 1 are free in that order.
  void Reset(int columns, int rows);

  // The tile of a picture, or -1.
  int Find(int64_t id) const;
  // The tile of a picture, taking a free one (evicting when none is left);
  // -1 when none can be had.
  int Acquire(int64_t id);
  // Frees the picture's tile (its image changed).
  void Forget(int64_t id);

  // Frees a batch of tiles from the eviction cursor on; the count freed.
  int Evict();
  int BatchLimit() const;  // the "a" of rand() mod a + 10

  size_t MappedCount() const { return m_tiles.size(); }
  size_t FreeCount() const { return m_free.size(); }
  int64_t EvictionCursor() const { return m_cursor; }
  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }

 private:
  RandomSource m_random;
  std::map<int64_t, int> m_tiles;
  std::list<int> m_free;
  int64_t m_cursor = -1;
  int m_columns = 0;
  int m_rows = 0;
};

}  // namespace tovemo
