// Arena over the runtime's arena pools.
#include "runtime/arena.h"

#include <string.h>

namespace kelcore {

Arena::Arena(const char* name, uint32 blockSize) { PL_InitArenaPool(&m_pool, name, blockSize, 8); }

Arena::~Arena() { PL_FinishArenaPool(&m_pool); }

void* Arena::Allocate(uint32 bytes) {
  void* p = nullptr;
  // The macro sets p to null when no block can be had.
  PL_ARENA_ALLOCATE(p, &m_pool, bytes);
  return p;
}

char* Arena::CopyText(const char* text) {
  size_t length = strlen(text);
  if (length >= 0x7FFFFFFF) return nullptr;
  return CopyText(text, static_cast<uint32>(length));
}

char* Arena::CopyText(const char* text, uint32 length) {
  // At this length, length + 1 would wrap to 0 and the terminator would be written far outside the
  // piece.
  if (length == 0xFFFFFFFFu) return nullptr;
  auto* copy = static_cast<char*>(Allocate(length + 1));
  if (!copy) return nullptr;
  if (length) memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Ends the life of every piece handed out so far; the pool itself can be allocated from again.
void Arena::FreeAll() { PL_FreeArenaPool(&m_pool); }

}  // namespace kelcore
