// Readers keep only their logical position and find their segment anew on
// every call, so segments that a cut frees, or that closing or reopening
// the output resizes, are never read through a stale pointer.
#include "streams/storage_stream.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <new>

#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/object_support.h"
#include "streams/segmented_buffer.h"

namespace kelcore {

namespace {

// The storage is its own output stream: GetOutputStream hands out this same object and sets
// m_writing, and Close clears it. While it is set, a second output and SetLength are refused, but
// input streams may be created and read. Data fills whole segments in order, so a byte's position
// alone gives its segment and offset.
class StorageStream final : public qvIStorageStream, public qvIOutputStream {
  KEL_DECL_ATOMIC_REFCOUNT(StorageStream)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIStorageStream>(this),
                            Iface<qvIOutputStream>(this));
  }

  // qvIStorageStream
  KEL_METHOD Init(uint32 segmentSize, uint32 maxSize, qvIMemory* allocator) override {
    if (m_buffer) return KEL_E_ALREADY_INITIALIZED;
    // A power of two lets positions be split with a mask and a shift instead of a division.
    if (segmentSize == 0 || (segmentSize & (segmentSize - 1)) != 0) return KEL_E_INVALIDARG;
    std::unique_ptr<SegmentedBuffer> buffer(new (std::nothrow) SegmentedBuffer());
    if (!buffer) return KEL_E_OUTOFMEMORY;
    qvresult rv = buffer->Init(segmentSize, maxSize, allocator);
    if (KEL_FAILED(rv)) return rv;
    // m_buffer is set only once the buffer is ready, as the other methods take a non-null m_buffer
    // to mean initialised. After a failure Init can be called again.
    m_buffer = std::move(buffer);
    m_segmentSize = segmentSize;
    m_segmentShift = 0;
    while ((1u << m_segmentShift) < segmentSize) ++m_segmentShift;
    return KEL_OK;
  }

  // Opens the single output at `position`, dropping the data behind it. The output counts as open
  // until its Close is called; releasing the reference alone does not clear m_writing.
  KEL_METHOD GetOutputStream(int32 position, qvIOutputStream** out) override {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    if (!m_buffer) return KEL_E_NOT_INITIALIZED;
    if (m_writing) return KEL_E_NOT_AVAILABLE;
    qvresult rv = SetWritePosition(position);
    if (KEL_FAILED(rv)) return rv;
    // Closing shrank the last segment to its bytes; writing needs all of it.
    if (m_buffer->SegmentCount() && !m_buffer->ReallocLastSegment(m_segmentSize))
      return KEL_E_OUTOFMEMORY;
    m_writing = true;
    *out = static_cast<qvIOutputStream*>(this);
    AddRef();
    return KEL_OK;
  }

  KEL_METHOD NewInputStream(int32 position, qvIInputStream** out) override;

  KEL_METHOD GetLength(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_length;
    return KEL_OK;
  }

  // Can only shorten the data. It is refused during writing because m_writeOffset would no longer
  // match the end of the data.
  KEL_METHOD SetLength(uint32 length) override {
    if (!m_buffer) return KEL_E_NOT_INITIALIZED;
    if (m_writing) return KEL_E_NOT_AVAILABLE;
    if (length > m_length) return KEL_E_INVALIDARG;
    Cut(length);
    return KEL_OK;
  }

  KEL_METHOD GetWriteInProgress(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_writing;
    return KEL_OK;
  }

  // qvIOutputStream: writes go to the end of the data.
  KEL_METHOD Close() override {
    if (!m_writing) return KEL_OK;
    m_writing = false;
    // The bytes used in the last segment: a length of 5000 with 4096-byte segments leaves 904. A
    // result of 0 means the last segment is full or there is none, so there is nothing to give
    // back.
    const uint32 tail = m_length & (m_segmentSize - 1);
    if (tail) m_buffer->ReallocLastSegment(tail);  // a failed shrink keeps the whole segment
    return KEL_OK;
  }

  KEL_METHOD Flush() override { return KEL_OK; }

  // Copies piece by piece, each piece ending at a segment boundary at the latest. When memory or
  // the maximum size runs out midway, the error is returned while *written and m_length keep the
  // bytes already stored.
  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) override {
    if (!m_buffer) return KEL_E_NOT_INITIALIZED;
    if (!written) return KEL_E_INVALIDARG;
    *written = 0;
    if (!buffer) return KEL_E_POINTER;
    if (!m_writing) return KEL_E_STREAM_CLOSED;  // no output was handed out
    while (*written < count) {
      if (m_length == 0xFFFFFFFFu) return KEL_E_OUTOFMEMORY;  // the length is 32 bits
      // An offset equal to the segment size means the last segment is full. The new segment is
      // made only when there is a byte to put in it, so an output that is opened and never written
      // to allocates none.
      if (m_buffer->SegmentCount() == 0 || m_writeOffset == m_segmentSize) {
        if (!m_buffer->AppendNewSegment()) return KEL_E_OUTOFMEMORY;
        m_writeOffset = 0;
      }
      char* segment = m_buffer->Segment(m_buffer->SegmentCount() - 1);
      const uint32 n = std::min({count - *written, m_segmentSize - m_writeOffset,
                                 0xFFFFFFFFu - m_length});
      memcpy(segment + m_writeOffset, buffer + *written, n);
      m_writeOffset += n;
      m_length += n;
      *written += n;
    }
    return KEL_OK;
  }

  KEL_METHOD WriteFrom(qvIInputStream*, uint32, uint32* written) override {
    if (written) *written = 0;
    return KEL_E_NOTIMPL;
  }
  KEL_METHOD WriteSegments(qvReadSegmentProc, void*, uint32, uint32* written) override {
    if (written) *written = 0;
    return KEL_E_NOTIMPL;
  }
  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = true;
    return KEL_OK;
  }

  // For the input streams.
  uint32 Length() const { return m_length; }
  bool Writing() const { return m_writing; }
  // The bytes readable at `position` without crossing a segment, at most `count`.
  const char* Readable(uint32 position, uint32 count, uint32* n) const {
    *n = 0;
    if (position >= m_length) return nullptr;
    const uint32 offset = position & (m_segmentSize - 1);
    *n = std::min({count, m_segmentSize - offset, m_length - position});
    return m_buffer->Segment(position >> m_segmentShift) + offset;
  }

 private:
  ~StorageStream() = default;

  // The data is cut to `position` (-1: the length) and writing goes on there.
  qvresult SetWritePosition(int32 position) {
    const uint32 p = position == -1 ? m_length : static_cast<uint32>(position);
    // A position below -1 is caught here by its sign, before the converted value in p is used for
    // the cut.
    if (position < -1 || p > m_length) return KEL_E_INVALIDARG;
    Cut(p);
    const uint32 offset = p & (m_segmentSize - 1);
    // On a boundary the last kept segment is full, not empty: cutting to 8192 with 4096-byte
    // segments keeps two, and offset 4096 makes the next Write append a third. Offset 0 would
    // overwrite the second. At position 0 no segment is left, and Write appends because the count
    // is 0.
    m_writeOffset = (p != 0 && offset == 0) ? m_segmentSize : offset;
    return KEL_OK;
  }

  // Segments after the one that holds byte length-1 are freed from the end.
  void Cut(uint32 length) {
    // With 4096-byte segments, 4096 bytes need one segment and 4097 need two. Length 0 is handled
    // apart because length - 1 would wrap around.
    const uint32 needed = length == 0 ? 0 : ((length - 1) >> m_segmentShift) + 1;
    while (m_buffer->SegmentCount() > needed) m_buffer->DeleteLastSegment();
    m_length = length;
  }

  std::unique_ptr<SegmentedBuffer> m_buffer;  // made by Init
  uint32 m_segmentSize = 0;
  uint32 m_segmentShift = 0;  // log2 of the segment size
  bool m_writing = false;
  uint32 m_writeOffset = 0;  // in the last segment
  uint32 m_length = 0;
};

// A reader over the storage with a position of its own, so several can read the same data
// independently. It sees bytes as soon as they are written.
class StorageInputStream final : public qvIInputStream, public qvISeekableStream {
  KEL_DECL_ATOMIC_REFCOUNT(StorageInputStream)

 public:
  explicit StorageInputStream(StorageStream* storage)
      : m_storage(storage), m_held(static_cast<qvIStorageStream*>(storage)) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIInputStream>(this),
                            Iface<qvISeekableStream>(this));
  }

  // Leaves the position and the hold on the storage untouched, so reading still works afterwards.
  KEL_METHOD Close() override { return KEL_OK; }

  KEL_METHOD Available(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    const uint32 length = m_storage->Length();
    *out = length > m_position ? length - m_position : 0;
    return KEL_OK;
  }

  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    if (!read) return KEL_E_POINTER;
    *read = 0;
    if (!buffer) return KEL_E_POINTER;
    while (*read < count) {
      uint32 n = 0;
      const char* bytes = m_storage->Readable(m_position, count - *read, &n);
      // Zero bytes means the position has reached or passed the current end.
      if (n == 0) break;
      memcpy(buffer + *read, bytes, n);
      m_position += n;
      *read += n;
    }
    return EndResult(*read);
  }

  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!writer || !read) return KEL_E_POINTER;
    *read = 0;
    while (*read < count) {
      uint32 n = 0;
      const char* bytes = m_storage->Readable(m_position, count - *read, &n);
      if (n == 0) break;
      uint32 consumed = 0;
      qvresult rv = writer(this, closure, bytes, *read, n, &consumed);
      // A failure of the writer only ends the loop and is not returned; bytes it took earlier stay
      // counted.
      if (KEL_FAILED(rv) || consumed == 0) break;
      // Keeps the position within the piece offered, even if the writer claims more.
      consumed = std::min(consumed, n);
      m_position += consumed;
      *read += consumed;
    }
    return EndResult(*read);
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = true;
    return KEL_OK;
  }

  KEL_METHOD Seek(int32 whence, int64 offset) override {
    int64 target;
    switch (whence) {
      case KEL_SEEK_SET: target = offset; break;
      case KEL_SEEK_CUR: target = int64(m_position) + offset; break;
      case KEL_SEEK_END: target = int64(m_storage->Length()) + offset; break;
      default: return KEL_E_UNEXPECTED;
    }
    // Staying in place succeeds even at the end, where MoveTo would refuse: after reading all 5000
    // bytes, a seek to 5000 returns KEL_OK.
    if (target == int64(m_position)) return KEL_OK;
    return MoveTo(target);
  }

  KEL_METHOD Tell(int64* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_position;
    return KEL_OK;
  }

  KEL_METHOD SetEOF() override { return KEL_E_NOTIMPL; }

  // Positions at or beyond the length are refused.
  qvresult MoveTo(int64 position) {
    if (position < 0 || position >= int64(m_storage->Length())) return KEL_E_INVALIDARG;
    m_position = static_cast<uint32>(position);
    return KEL_OK;
  }

 private:
  ~StorageInputStream() = default;

  // Nothing to read yet while the output is open: would block.
  qvresult EndResult(uint32 read) const {
    // Zero bytes with KEL_OK therefore means the real end of the data, reported only once no
    // output is open.
    return read == 0 && m_storage->Writing() ? KEL_E_WOULD_BLOCK : KEL_OK;
  }

  StorageStream* m_storage;
  InterfacePtr<qvIStorageStream> m_held;  // keeps the storage alive
  uint32 m_position = 0;
};

// Defined down here because it needs the complete StorageInputStream. MoveTo checks the position,
// so it must lie below the length, and -1 has no special meaning as it has for GetOutputStream.
qvresult __stdcall StorageStream::NewInputStream(int32 position, qvIInputStream** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!m_buffer) return KEL_E_NOT_INITIALIZED;
  auto* stream = new (std::nothrow) StorageInputStream(this);
  if (!stream) return KEL_E_OUTOFMEMORY;
  // Taken before MoveTo, so that the Release on failure destroys the stream.
  stream->AddRef();
  qvresult rv = stream->MoveTo(position);
  if (KEL_FAILED(rv)) {
    stream->Release();
    return rv;
  }
  *out = stream;
  return KEL_OK;
}

}  // namespace

// The new storage has no buffer yet; Init must succeed before streams can be opened on it.
qvresult __cdecl StorageStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<StorageStream>(outer, iid, out);
}

}  // namespace kelcore
