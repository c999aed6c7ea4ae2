// Sinks of the wide printf engine.
#include "printf/wide_format_sinks.h"

#include <stdlib.h>
#include <string.h>

#include "strings/string_ops.h"

namespace kelcore {

namespace {
const uint32 kGrowthUnits = 32;
const uint32 kMaxUnits = 0x7FFFFFFF;  // the block's byte size fits 32 bits
}

int32 FixedBufferSink(WideFormatState* state, const char16* units, uint32 count) {
  uint32 used = static_cast<uint32>(state->m_cur - state->m_base);
  uint32 room = state->m_capacity - used;
  // A full buffer gives 0 and the call still succeeds, so formatting runs on to its end. With
  // capacity 4 and 3 units used, a piece of 2 has one unit copied.
  uint32 n = count < room ? count : room;
  memcpy(state->m_cur, units, n * sizeof(char16));
  state->m_cur += n;
  return 0;
}

int32 GrowingBufferSink(WideFormatState* state, const char16* units, uint32 count) {
  uint32 used = static_cast<uint32>(state->m_cur - state->m_base);
  if (count > state->m_capacity - used) {
    uint32 growth = count > kGrowthUnits ? count : kGrowthUnits;
    if (state->m_capacity > kMaxUnits || growth > kMaxUnits - state->m_capacity) return -1;
    uint32 capacity = state->m_capacity + growth;
    size_t bytes = static_cast<size_t>(capacity) * sizeof(char16);
    void* block = state->m_base ? realloc(state->m_base, bytes) : malloc(bytes);
    // A failed realloc leaves the old block valid and still in m_base, so the caller can free it.
    if (!block) return -1;
    state->m_base = static_cast<char16*>(block);
    // The block may have moved, so m_cur is rebuilt from the offset saved above.
    state->m_cur = state->m_base + used;
    state->m_capacity = capacity;
  }
  memcpy(state->m_cur, units, count * sizeof(char16));
  state->m_cur += count;
  return 0;
}

int32 WideContainerSink(WideFormatState* state, const char16* units, uint32 count) {
  // Drops the zero unit that ends each format, which would otherwise become part of the
  // container's text.
  if (units[0] == 0) return 0;
  return Append(*static_cast<qvWStringContainer*>(state->m_closure), units, count) ? 0 : -1;
}

}  // namespace kelcore
