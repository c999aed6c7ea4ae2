// A member that reports itself closed counts as exhausted; the current
// member is left only when it gives 0 bytes.
#include "streams/multiplex_input_stream.h"

#include <algorithm>
#include <vector>

#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"

namespace kelcore {

namespace {

// m_current indexes the member being read; those before it are used up, and an index equal to the
// list's size means the end. m_startedCurrent tells whether the current member has given bytes,
// which decides how inserting, rewinding and telling treat it.
class MultiplexInputStream final : public qvIMultiplexInputStream, public qvISeekableStream {
  KEL_DECL_ATOMIC_REFCOUNT(MultiplexInputStream)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIMultiplexInputStream>(this),
                            Iface<qvIInputStream>(this), Iface<qvISeekableStream>(this));
  }

  // qvIInputStream
  KEL_METHOD Close() override {
    qvresult last = KEL_OK;
    // A failure does not stop the loop, so the remaining members are closed too; the last failure
    // is the one returned.
    for (const auto& stream : m_streams) {
      qvresult rv = stream->Close();
      if (KEL_FAILED(rv)) last = rv;
    }
    return last;
  }

  KEL_METHOD Available(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = 0;
    // Summed in 64 bits from the current member on, then capped, so large members give 0xFFFFFFFF
    // and not a wrapped total.
    uint64 total = 0;
    for (size_t i = m_current; i < m_streams.size(); ++i) {
      uint32 n = 0;
      qvresult rv = m_streams[i]->Available(&n);
      if (KEL_FAILED(rv)) return rv;
      total += n;
    }
    *out = static_cast<uint32>(std::min<uint64>(total, 0xFFFFFFFFu));
    return KEL_OK;
  }

  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    if (!read) return KEL_E_POINTER;
    *read = 0;
    qvresult rv = KEL_OK;
    // One call can cross members. With members of 10 and 20 bytes and a count of 16, the first
    // gives 10, is asked for 6 more and gives 0, and the second then gives the 6.
    while (m_current < m_streams.size() && count > 0) {
      uint32 n = 0;
      rv = m_streams[m_current]->Read(buffer, count, &n);
      if (rv == KEL_E_STREAM_CLOSED) {
        rv = KEL_OK;
        n = 0;
      } else if (KEL_FAILED(rv)) {
        break;
      }
      n = std::min(n, count);
      if (n == 0) {
        NextStream();
        continue;
      }
      *read += n;
      buffer += n;
      count -= n;
      m_startedCurrent = true;
    }
    // An error met after some bytes is held back so that those bytes are not lost to the caller.
    // m_current still points at the failing member, which the next call asks again.
    return *read ? KEL_OK : rv;
  }

  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!writer || !read) return KEL_E_POINTER;
    *read = 0;
    // Lives on this stack frame and serves as the closure for the members, so it counts across all
    // members visited in this call.
    Forwarding state{this, writer, closure, 0, false};
    qvresult rv = KEL_OK;
    while (m_current < m_streams.size() && count > 0) {
      uint32 n = 0;
      rv = m_streams[m_current]->ReadSegments(&Forwarding::Writer, &state, count, &n);
      if (rv == KEL_E_STREAM_CLOSED) {
        rv = KEL_OK;
        n = 0;
      } else if (KEL_FAILED(rv)) {
        break;
      }
      n = std::min(n, count);
      if (n) {
        // Raised after a member's call has returned, because within that call the member's own
        // offset already covers its earlier segments.
        state.handed += n;
        count -= n;
        m_startedCurrent = true;
      }
      if (state.writerStopped) break;  // 0 bytes then says nothing about the member
      if (n == 0) NextStream();
    }
    *read = state.handed;
    return state.handed ? KEL_OK : rv;
  }

  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = false;
    for (const auto& stream : m_streams) {
      bool nonBlocking = false;
      qvresult rv = stream->IsNonBlocking(&nonBlocking);
      if (KEL_FAILED(rv)) return rv;
      // One non-blocking member is enough to make the whole stream report itself as non-blocking.
      if (nonBlocking) *out = true;
    }
    return KEL_OK;
  }

  // qvIMultiplexInputStream
  KEL_METHOD GetCount(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = static_cast<uint32>(m_streams.size());
    return KEL_OK;
  }

  KEL_METHOD AppendStream(qvIInputStream* stream) override {
    return InsertStream(stream, static_cast<uint32>(m_streams.size()));
  }

  KEL_METHOD InsertStream(qvIInputStream* stream, uint32 index) override {
    return Guarded([&] {
      if (!stream) return KEL_E_POINTER;
      if (index > m_streams.size()) return KEL_E_INVALIDARG;
      m_streams.insert(m_streams.begin() + index, InterfacePtr<qvIInputStream>(stream));
      // Keeps m_current on the same member. With m_current 2, inserting at 1 moves it to 3.
      // Inserting at 2 also moves it if member 2 has given bytes, so the new stream is passed
      // over; otherwise the new stream becomes the current one.
      if (index < m_current || (index == m_current && m_startedCurrent)) ++m_current;
      return KEL_OK;
    });
  }

  KEL_METHOD RemoveStream(uint32 index) override {
    if (index >= m_streams.size()) return KEL_E_INVALIDARG;
    m_streams.erase(m_streams.begin() + index);
    // Removing an earlier member shifts the current one down by one. Removing the current one lets
    // its successor slide into the same index, and that one has not been started.
    if (index < m_current)
      --m_current;
    else if (index == m_current)
      m_startedCurrent = false;
    return KEL_OK;
  }

  KEL_METHOD GetStream(uint32 index, qvIInputStream** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (index >= m_streams.size()) return KEL_E_INVALIDARG;
    *out = m_streams[index].Get();
    (*out)->AddRef();
    return KEL_OK;
  }

  // qvISeekableStream: a rewind only.
  KEL_METHOD Seek(int32 whence, int64 offset) override {
    if (whence != KEL_SEEK_SET || offset != 0) return KEL_E_NOTIMPL;
    // Members that have not been reached are left as they stand; the others go back to their start
    // before the index does.
    qvresult rv = ForEachTouched([](qvISeekableStream* s) { return s->Seek(KEL_SEEK_SET, 0); });
    if (KEL_FAILED(rv)) return rv;
    m_current = 0;
    m_startedCurrent = false;
    return KEL_OK;
  }

  KEL_METHOD Tell(int64* out) override {
    if (!out) return KEL_E_POINTER;
    *out = 0;
    int64 total = 0;
    qvresult rv = ForEachTouched([&](qvISeekableStream* s) {
      int64 position = 0;
      qvresult told = s->Tell(&position);
      // The position is the sum of the members' positions: 10 in a finished first member and 4 in
      // the current one give 14.
      total += position;
      return told;
    });
    if (KEL_FAILED(rv)) return rv;
    *out = total;
    return KEL_OK;
  }

  KEL_METHOD SetEOF() override { return KEL_E_NOTIMPL; }

 private:
  ~MultiplexInputStream() = default;

  // Hands each member's segments to the caller's writer as this stream's,
  // with offsets counted from the first byte of the caller's call.
  struct Forwarding {
    MultiplexInputStream* self;
    qvWriteSegmentProc writer;
    void* closure;
    uint32 handed;
    bool writerStopped;

    static qvresult __cdecl Writer(qvIInputStream*, void* closure, const char* segment,
                                   uint32 offset, uint32 count, uint32* consumed) {
      auto* state = static_cast<Forwarding*>(closure);
      uint32 taken = 0;
      // The writer sees this stream as the source, not the member. If earlier members handed over
      // 10 bytes, a segment at offset 0 of the next one is passed on with offset 10.
      qvresult rv = state->writer(state->self, state->closure, segment, state->handed + offset,
                                  count, &taken);
      taken = std::min(taken, count);
      // A member returns 0 bytes both when it is used up and when the writer refuses. The flag
      // lets ReadSegments tell the two apart and stay on the member after a refusal.
      if (KEL_FAILED(rv) || taken == 0) state->writerStopped = true;
      *consumed = KEL_FAILED(rv) ? 0 : taken;
      return rv;
    }
  };

  void NextStream() {
    ++m_current;
    m_startedCurrent = false;
  }

  // Calls `step` on every member read so far: those before the current one,
  // and the current one once it has given bytes.
  template <class Step>
  qvresult ForEachTouched(Step step) {
    // With m_current 2 this covers members 0 and 1, and member 2 as well once it has given bytes.
    const size_t end = std::min<size_t>(m_streams.size(), m_current + (m_startedCurrent ? 1 : 0));
    for (size_t i = 0; i < end; ++i) {
      InterfacePtr<qvISeekableStream> seekable;
      // One touched member that cannot seek makes the whole rewind or position query fail.
      if (KEL_FAILED(m_streams[i]->QueryInterface(qvISeekableStream::kIID, seekable.ReceiveVoid())))
        return KEL_E_NOINTERFACE;
      qvresult rv = step(seekable.Get());
      if (KEL_FAILED(rv)) return rv;
    }
    return KEL_OK;
  }

  std::vector<InterfacePtr<qvIInputStream>> m_streams;
  size_t m_current = 0;
  bool m_startedCurrent = false;  // the current member has given bytes
};

}  // namespace

qvresult __cdecl MultiplexInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<MultiplexInputStream>(outer, iid, out);
}

}  // namespace kelcore
