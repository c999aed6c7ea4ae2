// qvFileInputStream: reads a local file, and text lines through a 1024-byte
// read-ahead. Bytes read ahead for ReadLine and not yet given out come
// first in a later Read, so lines and bytes can be mixed.
#include <string.h>

#include <prio.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"
#include "runtime/runtime_error.h"
#include "streams/file_stream_base.h"
#include "streams/file_streams.h"

namespace kelcore {

namespace {

const int32 kDefaultOpenFlags = KEL_FILE_RDONLY;
const uint32 kLineBufferSize = 1024;

struct LineBuffer {
  char data[kLineBufferSize + 1];
  uint32 cursor = 0;  // next unread byte
  uint32 end = 0;     // one past the last byte read
  uint32 Unread() const { return end - cursor; }
};

class FileInputStream final : public FileStreamBase,
                              public qvIFileInputStream,
                              public qvILineInputStream {
  KEL_DECL_ATOMIC_REFCOUNT(FileInputStream)

 public:
  FileInputStream() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISeekableStream>(this),
                            Iface<qvIFileInputStream>(this), Iface<qvIInputStream>(this),
                            Iface<qvILineInputStream>(this));
  }

  // qvIInputStream
  KEL_METHOD Close() override {
    m_lines.reset();
    qvresult rv = CloseDescriptor();
    if (KEL_FAILED(rv)) return rv;
    if (m_file && m_deletePending) {
      rv = m_file->Remove(false);
      if (KEL_SUCCEEDED(rv)) m_deletePending = false;  // never remove a later file of that name
    }
    if (!(m_behaviour & KEL_FILE_STREAM_REOPEN_ON_REWIND)) m_file.Reset();
    return rv;
  }

  KEL_METHOD Available(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = 0;
    if (!m_descriptor) return KEL_E_STREAM_CLOSED;
    const PRInt64 available = PR_Available64(m_descriptor);
    if (available < 0) return ResultFromRuntimeError();
    const uint64 total = uint64(available) + Buffered();
    *out = static_cast<uint32>(std::min<uint64>(total, 0xFFFFFFFFu));
    return KEL_OK;
  }

  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    if (!read) return KEL_E_POINTER;
    *read = 0;
    if (!buffer) return KEL_E_POINTER;
    if (Buffered() && count) {
      const uint32 n = std::min(count, m_lines->Unread());
      memcpy(buffer, m_lines->data + m_lines->cursor, n);
      m_lines->cursor += n;
      *read = n;
      return KEL_OK;
    }
    return ReadDescriptor(buffer, count, read);
  }

  KEL_METHOD ReadSegments(qvWriteSegmentProc, void*, uint32, uint32* read) override {
    if (read) *read = 0;
    return KEL_E_NOTIMPL;
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = false;
    return KEL_OK;
  }

  // qvIFileInputStream
  KEL_METHOD Init(qvIFile* file, int32 openFlags, int32 mode, int32 behaviourFlags) override {
    if (m_descriptor || m_lines) return KEL_E_ALREADY_INITIALIZED;
    if (!file) return KEL_E_INVALIDARG;
    m_behaviour = behaviourFlags;
    const bool reopens = (behaviourFlags & KEL_FILE_STREAM_REOPEN_ON_REWIND) != 0;
    if (reopens) {
      m_file = InterfacePtr<qvIFile>(file);
      m_openFlags = openFlags;
      m_mode = mode;
    }
    qvresult rv = Open(file, openFlags, mode);
    if (KEL_FAILED(rv)) return rv;
    if (behaviourFlags & KEL_FILE_STREAM_DELETE_ON_CLOSE) {
      // A stream that may reopen its file keeps it until Close.
      if (reopens || KEL_FAILED(file->Remove(false))) {
        m_file = InterfacePtr<qvIFile>(file);
        m_deletePending = true;
      }
    }
    return KEL_OK;
  }

  // qvISeekableStream: the read-ahead is dropped; a closed stream that may
  // reopen its file does so.
  KEL_METHOD Seek(int32 whence, int64 offset) override {
    const uint32 buffered = Buffered();
    m_lines.reset();
    if (!m_descriptor) {
      if (!(m_behaviour & KEL_FILE_STREAM_REOPEN_ON_REWIND) || !m_file) return KEL_E_STREAM_CLOSED;
      qvresult rv = Open(m_file.Get(), m_openFlags, m_mode);
      if (KEL_FAILED(rv)) return rv;
    }
    // The descriptor stands past the bytes read ahead and not given out.
    if (whence == KEL_SEEK_CUR) offset -= buffered;
    return FileStreamBase::Seek(whence, offset);
  }

  KEL_METHOD Tell(int64* out) override {
    qvresult rv = FileStreamBase::Tell(out);
    if (KEL_SUCCEEDED(rv)) *out -= Buffered();
    return rv;
  }

  // qvILineInputStream
  KEL_METHOD ReadLine(qvStringContainer* line, bool* more) override {
    return Guarded([&] {
      if (!line || !more) return KEL_E_POINTER;
      KEL_StringSetData(line, "", 0);
      *more = true;
      if (!m_descriptor && !Buffered()) return KEL_E_STREAM_CLOSED;
      if (!m_lines) {
        m_lines.reset(new (std::nothrow) LineBuffer());
        if (!m_lines) return KEL_E_OUTOFMEMORY;
      }
      std::string text;
      qvresult rv = ScanLine(text, more);
      qvresult set = KEL_StringSetData(line, text.data(), static_cast<uint32>(text.size()));
      return KEL_FAILED(rv) ? rv : set;
    });
  }

 private:
  ~FileInputStream() override {
    if (m_deletePending) Close();
  }

  uint32 Buffered() const { return m_lines ? m_lines->Unread() : 0; }

  qvresult Open(qvIFile* file, int32 openFlags, int32 mode) {
    return OpenDescriptor(file, openFlags == -1 ? kDefaultOpenFlags : openFlags, mode == -1 ? 0 : mode);
  }

  // The runtime's read; 0 bytes for a non-empty request is the end, where
  // a close-on-end stream closes itself.
  qvresult ReadDescriptor(char* buffer, uint32 count, uint32* read) {
    *read = 0;
    if (!m_descriptor) return KEL_E_STREAM_CLOSED;
    if (count == 0) return KEL_OK;
    const int32 n = PR_Read(m_descriptor, buffer, static_cast<int32>(std::min<uint32>(count, 0x7FFFFFFF)));
    if (n < 0) return ResultFromRuntimeError();
    if (n == 0 && (m_behaviour & KEL_FILE_STREAM_CLOSE_ON_EOF)) CloseAtEnd();
    *read = static_cast<uint32>(n);
    return KEL_OK;
  }

  // A stream that may reopen keeps its file, and any removal, for Close.
  void CloseAtEnd() {
    if (m_behaviour & KEL_FILE_STREAM_REOPEN_ON_REWIND) {
      m_lines.reset();
      CloseDescriptor();
    } else {
      Close();
    }
  }

  // Refills the read-ahead; *got is 0 at the end (the buffer may be gone then).
  qvresult Refill(uint32* got) {
    m_lines->cursor = m_lines->end = 0;
    qvresult rv = ReadDescriptor(m_lines->data, kLineBufferSize, got);
    if (KEL_SUCCEEDED(rv) && *got) m_lines->end = *got;
    return rv;
  }

  // Appends the next line to `text`: a CR or LF ends it, and a CR LF or LF
  // CR pair counts as one line end.
  qvresult ScanLine(std::string& text, bool* more) {
    uint32 got = 0;
    for (;;) {
      if (m_lines->cursor == m_lines->end) {
        qvresult rv = Refill(&got);
        if (KEL_FAILED(rv)) return rv;
        if (got == 0) {
          *more = false;
          return KEL_OK;
        }
      }
      const char* start = m_lines->data + m_lines->cursor;
      const char* stop = m_lines->data + m_lines->end;
      const char* end = std::find_if(start, stop, [](char c) { return c == '\r' || c == '\n'; });
      text.append(start, end);
      m_lines->cursor = static_cast<uint32>(end - m_lines->data);
      if (end == stop) continue;
      const char lineEnd = *end;
      ++m_lines->cursor;
      if (m_lines->cursor == m_lines->end) {
        qvresult rv = Refill(&got);
        if (KEL_FAILED(rv)) return rv;
        if (got == 0) {
          *more = false;
          return KEL_OK;
        }
      }
      const char next = m_lines->data[m_lines->cursor];
      if ((lineEnd == '\r' && next == '\n') || (lineEnd == '\n' && next == '\r')) ++m_lines->cursor;
      return KEL_OK;
    }
  }

  std::unique_ptr<LineBuffer> m_lines;  // made by the first ReadLine
  InterfacePtr<qvIFile> m_file;         // for reopening, or for removal at Close
  bool m_deletePending = false;
  int32 m_openFlags = kDefaultOpenFlags;
  int32 m_mode = 0;
  int32 m_behaviour = 0;
};

}  // namespace

qvresult __cdecl FileInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<FileInputStream>(outer, iid, out);
}

}  // namespace kelcore
