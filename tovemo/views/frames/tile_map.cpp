/*
 * Assigns ids to the tiles of a fixed grid and takes tiles back in batches when none is free.
 * Acquire reuses an id's tile or takes the front of the free list, calling Evict when that is
 * empty; m_cursor remembers where the next eviction resumes.
 */
#include "tile_map.h"

#include <stdlib.h>

namespace tovemo {

TileMap::TileMap(RandomSource random) : m_random(random ? random : RandomSource([] { return rand(); })) {}

void TileMap::Reset(int columns, int rows) {
  m_tiles.clear();
  m_free.clear();
  m_cursor = -1;
  m_columns = columns > 0 ? columns : 0;
  m_rows = rows > 0 ? rows : 0;
  // Tile 0 is never handed out: a 2 by 2 grid offers 1, 2 and 3.
  for (int i = 1; i < m_columns * m_rows; ++i) m_free.push_back(i);
}

int TileMap::Find(int64_t id) const {
  auto it = m_tiles.find(id);
  return it == m_tiles.end() ? -1 : it->second;
}

int TileMap::Acquire(int64_t id) {
  int tile = Find(id);
  if (tile >= 0) return tile;
  if (m_free.empty()) Evict();
  // Still empty when the grid has fewer than two tiles.
  if (m_free.empty()) return -1;
  tile = m_free.front();
  m_free.pop_front();
  m_tiles[id] = tile;
  return tile;
}

void TileMap::Forget(int64_t id) {
  auto it = m_tiles.find(id);
  if (it == m_tiles.end()) return;
  m_free.push_back(it->second);
  m_tiles.erase(it);
}

int TileMap::BatchLimit() const {
  int quarter = m_columns * m_rows / 4;
  // 64 tiles give 6, so Evict frees 10 to 15.
  return quarter > 9 ? quarter - 10 : 20;
}

int TileMap::Evict() {
  int limit = BatchLimit();
  int value = m_random();
  if (value < 0) value = -value;
  const int batch = (limit > 0 ? value % limit : 0) + 10;
  int freed = 0;
  auto it = m_tiles.begin();
  bool fromCursor = false;
  if (m_cursor != -1) {
    auto at = m_tiles.find(m_cursor);
    if (at != m_tiles.end()) {
      it = at;
      fromCursor = true;
    }
  }
  auto freeRun = [&] {
    while (it != m_tiles.end() && freed < batch) {
      m_free.push_back(it->second);
      it = m_tiles.erase(it);
      ++freed;
    }
  };
  freeRun();
  // Wraps round once; a run that began at the start has already seen everything.
  if (fromCursor && freed < batch) {
    it = m_tiles.begin();
    freeRun();
  }
  m_cursor = it != m_tiles.end() ? it->first : -1;
  return freed;
}

}  // namespace tovemo
