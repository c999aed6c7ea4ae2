// What both buffered streams share: the buffer, its place in the wrapped
// stream, and seeking, which moves only the cursor while the target lies
// inside the buffered bytes.
#pragma once

#include "kel/buffered_streams.h"

namespace kelcore {

class BufferedStreamBase : public qvISeekableStream {
 public:
  BufferedStreamBase(const BufferedStreamBase&) = delete;
  BufferedStreamBase& operator=(const BufferedStreamBase&) = delete;

  KEL_METHOD Seek(int32 whence, int64 offset) override;
  KEL_METHOD Tell(int64* out) override;
  KEL_METHOD SetEOF() override;

 protected:
  BufferedStreamBase() = default;
  virtual ~BufferedStreamBase();

  // The wrapped stream, null once closed.
  virtual qvIBase* Wrapped() const = 0;
  // Input: reads into the buffer behind the unread bytes. Output: nothing.
  virtual qvresult Fill() = 0;
  // Output: writes the buffer to the wrapped stream. Input: nothing.
  virtual qvresult FlushBuffer() = 0;

  // A buffer of `size` bytes (at least 1: an empty buffer never moves a byte).
  qvresult AllocateBuffer(uint32 size);
  void FreeBuffer();

  char* m_buffer = nullptr;
  uint32 m_bufferSize = 0;
  int64 m_bufferStart = 0;  // position in the wrapped stream of m_buffer[0]
  uint32 m_cursor = 0;
  uint32 m_fillPoint = 0;   // valid bytes in the buffer
  bool m_bufferingDisabled = false;
  uint8 m_borrows = 0;      // open GetBuffer loans
};

}  // namespace kelcore
