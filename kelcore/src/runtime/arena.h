// Arena: storage handed out in 8-byte aligned pieces from blocks of 8192
// bytes and freed all at once. It takes no lock; callers serialise access.
#pragma once

#include <plarena.h>

#include "kel/base.h"

namespace kelcore {

class Arena {
 public:
  explicit Arena(const char* name, uint32 blockSize = 8192);
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Null when out of memory. A piece larger than a block gets a block of its own.
  void* Allocate(uint32 bytes);
  // A zero-terminated copy of `text`, or null.
  char* CopyText(const char* text);
  // A zero-terminated copy of `length` bytes of `text`, or null.
  char* CopyText(const char* text, uint32 length);
  void FreeAll();

 private:
  PLArenaPool m_pool;
};

}  // namespace kelcore
