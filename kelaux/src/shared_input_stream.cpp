// SharedInputStream: reads and seeks over a caller's block of memory. Its
// interfaces forward QueryInterface and the reference counts to the
// controlling object, which is the outer object when the stream is
// aggregated and otherwise the stream's own inner base interface.
#include <algorithm>

#include "kelaux/shared_input_stream.h"
#include "kelhelpers/ref_count.h"
#include "shared_input_stream.h"

namespace kelaux {

namespace {

// The stream's primary interface: the input stream with SetBuffer after its
// own operations.
struct ISharedInputStream : qvIInputStream {
  KEL_METHOD SetBuffer(const char* data, uint32 length, qvIBase* owner) = 0;
};

class SharedInputStream final : public ISharedInputStream,
                                public qvISeekableStream,
                                public ISharedInputStreamInit {
 public:
  explicit SharedInputStream(qvIBase* outer) : m_inner(this) {
    m_controller = outer ? outer : static_cast<qvIBase*>(&m_inner);
  }

  qvIBase* Inner() { return &m_inner; }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return m_controller->QueryInterface(iid, out);
  }
  KEL_METHOD_(uint32) AddRef() override { return m_controller->AddRef(); }
  KEL_METHOD_(uint32) Release() override { return m_controller->Release(); }

  // qvIInputStream
  KEL_METHOD Close() override { return KEL_OK; }  // the bytes stay readable

  KEL_METHOD Available(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_data ? m_length - m_position : 0;
    return KEL_OK;
  }

  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    if (!read) return KEL_E_POINTER;
    *read = 0;
    if (!buffer) return KEL_E_POINTER;
    if (KEL_FAILED(m_status)) return m_status;
    uint32 n = Readable(count);
    if (n == 0) return KEL_OK;
    std::copy(m_data + m_position, m_data + m_position + n, buffer);
    m_position += n;
    *read = n;
    return KEL_OK;
  }

  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!read) return KEL_E_POINTER;
    *read = 0;
    if (!writer) return KEL_E_POINTER;
    if (KEL_FAILED(m_status)) return m_status;
    uint32 n = Readable(count);
    if (n == 0) return KEL_OK;
    uint32 written = 0;
    qvresult rv = writer(static_cast<ISharedInputStream*>(this), closure, m_data + m_position, 0, n,
                         &written);
    // The only segment failed: nothing was taken, and 0 bytes with success
    // would read as the end of the stream.
    if (KEL_FAILED(rv)) return rv;
    written = std::min(written, n);  // a writer never consumes more than it was given
    m_position += written;
    *read = written;
    return KEL_OK;
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = false;
    return KEL_OK;
  }

  KEL_METHOD SetBuffer(const char* data, uint32 length, qvIBase* owner) override {
    if (owner) owner->AddRef();
    if (m_owner) m_owner->Release();
    m_owner = owner;
    m_data = data;
    m_length = length;
    m_position = 0;
    m_status = KEL_OK;
    return KEL_OK;
  }

  // qvISeekableStream
  KEL_METHOD Seek(int32 whence, int64 offset) override {
    m_status = KEL_OK;
    const int64 delta = static_cast<int32>(static_cast<uint32>(offset));
    int64 target;
    switch (whence) {
      case KEL_SEEK_SET: target = delta; break;
      case KEL_SEEK_CUR: target = static_cast<int64>(m_position) + delta; break;
      case KEL_SEEK_END: target = static_cast<int64>(m_length) + delta; break;
      default: target = -1; break;
    }
    if (target < 0) {
      m_status = KEL_E_FAIL;
      m_position = 0;
    } else {
      m_position = static_cast<uint32>(std::min<int64>(target, m_length));
    }
    return KEL_OK;
  }

  KEL_METHOD Tell(int64* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_position;
    return KEL_OK;
  }

  KEL_METHOD SetEOF() override { return KEL_OK; }

 private:
  // The inner, non-delegating base interface with the stream's own count.
  class InnerBase final : public qvIBase {
   public:
    explicit InnerBase(SharedInputStream* stream) : m_stream(stream) {}

    KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
      if (!out) return KEL_E_POINTER;
      *out = nullptr;
      qvIBase* found = nullptr;
      if (iid == qvIBase::kIID) {
        found = this;
      } else if (iid == qvIInputStream::kIID) {
        found = static_cast<ISharedInputStream*>(m_stream);
      } else if (iid == qvISeekableStream::kIID) {
        found = static_cast<qvISeekableStream*>(m_stream);
      } else if (iid == ISharedInputStreamInit::kIID) {
        found = static_cast<ISharedInputStreamInit*>(m_stream);
      } else {
        return KEL_E_NOINTERFACE;
      }
      found->AddRef();
      *out = found;
      return KEL_OK;
    }
    KEL_METHOD_(uint32) AddRef() override { return KEL::ComObjectAddRef(m_refCount); }
    KEL_METHOD_(uint32) Release() override {
      return KEL::ComObjectRelease(m_refCount, [this] { delete m_stream; });
    }

   private:
    SharedInputStream* m_stream;
    int32 m_refCount = 0;
  };

  ~SharedInputStream() {
    if (m_owner) m_owner->Release();
  }

  uint32 Readable(uint32 count) const {
    if (!m_data || m_position >= m_length) return 0;
    return std::min(count, m_length - m_position);
  }

  InnerBase m_inner;
  qvIBase* m_controller;
  qvIBase* m_owner = nullptr;
  const char* m_data = nullptr;
  uint32 m_length = 0;
  uint32 m_position = 0;  // never past m_length
  qvresult m_status = KEL_OK;
};

}  // namespace

}  // namespace kelaux

// Aggregatable: an outer object may ask for the inner base interface only.
qvresult __cdecl SharedInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer && iid != qvIBase::kIID) return KEL_E_NOAGGREGATION;
  try {
    qvIBase* inner = (new kelaux::SharedInputStream(outer))->Inner();
    inner->AddRef();
    qvresult rv = inner->QueryInterface(iid, out);
    inner->Release();
    return rv;
  } catch (...) {
    return KEL::ResultFromException();
  }
}
