// qvStringInputStream: bytes in memory, owned (a C-heap block) or shared.
#include "streams/string_input_stream.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "components/generic_constructor.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"

namespace kelcore {

namespace {

// Serves reads, segment reads and seeks from one block of bytes in memory. The three setters end
// in Replace, which frees an owned old block and puts the position back to zero; reads and seeks
// then move m_offset. No path lets m_offset pass m_length, so the bytes left are a plain
// subtraction. Seek keeps a failure in m_status for Read to report. The reference count is atomic,
// but position and data have no lock.
uint32 Measured(const char* data, int32 length) {
  // A negative length means zero-terminated data; otherwise the length is taken as given and no
  // terminator is needed.
  return length < 0 ? static_cast<uint32>(strlen(data)) : static_cast<uint32>(length);
}

class StringInputStream final : public qvIStringInputStream, public qvISeekableStream {
  KEL_DECL_ATOMIC_REFCOUNT(StringInputStream)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIStringInputStream>(this),
                            Iface<qvIInputStream>(this), Iface<qvISeekableStream>(this));
  }

  // qvIInputStream
  KEL_METHOD Close() override { return KEL_OK; }

  KEL_METHOD Available(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_length - m_offset;
    return KEL_OK;
  }

  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    if (!buffer || !read) return KEL_E_POINTER;
    *read = 0;
    // A bad seek shows up here, and again on later reads, until another Seek or new data clears
    // the status.
    if (KEL_FAILED(m_status)) return m_status;
    const uint32 n = std::min(count, m_length - m_offset);
    if (n) memcpy(buffer, m_data + m_offset, n);
    m_offset += n;
    *read = n;
    return KEL_OK;
  }

  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!writer || !read) return KEL_E_POINTER;
    *read = 0;
    // One call to the writer covers the whole request, since the data is a single block.
    const uint32 n = std::min(count, m_length - m_offset);
    if (n == 0) return KEL_OK;
    uint32 consumed = 0;
    qvresult rv = writer(this, closure, m_data + m_offset, 0, n, &consumed);
    // A writer's failure is not passed on: the caller gets KEL_OK with *read at 0, and the
    // position stays put.
    if (KEL_SUCCEEDED(rv)) {
      consumed = std::min(consumed, n);  // never past the data, whatever the writer claims
      m_offset += consumed;
      *read = consumed;
    }
    return KEL_OK;
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = true;
    return KEL_OK;
  }

  // qvIStringInputStream
  KEL_METHOD SetData(const char* data, int32 length) override {
    if (!data) return KEL_E_POINTER;
    const uint32 wanted = Measured(data, length);
    // The copy stops at the first zero byte even when a length is given: "ab\0cd" with length 5
    // keeps 2 bytes.
    const void* zero = memchr(data, 0, wanted);
    const uint32 n = zero ? static_cast<uint32>(static_cast<const char*>(zero) - data) : wanted;
    // malloc(0) may return null, which would look like running out of memory.
    char* copy = static_cast<char*>(malloc(n ? n : 1));
    if (!copy) return KEL_E_OUTOFMEMORY;
    if (n) memcpy(copy, data, n);
    // The copy has no terminator, so its length must be passed along rather than measured.
    return AdoptData(copy, static_cast<int32>(n));
  }

  KEL_METHOD AdoptData(char* data, int32 length) override {
    if (!data) return KEL_E_POINTER;
    // The block must come from malloc, because FreeOwned hands it to free.
    Replace(data, Measured(data, length), true);
    return KEL_OK;
  }

  KEL_METHOD ShareData(const char* data, int32 length) override {
    if (!data) return KEL_E_POINTER;
    // The bytes are not copied, so the caller must keep them alive and in place while the stream
    // uses them.
    Replace(data, Measured(data, length), false);
    return KEL_OK;
  }

  // qvISeekableStream
  KEL_METHOD Seek(int32 whence, int64 offset) override {
    m_status = KEL_OK;
    m_atEnd = false;
    int64 target;
    switch (whence) {
      case KEL_SEEK_SET: target = offset; break;
      case KEL_SEEK_CUR: target = int64(m_offset) + offset; break;
      case KEL_SEEK_END: target = int64(m_length) + offset; break;
      default: target = -1; break;
    }
    // Targets outside the data still return KEL_OK. With 10 bytes and the position at 4, moving by
    // -5 gives -1: position 0, and Read then fails. Seeking 3 past the end gives 13, which is cut
    // to 10.
    if (target < 0) {
      m_offset = 0;
      m_status = KEL_E_STREAM_BAD_SEEK;
    } else if (target >= int64(m_length)) {
      m_offset = m_length;
      m_atEnd = true;
    } else {
      m_offset = static_cast<uint32>(target);
    }
    return KEL_OK;
  }

  KEL_METHOD Tell(int64* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_offset;
    return KEL_OK;
  }

  KEL_METHOD SetEOF() override { return KEL_E_NOTIMPL; }

 private:
  ~StringInputStream() { FreeOwned(); }

  void FreeOwned() {
    if (m_owned) free(const_cast<char*>(m_data));
    m_owned = false;
  }

  void Replace(const char* data, uint32 length, bool owned) {
    // Setting the same pointer again must not free the block that is about to be used.
    if (data != m_data) FreeOwned();
    m_data = data;
    m_length = length;
    m_owned = owned;
    m_offset = 0;
    m_status = KEL_OK;
    m_atEnd = false;
  }

  uint32 m_offset = 0;
  qvresult m_status = KEL_OK;
  bool m_atEnd = false;
  bool m_owned = false;
  const char* m_data = "";
  uint32 m_length = 0;
};

}  // namespace

qvresult __cdecl StringInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<StringInputStream>(outer, iid, out);
}

qvresult NewStringInputStream(qvIStringInputStream** out) {
  return StringInputStreamConstructor(nullptr, qvIStringInputStream::kIID,
                                      reinterpret_cast<void**>(out));
}

}  // namespace kelcore
