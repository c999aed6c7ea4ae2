/*
 * Manages the buffer memory and implements positioning over a wrapped stream that the derived
 * class supplies through Wrapped, Fill and FlushBuffer. The caller's position is m_bufferStart +
 * m_cursor, which Tell reports without asking the wrapped stream. A Seek out of the buffered range
 * flushes, moves the wrapped stream, empties the buffer and refills it, in that order.
 */
#include "streams/buffered_stream_base.h"

#include "kel/interface_ptr.h"
#include "kel/memory.h"

namespace kelcore {

BufferedStreamBase::~BufferedStreamBase() { FreeBuffer(); }

qvresult BufferedStreamBase::AllocateBuffer(uint32 size) {
  if (size == 0) return KEL_E_INVALIDARG;
  char* buffer = static_cast<char*>(KEL_Alloc(size));
  if (!buffer) return KEL_E_OUTOFMEMORY;
  // Freed only now, so a failed allocation leaves the old buffer and its bytes in place.
  FreeBuffer();
  m_buffer = buffer;
  m_bufferSize = size;
  m_bufferStart = 0;
  m_cursor = m_fillPoint = 0;
  return KEL_OK;
}

void BufferedStreamBase::FreeBuffer() {
  KEL_Free(m_buffer);
  m_buffer = nullptr;
  m_bufferSize = 0;
  m_bufferStart = 0;
  m_cursor = m_fillPoint = 0;
}

qvresult __stdcall BufferedStreamBase::Seek(int32 whence, int64 offset) {
  qvIBase* wrapped = Wrapped();
  if (!wrapped) return KEL_E_STREAM_CLOSED;
  int64 target = 0;
  const bool known = whence != KEL_SEEK_END;
  switch (whence) {
    case KEL_SEEK_SET: target = offset; break;
    case KEL_SEEK_CUR: target = m_bufferStart + m_cursor + offset; break;
    case KEL_SEEK_END: break;
    default: return KEL_E_UNEXPECTED;
  }
  // The end counts as inside: with m_bufferStart 100 and m_fillPoint 10, target 110 just sets
  // m_cursor to 10, while 111 goes to the wrapped stream.
  if (known && target >= m_bufferStart && target <= m_bufferStart + m_fillPoint) {
    m_cursor = static_cast<uint32>(target - m_bufferStart);
    return KEL_OK;
  }
  // Waiting output belongs at the old position, so it is written before the wrapped stream moves.
  qvresult rv = FlushBuffer();
  if (KEL_FAILED(rv)) return rv;
  InterfacePtr<qvISeekableStream> seekable;
  rv = wrapped->QueryInterface(qvISeekableStream::kIID, seekable.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  // A relative seek goes as an absolute one: the wrapped stream stands at
  // the end of the buffered bytes, not at the cursor.
  rv = known ? seekable->Seek(KEL_SEEK_SET, target) : seekable->Seek(KEL_SEEK_END, offset);
  if (KEL_FAILED(rv)) return rv;
  // Only the wrapped stream knows where its end is, so it is asked after the move.
  if (!known) {
    rv = seekable->Tell(&target);
    if (KEL_FAILED(rv)) return rv;
  }
  m_bufferStart = target;
  m_cursor = m_fillPoint = 0;
  return Fill();
}

qvresult __stdcall BufferedStreamBase::Tell(int64* out) {
  if (!out) return KEL_E_POINTER;
  *out = 0;
  if (!Wrapped()) return KEL_E_STREAM_CLOSED;
  *out = m_bufferStart + m_cursor;
  return KEL_OK;
}

qvresult __stdcall BufferedStreamBase::SetEOF() {
  qvIBase* wrapped = Wrapped();
  if (!wrapped) return KEL_E_STREAM_CLOSED;
  InterfacePtr<qvISeekableStream> seekable;
  qvresult rv = wrapped->QueryInterface(qvISeekableStream::kIID, seekable.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  return seekable->SetEOF();
}

}  // namespace kelcore
