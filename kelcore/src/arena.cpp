// Arena over the runtime's arena pools.
#include "arena.h"

#include <string.h>

namespace kel {

Arena::Arena(const char* name, uint32 blockSize) { PL_InitArenaPool(&m_pool, name, blockSize, 8); }

// Releases every block of the pool, so pieces from Allocate and CopyText must not be used after
// this.
Arena::~Arena() { PL_FinishArenaPool(&m_pool); }

void* Arena::Allocate(uint32 bytes) {
  void* p = nullptr;
  PL_ARENA_ALLOCATE(p, &m_pool, bytes);
  return p;
}

char* Arena::CopyText(const char* text) {
  size_t length = strlen(text);
  // Keeps length + 1 within uint32, so the cast cannot shorten the request below what memcpy
  // writes.
  if (length >= 0x7FFFFFFF) return nullptr;
  auto* copy = static_cast<char*>(Allocate(static_cast<uint32>(length) + 1));
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

void Arena::FreeAll() { PL_FreeArenaPool(&m_pool); }

}  // namespace kel
