// Shared text buffers: reference-counted C-heap blocks of text units.
#include "strings/shared_text_buffer.h"

#include "kel/memory.h"
#include "kel/runtime.h"

namespace kelcore {

// Keeps header and text in one heap block, so the data pointer alone is enough to find the count
// again. Create hands out the first reference, AddRef and Release adjust it, and the last Release
// frees the block. Check IsShared before writing or calling Resize.
SharedTextBuffer* SharedTextBuffer::Create(uint32 storageSize) {
  // The largest size accepted is 0xFFFFFFF7, which with the 8-byte header makes exactly
  // 0xFFFFFFFF.
  if (storageSize > 0xFFFFFFFFu - sizeof(SharedTextBuffer)) return nullptr;
  void* block = KEL_Alloc(sizeof(SharedTextBuffer) + storageSize);
  if (!block) return nullptr;
  SharedTextBuffer* buffer = static_cast<SharedTextBuffer*>(block);
  buffer->m_refCount = 1;
  buffer->m_storageSize = storageSize;
  return buffer;
}

SharedTextBuffer* SharedTextBuffer::FromData(const void* data) {
  // Works for the start of the data area only; a pointer further into the text would yield a false
  // header.
  return const_cast<SharedTextBuffer*>(static_cast<const SharedTextBuffer*>(data) - 1);
}

bool SharedTextBuffer::IsShared() const {
  // The volatile read fetches the current count from memory.
  return static_cast<const volatile int32&>(m_refCount) > 1;
}

void SharedTextBuffer::AddRef() { KEL_AtomicIncrement(&m_refCount); }

void SharedTextBuffer::Release() {
  if (KEL_AtomicDecrement(&m_refCount) == 0) KEL_Free(this);
}

SharedTextBuffer* SharedTextBuffer::Resize(uint32 storageSize) {
  if (storageSize > 0xFFFFFFFFu - sizeof(SharedTextBuffer)) return nullptr;
  // The block may move, so pointers taken from Data() before are stale afterwards. The count
  // travels with the block.
  void* block = KEL_Realloc(this, sizeof(SharedTextBuffer) + storageSize);
  if (!block) return nullptr;
  SharedTextBuffer* buffer = static_cast<SharedTextBuffer*>(block);
  buffer->m_storageSize = storageSize;
  return buffer;
}

}  // namespace kelcore
