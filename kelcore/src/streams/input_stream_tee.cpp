// The tee never fails a read because of its sink: a sink that fails, or
// accepts nothing, is dropped and the reads go on without it.
#include "streams/input_stream_tee.h"

#include <algorithm>
#include <new>

#include "kel/interface_ptr.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

namespace {

// Source and sink can each be missing or replaced. Without a source the qvIInputStream calls
// return KEL_E_NOT_INITIALIZED; without a sink the tee simply reads.
class InputStreamTee final : public qvIInputStreamTee {
  KEL_DECL_PLAIN_REFCOUNT(InputStreamTee)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIInputStreamTee>(this),
                            Iface<qvIInputStream>(this));
  }

  // qvIInputStream
  KEL_METHOD Close() override {
    if (!m_source) return KEL_E_NOT_INITIALIZED;
    // Only the source is closed. The sink is merely released, so another holder can go on writing
    // to it.
    qvresult rv = m_source->Close();
    m_source.Reset();
    m_sink.Reset();
    return rv;
  }

  KEL_METHOD Available(uint32* out) override {
    if (!m_source) return KEL_E_NOT_INITIALIZED;
    return m_source->Available(out);
  }

  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    if (!m_source) return KEL_E_NOT_INITIALIZED;
    if (!read) return KEL_E_POINTER;
    *read = 0;
    qvresult rv = m_source->Read(buffer, count, read);
    if (KEL_FAILED(rv)) return rv;
    *read = std::min(*read, count);
    // The count was capped first: a source that reports 300 bytes for a count of 256 is taken to
    // have read 256, so the copy stays inside the caller's buffer.
    CopyToSink(buffer, *read);
    return rv;
  }

  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!m_source) return KEL_E_NOT_INITIALIZED;
    if (!writer || !read) return KEL_E_POINTER;
    *read = 0;
    // The source passes on a single closure pointer, which carries the tee, so the caller's writer
    // and closure wait in members during the call. A writer must therefore not call ReadSegments
    // on the same tee.
    m_writer = writer;
    m_closure = closure;
    qvresult rv = m_source->ReadSegments(&InputStreamTee::CopyingWriter, this, count, read);
    m_writer = nullptr;
    m_closure = nullptr;
    return rv;
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!m_source) return KEL_E_NOT_INITIALIZED;
    return m_source->IsNonBlocking(out);
  }

  // qvIInputStreamTee
  KEL_METHOD GetSource(qvIInputStream** out) override { return HandOut(m_source, out); }
  KEL_METHOD SetSource(qvIInputStream* source) override {
    m_source = InterfacePtr<qvIInputStream>(source);
    return KEL_OK;
  }
  KEL_METHOD GetSink(qvIOutputStream** out) override { return HandOut(m_sink, out); }
  KEL_METHOD SetSink(qvIOutputStream* sink) override {
    m_sink = InterfacePtr<qvIOutputStream>(sink);
    return KEL_OK;
  }

 private:
  ~InputStreamTee() = default;

  // Gives the caller a reference of its own. An unset source or sink is a null result with KEL_OK,
  // not an error.
  template <class I>
  static qvresult HandOut(const InterfacePtr<I>& held, I** out) {
    if (!out) return KEL_E_POINTER;
    *out = held.Get();
    if (*out) (*out)->AddRef();
    return KEL_OK;
  }

  void CopyToSink(const char* data, uint32 count) {
    uint32 total = 0;
    // A sink may take less than it is offered: if it accepts 60 of 100 bytes, the next round
    // offers the 40 from data + 60.
    while (m_sink && total < count) {
      uint32 written = 0;
      qvresult rv = m_sink->Write(data + total, count - total, &written);
      if (KEL_FAILED(rv) || written == 0) {
        m_sink.Reset();  // a sink that cannot take the bytes is not asked again
        return;
      }
      // The cap keeps total from passing count, which would make count - total wrap to a huge
      // length.
      total += std::min(written, count - total);
    }
  }

  static qvresult __cdecl CopyingWriter(qvIInputStream* source, void* closure, const char* segment,
                                        uint32 offset, uint32 count, uint32* consumed) {
    auto* tee = static_cast<InputStreamTee*>(closure);
    uint32 taken = 0;
    qvresult rv = tee->m_writer(source, tee->m_closure, segment, offset, count, &taken);
    taken = std::min(taken, count);
    *consumed = taken;
    // The sink gets only what the writer took. With 200 bytes taken from a segment of 500 it gets
    // 200, so bytes offered again later do not reach it twice.
    if (KEL_SUCCEEDED(rv) && taken) tee->CopyToSink(segment, taken);
    return rv;
  }

  InterfacePtr<qvIInputStream> m_source;
  InterfacePtr<qvIOutputStream> m_sink;
  qvWriteSegmentProc m_writer = nullptr;
  void* m_closure = nullptr;
};

}  // namespace

qvresult NewInputStreamTee(qvIInputStream* source, qvIOutputStream* sink, qvIInputStream** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  auto* tee = new (std::nothrow) InputStreamTee();
  if (!tee) return KEL_E_OUTOFMEMORY;
  // This is the reference that the caller receives through out.
  tee->AddRef();
  tee->SetSource(source);
  tee->SetSink(sink);
  *out = tee;
  return KEL_OK;
}

}  // namespace kelcore
