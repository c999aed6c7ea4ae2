// qvBufferedInputStream: reads the wrapped stream a buffer-full at a time.
#include <string.h>

#include <algorithm>

#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/object_support.h"
#include "streams/buffered_stream_base.h"
#include "streams/buffered_streams.h"

namespace kelcore {

namespace {

// Unread bytes lie in m_buffer from m_cursor up to m_fillPoint, and m_cursor <= m_fillPoint <=
// m_bufferSize holds between calls. Reads take from that range and call Fill when it is empty.
// m_stream doubles as the open flag: Init sets it last, so a failed allocation leaves Init
// repeatable, and Close makes it null again.
class BufferedInputStream final : public BufferedStreamBase,
                                  public qvIBufferedInputStream,
                                  public qvIStreamBufferAccess {
  KEL_DECL_ATOMIC_REFCOUNT(BufferedInputStream)

 public:
  BufferedInputStream() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIBufferedInputStream>(this),
                            Iface<qvIInputStream>(this), Iface<qvIStreamBufferAccess>(this),
                            Iface<qvISeekableStream>(this));
  }

  // qvIBufferedInputStream
  KEL_METHOD Init(qvIInputStream* stream, uint32 bufferSize) override {
    if (!stream) return KEL_E_POINTER;
    if (m_stream) return KEL_E_ALREADY_INITIALIZED;
    qvresult rv = AllocateBuffer(bufferSize);
    if (KEL_FAILED(rv)) return rv;
    m_stream = InterfacePtr<qvIInputStream>(stream);
    return KEL_OK;
  }

  // qvIInputStream
  KEL_METHOD Close() override {
    // Unread bytes are dropped. The stream counts as closed even if the wrapped Close fails, and a
    // second call finds m_stream null and returns KEL_OK.
    qvresult rv = m_stream ? m_stream->Close() : KEL_OK;
    m_stream.Reset();
    FreeBuffer();
    return rv;
  }

  KEL_METHOD Available(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = 0;
    uint32 wrapped = 0;
    qvresult rv = m_stream ? m_stream->Available(&wrapped) : KEL_OK;
    *out = static_cast<uint32>(std::min<uint64>(uint64(wrapped) + Unread(), 0xFFFFFFFFu));
    return rv;
  }

  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    if (!read) return KEL_E_POINTER;
    *read = 0;
    if (!buffer && count) return KEL_E_POINTER;
    if (!m_stream) return KEL_E_STREAM_CLOSED;
    // The buffer is empty in this mode, so m_bufferStart alone is the position Tell reports and
    // has to follow each direct read.
    if (m_bufferingDisabled) {
      qvresult rv = m_stream->Read(buffer, count, read);
      *read = std::min(*read, count);
      m_bufferStart += *read;
      return rv;
    }
    qvresult rv = KEL_OK;
    // With a 4-byte buffer, 3 bytes unread and count 10, this copies 3, refills and copies 4, then
    // refills and copies 3, leaving 1 unread, provided the wrapped stream fills the buffer each
    // time.
    while (*read < count) {
      if (Unread() == 0) {
        rv = Fill();
        // A Fill that succeeds but adds nothing is the end of the stream: rv stays KEL_OK and the
        // caller sees a short or zero count.
        if (KEL_FAILED(rv) || Unread() == 0) break;
      }
      const uint32 n = std::min(count - *read, Unread());
      memcpy(buffer + *read, m_buffer + m_cursor, n);
      m_cursor += n;
      *read += n;
    }
    // An error after some bytes were copied is held back, since those bytes must be reported; a
    // later Read calls Fill again.
    return *read ? KEL_OK : rv;
  }

  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!writer || !read) return KEL_E_POINTER;
    *read = 0;
    if (!m_stream) return KEL_E_STREAM_CLOSED;
    if (m_bufferingDisabled) {
      qvresult rv = m_stream->ReadSegments(writer, closure, count, read);
      *read = std::min(*read, count);
      m_bufferStart += *read;
      return rv;
    }
    qvresult rv = KEL_OK;
    while (*read < count) {
      if (Unread() == 0) {
        rv = Fill();
        if (KEL_FAILED(rv) || Unread() == 0) break;
      }
      const uint32 offered = std::min(count - *read, Unread());
      uint32 consumed = 0;
      qvresult written = writer(this, closure, m_buffer + m_cursor, *read, offered, &consumed);
      // A writer that fails or takes nothing stops the loop without an error to the caller.
      // m_cursor has not moved, so the offered bytes are still unread.
      if (KEL_FAILED(written) || consumed == 0) return KEL_OK;
      consumed = std::min(consumed, offered);  // never past the buffered bytes
      m_cursor += consumed;
      *read += consumed;
    }
    return *read ? KEL_OK : rv;
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    return m_stream ? m_stream->IsNonBlocking(out) : KEL_E_NOT_INITIALIZED;
  }

  // qvIStreamBufferAccess
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) override {
    if (m_borrows || m_bufferingDisabled || !m_stream) return nullptr;
    if (Unread() == 0 && (KEL_FAILED(Fill()) || Unread() == 0)) return nullptr;
    // Bytes up to the next aligned address are padding and skipped.
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_buffer + m_cursor);
    // alignMask is a power of two minus 1. With mask 7, an address whose low three bits are 5
    // gives (8 - 5) & 7 = 3; an aligned one gives 8 & 7 = 0, which is what the outer mask is for.
    const uint32 padding = static_cast<uint32>((alignMask + 1 - (address & alignMask)) & alignMask);
    if (padding > Unread()) return nullptr;
    m_cursor += padding;
    if (Unread() < length) return nullptr;
    ++m_borrows;
    return m_buffer + m_cursor;
  }

  KEL_METHOD_(void) PutBuffer(char*, uint32 length) override {
    if (m_borrows == 0) return;  // nothing was lent
    if (--m_borrows == 0) m_cursor += std::min(length, Unread());
  }

  KEL_METHOD DisableBuffering() override {
    if (m_borrows) return KEL_E_UNEXPECTED;
    Discard();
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
    Discard();
    *out = m_stream.Get();
    (*out)->AddRef();
    return KEL_OK;
  }

 private:
  ~BufferedInputStream() override = default;  // the wrapped stream is released, not closed

  qvIBase* Wrapped() const override { return m_stream.Get(); }
  uint32 Unread() const { return m_fillPoint - m_cursor; }

  // The unread bytes move to the front; the rest of the buffer is read.
  qvresult Fill() override {
    // Seek ends with a Fill; with buffering off it must leave the buffer empty, or later direct
    // reads would miss those bytes.
    if (m_bufferingDisabled) return KEL_OK;
    if (!m_stream) return KEL_E_STREAM_CLOSED;
    const uint32 unread = Unread();
    // For m_bufferStart 100, m_cursor 6 and m_fillPoint 10, 4 bytes move to the front and the
    // buffer then starts at 106 with m_fillPoint 4. The ranges can overlap, hence memmove. This is
    // settled before the read, so a failed read leaves the position intact.
    memmove(m_buffer, m_buffer + m_cursor, unread);
    m_bufferStart += m_cursor;
    m_cursor = 0;
    m_fillPoint = unread;
    const uint32 room = m_bufferSize - m_fillPoint;
    if (room == 0) return KEL_OK;
    uint32 read = 0;
    qvresult rv = m_stream->Read(m_buffer + m_fillPoint, room, &read);
    if (KEL_FAILED(rv)) return rv;
    m_fillPoint += std::min(read, room);
    return KEL_OK;
  }

  qvresult FlushBuffer() override { return KEL_OK; }

  // Drops the unread bytes; the position becomes the wrapped stream's.
  void Discard() {
    m_bufferStart += m_fillPoint;
    m_cursor = m_fillPoint = 0;
  }

  InterfacePtr<qvIInputStream> m_stream;
};

}  // namespace

qvresult __cdecl BufferedInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<BufferedInputStream>(outer, iid, out);
}

}  // namespace kelcore
