// qvBinaryInputStream: reads what the binary output stream writes. Reads
// go on until every byte has come, since streams such as pipes give short
// counts; counts read from the stream are checked before they size anything.
#include <string.h>

#include <algorithm>
#include <string>

#include "components/generic_constructor.h"
#include "kel/buffered_streams.h"
#include "kel/interface_ptr.h"
#include "kel/memory.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "streams/binary_streams.h"

namespace kelcore {

namespace {

// Counts of serialized strings above this many bytes are taken as corrupt.
const uint64 kMaxSerializedBytes = 256u << 20;
// Bytes are gathered in steps of at most this, so a count never sizes
// memory that the stream does not fill.
const uint32 kReadStep = 64 * 1024;

// Wraps another input stream and turns its raw bytes into typed values, numbers with the high byte
// first and strings behind a 32-bit count. SetInputStream has to come first, since the forwarding
// calls and the typed reads have nothing to work on without it. Plain stream calls go straight to
// the wrapped stream and may come back short; numbers and byte blocks go through ReadAll, counted
// strings through Gather. Bytes taken before a failure are not put back, so the wrapped stream is
// then left part-way through a value.
class BinaryInputStream final : public qvIObjectInputStream {
  KEL_DECL_PLAIN_REFCOUNT(BinaryInputStream)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIObjectInputStream>(this),
                            Iface<qvIBinaryInputStream>(this), Iface<qvIInputStream>(this));
  }

  // qvIInputStream
  KEL_METHOD Close() override { return m_stream ? m_stream->Close() : KEL_E_NOT_INITIALIZED; }
  KEL_METHOD Available(uint32* out) override {
    return m_stream ? m_stream->Available(out) : KEL_E_NOT_INITIALIZED;
  }
  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    return m_stream ? m_stream->Read(buffer, count, read) : KEL_E_NOT_INITIALIZED;
  }
  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!m_stream) return KEL_E_NOT_INITIALIZED;
    if (!writer) return KEL_E_POINTER;
    // Lives on the stack, which is enough because the wrapped stream uses it only as the closure
    // of this one call.
    Forwarding state{this, writer, closure};
    return m_stream->ReadSegments(&Forwarding::Writer, &state, count, read);
  }
  KEL_METHOD IsNonBlocking(bool* out) override {
    return m_stream ? m_stream->IsNonBlocking(out) : KEL_E_NOT_INITIALIZED;
  }

  // qvIBinaryInputStream
  KEL_METHOD SetInputStream(qvIInputStream* stream) override {
    if (!stream) return KEL_E_POINTER;
    m_stream = InterfacePtr<qvIInputStream>(stream);
    // Dropped before the query, so that a new stream without buffer access does not leave
    // GetBuffer and PutBuffer working on the previous one. The query's result is ignored because
    // that access is optional.
    m_access.Reset();
    stream->QueryInterface(qvIStreamBufferAccess::kIID, m_access.ReceiveVoid());
    return KEL_OK;
  }

  KEL_METHOD ReadBoolean(bool* out) override {
    if (!out) return KEL_E_POINTER;
    uint8 byte = 0;
    qvresult rv = Read8(&byte);
    if (KEL_SUCCEEDED(rv)) *out = byte != 0;  // any other byte than 0 is true
    return rv;
  }
  KEL_METHOD Read8(uint8* out) override { return ReadNumber(out, 1); }
  KEL_METHOD Read16(uint16* out) override { return ReadNumber(out, 2); }
  KEL_METHOD Read32(uint32* out) override { return ReadNumber(out, 4); }
  KEL_METHOD Read64(uint64* out) override { return ReadNumber(out, 8); }
  KEL_METHOD ReadFloat(float* out) override {
    if (!out) return KEL_E_POINTER;
    uint32 bits = 0;
    qvresult rv = Read32(&bits);
    // The bits travel as an integer to get the byte order right, then are copied unchanged; a cast
    // of the pointer would break the aliasing rules.
    if (KEL_SUCCEEDED(rv)) memcpy(out, &bits, 4);
    return rv;
  }
  KEL_METHOD ReadDouble(double* out) override {
    if (!out) return KEL_E_POINTER;
    uint64 bits = 0;
    qvresult rv = Read64(&bits);
    if (KEL_SUCCEEDED(rv)) memcpy(out, &bits, 8);
    return rv;
  }

  // The string is set only once every byte has come.
  KEL_METHOD ReadCString(qvStringContainer* out) override {
    return Guarded([&] {
      if (!out) return KEL_E_POINTER;
      uint32 count = 0;
      qvresult rv = Read32(&count);
      if (KEL_FAILED(rv)) return rv;
      std::string bytes;
      // Gather refuses a count above kMaxSerializedBytes, so no check is needed here.
      rv = Gather(count, bytes);
      if (KEL_FAILED(rv)) return rv;
      return KEL_StringSetData(out, bytes.data(), count);
    });
  }

  KEL_METHOD ReadString(qvWStringContainer* out) override {
    return Guarded([&] {
      if (!out) return KEL_E_POINTER;
      uint32 units = 0;
      qvresult rv = Read32(&units);
      if (KEL_FAILED(rv)) return rv;
      // Widened to 64 bits before doubling: 0x80000001 units would wrap to 2 bytes in 32 bits and
      // slip past the limit. The check also makes the later cast to uint32 lossless.
      const uint64 size = uint64(units) * 2;
      if (size > kMaxSerializedBytes) return KEL_E_FAIL;
      std::string bytes;
      rv = Gather(static_cast<uint32>(size), bytes);
      if (KEL_FAILED(rv)) return rv;
      std::wstring text(units, L'\0');
      // High byte first, whatever the machine's own order: the bytes 0x20 0xAC become the unit
      // 0x20AC.
      for (uint32 i = 0; i < units; ++i)
        text[i] = static_cast<char16>((uint8(bytes[2 * i]) << 8) | uint8(bytes[2 * i + 1]));
      return KEL_WStringSetData(out, text.data(), units);
    });
  }

  KEL_METHOD ReadBytes(uint32 count, char** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // A count of 0 still yields a real block, so a null result means failure. On success the block
    // passes to the caller, who releases it with KEL_Free.
    char* block = static_cast<char*>(KEL_Alloc(count ? count : 1));
    if (!block) return KEL_E_OUTOFMEMORY;
    qvresult rv = ReadAll(block, count);
    if (KEL_FAILED(rv)) {
      KEL_Free(block);
      return rv;
    }
    *out = block;
    return KEL_OK;
  }
  KEL_METHOD ReadByteArray(uint32 count, uint8** out) override {
    return ReadBytes(count, reinterpret_cast<char**>(out));
  }

  // qvIObjectInputStream
  KEL_METHOD ReadObject(bool, qvIBase** out) override {
    if (out) *out = nullptr;
    return KEL_E_NOTIMPL;
  }
  KEL_METHOD ReadID(qvID*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) override {
    return m_access ? m_access->GetBuffer(length, alignMask) : nullptr;
  }
  KEL_METHOD_(void) PutBuffer(char* buffer, uint32 length) override {
    if (m_access) m_access->PutBuffer(buffer, length);
  }

 private:
  ~BinaryInputStream() = default;

  // Carries the caller's writer and closure through the wrapped stream's ReadSegments, so that the
  // writer is handed this object as its stream and not the wrapped one.
  struct Forwarding {
    BinaryInputStream* self;
    qvWriteSegmentProc writer;
    void* closure;

    static qvresult __cdecl Writer(qvIInputStream*, void* closure, const char* segment,
                                   uint32 offset, uint32 count, uint32* consumed) {
      auto* state = static_cast<Forwarding*>(closure);
      qvresult rv = state->writer(state->self, state->closure, segment, offset, count, consumed);
      *consumed = std::min(*consumed, count);
      return rv;
    }
  };

  // Exactly `count` bytes: the stream's failure, or 0x80004005 when it
  // gives no more before the count is reached.
  qvresult ReadAll(char* buffer, uint32 count) {
    if (!m_stream) return KEL_E_NOT_INITIALIZED;
    uint32 total = 0;
    // A count of 10 answered by reads of 4 and 6 takes two rounds. A count of 0 succeeds without
    // touching the stream.
    while (total < count) {
      uint32 read = 0;
      qvresult rv = m_stream->Read(buffer + total, count - total, &read);
      if (KEL_FAILED(rv)) return rv;
      if (read == 0) return KEL_E_FAIL;
      // Clamped so that a stream reporting more than it was asked for cannot push total past
      // count, which would end the loop with a wrong position.
      total += std::min(read, count - total);
    }
    return KEL_OK;
  }

  // Builds the value from its most significant byte down: 0x01 0x02 gives (0x01 << 8) | 0x02 =
  // 0x0102. The size may be at most 8, the length of the local array, and should match T. On
  // failure *out keeps its old value.
  template <class T>
  qvresult ReadNumber(T* out, uint32 size) {
    if (!out) return KEL_E_POINTER;
    uint8 bytes[8];
    qvresult rv = ReadAll(reinterpret_cast<char*>(bytes), size);
    if (KEL_FAILED(rv)) return rv;
    uint64 value = 0;
    for (uint32 i = 0; i < size; ++i) value = (value << 8) | bytes[i];
    *out = static_cast<T>(value);
    return KEL_OK;
  }

  // Takes the whole segment each time, so the stream can move on by all it offered.
  static qvresult __cdecl Appender(qvIInputStream*, void* closure, const char* segment, uint32,
                                   uint32 count, uint32* consumed) {
    static_cast<std::string*>(closure)->append(segment, count);
    *consumed = count;
    return KEL_OK;
  }

  // `count` bytes appended to `bytes` through the stream's segments, or its
  // reads where it has no segments to give.
  qvresult Gather(uint32 count, std::string& bytes) {
    if (!m_stream) return KEL_E_NOT_INITIALIZED;
    if (count > kMaxSerializedBytes) return KEL_E_FAIL;
    bool segments = true;
    // Progress is measured by the size of the string itself, so it must be empty on entry, as it
    // is in both callers.
    while (bytes.size() < count) {
      // For a count of 100000 the first round asks for 65536 bytes and, if they all come, the
      // second for 34464.
      const uint32 wanted = std::min<uint32>(count - static_cast<uint32>(bytes.size()), kReadStep);
      uint32 read = 0;
      qvresult rv;
      if (segments) {
        rv = m_stream->ReadSegments(&Appender, &bytes, wanted, &read);
        // Not a failure: the loop switches to Read for the rest of the gathering, and the same
        // bytes are asked for again.
        if (rv == KEL_E_NOTIMPL) {
          segments = false;
          continue;
        }
      } else {
        const size_t before = bytes.size();
        // Read needs memory to write into, so the string grows by the full step first and is then
        // cut back to what arrived, or to its former size on failure.
        bytes.resize(before + wanted);
        rv = m_stream->Read(&bytes[before], wanted, &read);
        bytes.resize(before + (KEL_SUCCEEDED(rv) ? std::min(read, wanted) : 0));
      }
      if (KEL_FAILED(rv)) return rv;
      if (read == 0) return KEL_E_FAIL;
    }
    // Cuts off anything a stream delivered beyond the request, so callers can rely on exactly
    // count bytes.
    bytes.resize(count);
    return KEL_OK;
  }

  InterfacePtr<qvIInputStream> m_stream;
  InterfacePtr<qvIStreamBufferAccess> m_access;
};

}  // namespace

qvresult __cdecl BinaryInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<BinaryInputStream>(outer, iid, out);
}

}  // namespace kelcore
