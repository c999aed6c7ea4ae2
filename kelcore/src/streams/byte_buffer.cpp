// Growable blocks: a byte buffer that refills itself from an input stream,
// and a character buffer of 16-bit units.
#include "streams/byte_buffer.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

namespace {

const uint32 kMinimumSize = 32;

// The block, its size and the units in use, in units of `Unit`.
template <class Unit>
class Block {
 public:
  Block() = default;
  ~Block() { KEL_Free(m_data); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // The new block is obtained before the old one is freed, so a failed Init changes nothing.
  // Calling it again drops the contents.
  qvresult Init(uint32 size) {
    Unit* data = Allocate(size);
    if (!data) return KEL_E_OUTOFMEMORY;
    KEL_Free(m_data);
    m_data = data;
    m_size = std::max(size, kMinimumSize);
    m_length = 0;
    return KEL_OK;
  }

  // Never below the units in use: those would not fit.
  bool Grow(uint32 size) {
    // With m_length 40, Grow(39) is refused, while Grow(40) can succeed even if the block is now
    // larger. Success replaces the block, so a pointer from GetBuffer is stale afterwards.
    if (size < m_length) return false;
    Unit* data = Allocate(size);
    if (!data) return false;
    if (m_length) memcpy(data, m_data, m_length * sizeof(Unit));
    KEL_Free(m_data);
    m_data = data;
    m_size = std::max(size, kMinimumSize);
    return true;
  }

  Unit* m_data = nullptr;
  uint32 m_size = 0;
  uint32 m_length = 0;

 private:
  static Unit* Allocate(uint32 size) {
    // The product is made in 64 bits: 0x80000000 units of 2 bytes are 0x100000000 bytes, which
    // would wrap to 0 in 32 bits. Init and Grow apply the same minimum to m_size, and the two must
    // agree.
    const uint64 bytes = uint64(std::max(size, kMinimumSize)) * sizeof(Unit);
    if (bytes > 0xFFFFFFFFu) return nullptr;
    return static_cast<Unit*>(KEL_Alloc(static_cast<uint32>(bytes)));
  }
};

class ByteBuffer final : public qvIByteBuffer {
  KEL_DECL_PLAIN_REFCOUNT(ByteBuffer)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIByteBuffer>(this));
  }
  KEL_METHOD Init(uint32 size) override { return m_block.Init(size); }
  KEL_METHOD_(uint32) GetLength() override { return m_block.m_length; }
  KEL_METHOD_(uint32) GetBufferSize() override { return m_block.m_size; }
  KEL_METHOD_(char*) GetBuffer() override { return m_block.m_data; }
  KEL_METHOD_(bool) Grow(uint32 newSize) override { return m_block.Grow(newSize); }

  // Keeps the last `keep` bytes and reads into the room behind them. Returns -1 with the block
  // unchanged if it cannot start; 0 means a failed read or no bytes, which *result tells apart.
  KEL_METHOD_(int32) Fill(qvresult* result, qvIInputStream* stream, uint32 keep) override {
    qvresult ignored;
    if (!result) result = &ignored;
    if (!stream || !m_block.m_data || keep > m_block.m_length) {
      *result = KEL_E_BUFFER_CANNOT_FILL;
      return -1;
    }
    // With m_length 10 and keep 3, bytes 7 to 9 move to 0 to 2 and reading goes on at 3. m_length
    // is set before the read, so a failed read leaves just the kept bytes.
    memmove(m_block.m_data, m_block.m_data + m_block.m_length - keep, keep);
    m_block.m_length = keep;
    // keep <= m_length <= m_size, so this cannot wrap. If keep equals m_size there is no room, and
    // the caller has to Grow first to get more.
    const uint32 room = m_block.m_size - keep;
    uint32 read = 0;
    *result = stream->Read(m_block.m_data + keep, room, &read);
    if (KEL_FAILED(*result)) return 0;
    read = std::min(read, room);  // a stream never delivers more than it was offered
    m_block.m_length += read;
    return static_cast<int32>(read);
  }

 private:
  ~ByteBuffer() = default;
  Block<char> m_block;
};

class UnicharBuffer final : public qvIUnicharBuffer {
  KEL_DECL_PLAIN_REFCOUNT(UnicharBuffer)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIUnicharBuffer>(this));
  }
  KEL_METHOD Init(uint32 size) override { return m_block.Init(size); }
  KEL_METHOD_(uint32) GetLength() override { return m_block.m_length; }
  KEL_METHOD_(uint32) GetBufferSize() override { return m_block.m_size; }
  KEL_METHOD_(char16*) GetBuffer() override { return m_block.m_data; }
  KEL_METHOD_(bool) Grow(uint32 newSize) override { return m_block.Grow(newSize); }

 private:
  ~UnicharBuffer() = default;
  Block<char16> m_block;
};

template <class T, class I>
qvresult NewInitialised(uint32 size, I** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  T* buffer = new (std::nothrow) T();
  if (!buffer) return KEL_E_OUTOFMEMORY;
  // The reference is taken before Init so that Release can destroy the object on failure; on
  // success it passes to the caller.
  buffer->AddRef();
  qvresult rv = buffer->Init(size);
  if (KEL_FAILED(rv)) {
    buffer->Release();
    return rv;
  }
  *out = buffer;
  return KEL_OK;
}

}  // namespace

// A buffer made this way has no block yet: until Init or Grow succeeds, GetBuffer returns null and
// Fill returns -1.
qvresult __cdecl ByteBufferConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<ByteBuffer>(outer, iid, out);
}

qvresult NewByteBuffer(uint32 size, qvIByteBuffer** out) {
  return NewInitialised<ByteBuffer>(size, out);
}

qvresult NewUnicharBuffer(uint32 size, qvIUnicharBuffer** out) {
  return NewInitialised<UnicharBuffer>(size, out);
}

}  // namespace kelcore
