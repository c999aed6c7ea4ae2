/*
 * Carves aligned pieces from a linked list of malloc blocks whose head is the one being filled.
 * Allocate cuts from the head, or links in a new block when the head's rest is too short; CopyText
 * gets its storage the same way. FreeAll ends every piece at once and leaves the list empty, so
 * the arena can be used again.
 */
#include "block_arena.h"

#include <cstdlib>
#include <cstring>

namespace kel {

namespace {
const uint32 kBlockSize = 8192;
const uint32 kAlign = 8;
const uint32 kHeaderSize = 16;  // Block rounded up to the alignment

uint32 RoundUp(uint32 bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }
}  // namespace

void* BlockArena::Allocate(uint32 bytes) {
  static_assert(sizeof(Block) <= kHeaderSize, "block header fits its slot");
  // Leaves room for both later additions, rounding up and the header, so neither wraps in 32 bits.
  if (bytes > 0xFFFFFFFFu - kHeaderSize - kAlign) return nullptr;
  // A request for 0 bytes takes 8, so it still gets an address of its own; 13 takes 16.
  const uint32 size = RoundUp(bytes == 0 ? 1 : bytes);
  Block* block = m_blocks;
  if (!block || block->m_size - block->m_used < size) {
    const uint32 blockSize = size > kBlockSize ? size : kBlockSize;
    block = static_cast<Block*>(malloc(kHeaderSize + blockSize));
    if (!block) return nullptr;
    block->m_size = blockSize;
    block->m_used = 0;
    // An oversized piece goes behind the current block, which keeps its room.
    if (blockSize > kBlockSize && m_blocks) {
      block->m_next = m_blocks->m_next;
      m_blocks->m_next = block;
    } else {
      block->m_next = m_blocks;
      m_blocks = block;
    }
  }
  char* piece = reinterpret_cast<char*>(block) + kHeaderSize + block->m_used;
  block->m_used += size;
  return piece;
}

char* BlockArena::CopyText(const char* text, uint32 length) {
  if (length == 0xFFFFFFFFu) return nullptr;
  char* copy = static_cast<char*>(Allocate(length + 1));
  if (!copy) return nullptr;
  if (length) memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

void BlockArena::FreeAll() {
  while (m_blocks) {
    Block* next = m_blocks->m_next;
    free(m_blocks);
    m_blocks = next;
  }
}

}  // namespace kel
