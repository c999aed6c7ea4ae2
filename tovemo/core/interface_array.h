// Releasing an array of interfaces that the core library handed out.
#pragma once

#include <unknwn.h>

#include <stdint.h>

namespace tovemo {

// Releases and clears each non-null element, then frees the array with
// KEL_Free; nothing for a null array.
template <class I>
void ReleaseInterfaceArray(uint32_t count, I** array);

void FreeKelBlock(void* block);

template <class I>
void ReleaseInterfaceArray(uint32_t count, I** array) {
  if (!array) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (array[i]) {
      I* element = array[i];
      array[i] = nullptr;
      element->Release();
    }
  }
  FreeKelBlock(array);
}

}  // namespace tovemo
