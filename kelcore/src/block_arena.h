// Storage handed out in 8-byte aligned pieces from 8192-byte blocks and freed
// all at once. Not locked: its owner serialises use.
#pragma once

#include "kel/base.h"

namespace kel {

class BlockArena {
 public:
  BlockArena() = default;
  ~BlockArena() { FreeAll(); }
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;

  // Null when out of memory. A piece larger than a block gets a block of its own.
  void* Allocate(uint32 bytes);
  // A zero-terminated copy of `length` bytes of `text`.
  char* CopyText(const char* text, uint32 length);
  void FreeAll();

 private:
  struct Block {
    Block* m_next;
    uint32 m_size;  // bytes after the header
    uint32 m_used;
  };
  Block* m_blocks = nullptr;
};

}  // namespace kel
