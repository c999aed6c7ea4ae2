// Arena: storage handed out in 8-byte aligned pieces from blocks of 8192
// bytes and freed all at once. It takes no lock; callers serialise access.
#pragma once

#include <plarena.h>

#include "kel/base.h"

namespace kel {

class Arena {
 public:
  explicit Arena(const char* name, uint32 blockSize = 8192);
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* Allocate(uint32 bytes);  // null when out of memory
  char* CopyText(const char* text);  // a zero-terminated copy, or null
  void FreeAll();

 private:
  PLArenaPool m_pool;
};

}  // namespace kel
