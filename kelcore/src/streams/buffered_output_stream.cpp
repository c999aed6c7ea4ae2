// qvBufferedOutputStream: collects writes and hands them to the wrapped
// stream a buffer-full at a time. Over a safe output stream it is itself a
// safe output stream, whose Finish commits the wrapped one.
#include <string.h>

#include <algorithm>

#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/object_support.h"
#include "streams/buffered_stream_base.h"
#include "streams/buffered_streams.h"

namespace kelcore {

namespace {

// Bytes from m_buffer[0] up to m_fillPoint wait to be written, and the wrapped stream stands where
// the first of them belongs. m_cursor is where the next Write goes; after a backward Seek it lies
// below m_fillPoint and Write overwrites waiting bytes. FlushBuffer sends everything up to
// m_fillPoint, not just up to the cursor.
class BufferedOutputStream final : public BufferedStreamBase,
                                   public qvIBufferedOutputStream,
                                   public qvIStreamBufferAccess,
                                   public qvISafeOutputStream {
  KEL_DECL_ATOMIC_REFCOUNT(BufferedOutputStream)

 public:
  BufferedOutputStream() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvISafeOutputStream::kIID && !m_safe) {
      if (out) *out = nullptr;
      return out ? KEL_E_NOINTERFACE : KEL_E_POINTER;
    }
    return QueryInterfaceOf(this, iid, out, Iface<qvIBufferedOutputStream>(this),
                            Iface<qvIOutputStream>(this), Iface<qvIStreamBufferAccess>(this),
                            Iface<qvISeekableStream>(this), Iface<qvISafeOutputStream>(this));
  }

  // qvIBufferedOutputStream
  KEL_METHOD Init(qvIOutputStream* stream, uint32 bufferSize) override {
    if (!stream) return KEL_E_POINTER;
    if (m_stream) return KEL_E_ALREADY_INITIALIZED;
    qvresult rv = AllocateBuffer(bufferSize);
    if (KEL_FAILED(rv)) return rv;
    m_safe.Reset();
    // The result is not checked: a wrapped stream without this interface is still accepted, and a
    // null m_safe makes QueryInterface and Finish answer KEL_E_NOINTERFACE.
    stream->QueryInterface(qvISafeOutputStream::kIID, m_safe.ReceiveVoid());
    m_stream = InterfacePtr<qvIOutputStream>(stream);
    return KEL_OK;
  }

  // qvIOutputStream
  KEL_METHOD Close() override {
    if (!m_stream) return KEL_OK;
    // The flush needs m_stream, so it comes before the wrapped Close. Its error takes precedence,
    // but the stream is closed and the buffer freed either way, so unwritten bytes are lost.
    qvresult flushed = FlushBuffer();
    qvresult closed = m_stream->Close();
    m_stream.Reset();
    m_safe.Reset();
    FreeBuffer();
    return KEL_FAILED(flushed) ? flushed : closed;
  }

  KEL_METHOD Flush() override { return FlushBuffer(); }

  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) override {
    if (!written) return KEL_E_POINTER;
    *written = 0;
    if (!buffer && count) return KEL_E_POINTER;
    if (!m_stream) return KEL_E_STREAM_CLOSED;
    if (m_bufferingDisabled) {
      qvresult rv = m_stream->Write(buffer, count, written);
      *written = std::min(*written, count);
      m_bufferStart += *written;
      return rv;
    }
    qvresult rv = KEL_OK;
    while (*written < count) {
      // n is 0 when an earlier failed flush left the buffer full; the check below then retries the
      // flush before more bytes are taken. With an 8-byte buffer, m_cursor 6 and count 5, the
      // first pass copies 2 and flushes, the second copies 3.
      const uint32 n = std::min(count - *written, m_bufferSize - m_cursor);
      memcpy(m_buffer + m_cursor, buffer + *written, n);
      Advance(n);
      *written += n;
      if (m_cursor == m_bufferSize) {
        rv = FlushBuffer();
        if (KEL_FAILED(rv)) break;
      }
    }
    return *written ? KEL_OK : rv;
  }

  KEL_METHOD WriteFrom(qvIInputStream* source, uint32 count, uint32* written) override {
    if (!source) return KEL_E_POINTER;
    // The reader callback lets source read straight into m_buffer, with no block in between.
    return WriteSegments(&ReadFromSource, source, count, written);
  }

  KEL_METHOD WriteSegments(qvReadSegmentProc reader, void* closure, uint32 count,
                           uint32* written) override {
    if (!reader || !written) return KEL_E_POINTER;
    *written = 0;
    if (!m_stream) return KEL_E_STREAM_CLOSED;
    while (*written < count) {
      const uint32 room = m_bufferSize - m_cursor;
      // A buffer left full by a failed flush skips the reader and goes to the flush; offering 0
      // bytes would look like the end of the source.
      if (room) {
        const uint32 offered = std::min(count - *written, room);
        uint32 supplied = 0;
        qvresult rv = reader(this, closure, m_buffer + m_cursor, *written, offered, &supplied);
        if (KEL_FAILED(rv)) return *written ? KEL_OK : rv;
        if (supplied == 0) return KEL_OK;
        supplied = std::min(supplied, offered);  // never past the buffer
        Advance(supplied);
        *written += supplied;
      }
      if (m_cursor == m_bufferSize) {
        qvresult rv = FlushBuffer();
        if (KEL_FAILED(rv)) return rv;
      }
    }
    return KEL_OK;
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    return m_stream ? m_stream->IsNonBlocking(out) : KEL_E_NOT_INITIALIZED;
  }

  // qvISafeOutputStream: a failed flush abandons the wrapped stream.
  KEL_METHOD Finish() override {
    if (!m_stream) return KEL_E_STREAM_CLOSED;
    qvresult rv = FlushBuffer();
    if (KEL_FAILED(rv))
      m_stream->Close();
    else
      rv = m_safe ? m_safe->Finish() : KEL_E_NOINTERFACE;
    m_stream.Reset();
    m_safe.Reset();
    FreeBuffer();
    return rv;
  }

  // qvIStreamBufferAccess
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) override {
    if (m_borrows || m_bufferingDisabled || !m_stream) return nullptr;
    if (m_cursor == m_bufferSize && KEL_FAILED(FlushBuffer())) return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_buffer + m_cursor);
    const uint32 padding = static_cast<uint32>((alignMask + 1 - (address & alignMask)) & alignMask);
    if (padding > m_bufferSize - m_cursor) return nullptr;  // no padding past the buffer
    // Padding becomes part of the output, so it is zeroed; otherwise leftover buffer contents
    // would be written.
    memset(m_buffer + m_cursor, 0, padding);
    Advance(padding);
    if (m_bufferSize - m_cursor < length) return nullptr;
    ++m_borrows;
    return m_buffer + m_cursor;
  }

  KEL_METHOD_(void) PutBuffer(char*, uint32 length) override {
    if (m_borrows == 0) return;  // nothing was lent
    // Only the length the caller reports is added, cut to the room left. A buffer filled this way
    // is flushed by the next Write or GetBuffer.
    if (--m_borrows == 0) Advance(std::min(length, m_bufferSize - m_cursor));
  }

  KEL_METHOD DisableBuffering() override {
    if (m_borrows) return KEL_E_UNEXPECTED;
    // Waiting bytes must go out before direct writes, or the order would change. If that fails,
    // buffering stays on and the unwritten bytes stay in the buffer.
    qvresult rv = FlushBuffer();
    if (KEL_FAILED(rv)) return rv;
    m_bufferingDisabled = true;
    return KEL_OK;
  }

  KEL_METHOD EnableBuffering() override {
    m_bufferingDisabled = false;
    return KEL_OK;
  }

  KEL_METHOD GetUnbufferedStream(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!m_stream) return KEL_E_STREAM_CLOSED;
    if (m_cursor) {
      qvresult rv = FlushBuffer();
      if (KEL_FAILED(rv)) return rv;
    }
    *out = m_stream.Get();
    (*out)->AddRef();
    return KEL_OK;
  }

 private:
  // Close has to run here: in the base destructor the FlushBuffer of this class can no longer be
  // called. An error from this last flush is lost.
  ~BufferedOutputStream() override { Close(); }

  qvIBase* Wrapped() const override { return m_stream.Get(); }
  qvresult Fill() override { return KEL_OK; }

  void Advance(uint32 n) {
    m_cursor += n;
    // With m_fillPoint 10 and m_cursor set back to 2, writing 3 bytes gives m_cursor 5 while
    // m_fillPoint stays 10, so the bytes after the cursor are still flushed.
    m_fillPoint = std::max(m_fillPoint, m_cursor);
  }

  // One write of the buffered bytes; what the wrapped stream did not take
  // stays at the front of the buffer (0x80004005).
  qvresult FlushBuffer() override {
    if (!m_stream || m_fillPoint == 0) return KEL_OK;
    uint32 written = 0;
    qvresult rv = m_stream->Write(m_buffer, m_fillPoint, &written);
    if (KEL_FAILED(rv)) return rv;
    written = std::min(written, m_fillPoint);
    // If 10 bytes wait and 6 are taken, m_bufferStart rises by 6, 4 bytes move to the front and
    // KEL_E_FAIL is returned. A failed write returns earlier with the buffer unchanged, so the
    // same bytes are sent again next time.
    m_bufferStart += written;
    const uint32 left = m_fillPoint - written;
    memmove(m_buffer, m_buffer + written, left);
    m_cursor = m_fillPoint = left;
    return left ? KEL_E_FAIL : KEL_OK;
  }

  static qvresult __cdecl ReadFromSource(qvIOutputStream*, void* closure, char* segment, uint32,
                                         uint32 count, uint32* supplied) {
    return static_cast<qvIInputStream*>(closure)->Read(segment, count, supplied);
  }

  InterfacePtr<qvIOutputStream> m_stream;
  InterfacePtr<qvISafeOutputStream> m_safe;  // the wrapped stream's, when it is safe
};

}  // namespace

qvresult __cdecl BufferedOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<BufferedOutputStream>(outer, iid, out);
}

}  // namespace kelcore
