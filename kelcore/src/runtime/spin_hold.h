// A process-wide word held as a lock for a few instructions (a pointer copy
// and a reference taken), where no runtime lock can be made in advance.
#pragma once

#include <windows.h>

#include "kel/runtime.h"

namespace kelcore {

class SpinHold {
 public:
  explicit SpinHold(int32* word) : m_word(word) {
    while (KEL_AtomicSet(m_word, 1) != 0) Sleep(0);
  }
  ~SpinHold() { KEL_AtomicSet(m_word, 0); }
  SpinHold(const SpinHold&) = delete;
  SpinHold& operator=(const SpinHold&) = delete;

 private:
  int32* m_word;
};

}  // namespace kelcore
