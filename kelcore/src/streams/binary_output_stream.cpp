// qvBinaryOutputStream: big-endian numbers and counted strings. Writes go
// on until every byte is taken, so a stream that takes a few bytes at a
// time (a pipe) is written in full.
#include <string.h>

#include <algorithm>
#include <string>

#include "components/generic_constructor.h"
#include "conversions/utf_conversions.h"
#include "kel/buffered_streams.h"
#include "kel/interface_ptr.h"
#include "kel/memory.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "streams/binary_streams.h"

namespace kelcore {

namespace {

// Wraps another output stream and writes typed values to it in a layout that does not depend on
// the machine: high byte first, with strings behind a 32-bit count and no terminator.
// SetOutputStream has to come before any writing. Write and Flush are handed on as they are, so
// Write may take fewer bytes than given, while the typed writes end in WriteAll, which repeats
// until done. A value that fails midway leaves its first bytes in the wrapped stream.
class BinaryOutputStream final : public qvIObjectOutputStream {
  KEL_DECL_PLAIN_REFCOUNT(BinaryOutputStream)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIObjectOutputStream>(this),
                            Iface<qvIBinaryOutputStream>(this), Iface<qvIOutputStream>(this));
  }

  // qvIOutputStream
  KEL_METHOD Close() override { return m_stream ? m_stream->Close() : KEL_E_NOT_INITIALIZED; }
  KEL_METHOD Flush() override { return m_stream ? m_stream->Flush() : KEL_E_NOT_INITIALIZED; }
  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) override {
    return m_stream ? m_stream->Write(buffer, count, written) : KEL_E_NOT_INITIALIZED;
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
    return m_stream ? m_stream->IsNonBlocking(out) : KEL_E_NOT_INITIALIZED;
  }

  // qvIBinaryOutputStream
  KEL_METHOD SetOutputStream(qvIOutputStream* stream) override {
    if (!stream) return KEL_E_POINTER;
    m_stream = InterfacePtr<qvIOutputStream>(stream);
    // Cleared first, so that buffer access never stays tied to the previous stream when the new
    // one does not offer it.
    m_access.Reset();
    stream->QueryInterface(qvIStreamBufferAccess::kIID, m_access.ReceiveVoid());
    return KEL_OK;
  }

  KEL_METHOD WriteBoolean(bool value) override { return Write8(value ? 1 : 0); }
  KEL_METHOD Write8(uint8 value) override { return WriteAll(reinterpret_cast<const char*>(&value), 1); }
  KEL_METHOD Write16(uint16 value) override { return WriteBigEndian(value, 2); }
  KEL_METHOD Write32(uint32 value) override { return WriteBigEndian(value, 4); }
  KEL_METHOD Write64(uint64 value) override { return WriteBigEndian(value, 8); }
  KEL_METHOD WriteFloat(float value) override {
    uint32 bits;
    // Copies the bit pattern without converting the number, so the reader gets back the same value
    // bit for bit.
    memcpy(&bits, &value, 4);
    return Write32(bits);
  }
  KEL_METHOD WriteDouble(double value) override {
    uint64 bits;
    memcpy(&bits, &value, 8);
    return Write64(bits);
  }

  KEL_METHOD WriteStringZ(const char* text) override {
    if (!text) return KEL_E_POINTER;
    const size_t length = strlen(text);
    // The count field has 32 bits. Where size_t is also 32 bits wide this test can never be true.
    if (length > 0xFFFFFFFFu) return KEL_E_INVALIDARG;
    return WriteCounted(text, static_cast<uint32>(length));
  }

  KEL_METHOD WriteWStringZ(const char16* text) override {
    if (!text) return KEL_E_POINTER;
    const size_t length = wcslen(text);
    // Keeps units * 2 within 32 bits: 0x7FFFFFFF units make 0xFFFFFFFE bytes.
    if (length > 0x7FFFFFFFu) return KEL_E_INVALIDARG;
    const uint32 units = static_cast<uint32>(length);
    // The count is in 16-bit units, not bytes, as ReadString expects. An empty text is complete
    // after these four bytes.
    qvresult rv = Write32(units);
    if (KEL_FAILED(rv) || units == 0) return rv;
    uint8 inline_[64 * 2];
    // Texts of up to 64 units are swapped in the 128-byte stack buffer, which saves an allocation;
    // longer ones use the heap.
    uint8* swapped = units <= 64 ? inline_ : static_cast<uint8*>(KEL_Alloc(units * 2));
    if (!swapped) return KEL_E_OUTOFMEMORY;
    // High byte first: the unit 0x20AC is stored as 0x20 0xAC.
    for (uint32 i = 0; i < units; ++i) {
      swapped[2 * i] = static_cast<uint8>(text[i] >> 8);
      swapped[2 * i + 1] = static_cast<uint8>(text[i]);
    }
    rv = WriteAll(reinterpret_cast<const char*>(swapped), units * 2);
    // Reached whether or not the write succeeded, and only a heap block may be freed.
    if (swapped != inline_) KEL_Free(swapped);
    return rv;
  }

  KEL_METHOD WriteUtf8Z(const char16* text) override {
    return Guarded([&] {
      if (!text) return KEL_E_POINTER;
      qvStringContainer utf8;
      KEL_StringAlloc(&utf8, "", 0, 0);
      // The count written is that of the UTF-8 bytes, not of the units: the single unit 0x20AC
      // becomes E2 82 AC with a count of 3. The result has the same form as WriteStringZ gives, so
      // ReadCString reads it.
      qvresult rv = AppendUtf16AsUtf8(utf8, text, static_cast<uint32>(wcslen(text)))
                        ? WriteCounted(utf8.m_data, utf8.m_length)
                        : KEL_E_OUTOFMEMORY;
      KEL_StringFree(&utf8);
      return rv;
    });
  }

  KEL_METHOD WriteBytes(const char* bytes, uint32 count) override {
    // Null is accepted with a count of 0, since WriteAll then never uses the pointer.
    if (!bytes && count) return KEL_E_POINTER;
    return WriteAll(bytes, count);
  }
  KEL_METHOD WriteByteArray(const uint8* bytes, uint32 count) override {
    return WriteBytes(reinterpret_cast<const char*>(bytes), count);
  }

  // qvIObjectOutputStream
  KEL_METHOD WriteObject(qvIBase*, bool) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteSingleRefObject(qvIBase*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteCompoundObject(qvIBase*, const qvID&, bool) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteID(const qvID&) override { return KEL_E_NOTIMPL; }
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) override {
    return m_access ? m_access->GetBuffer(length, alignMask) : nullptr;
  }
  KEL_METHOD_(void) PutBuffer(char* buffer, uint32 length) override {
    if (m_access) m_access->PutBuffer(buffer, length);
  }

 private:
  ~BinaryOutputStream() = default;

  // All `count` bytes, or the stream's failure, or 0x80004005 when it stops
  // taking them.
  qvresult WriteAll(const char* bytes, uint32 count) {
    if (!m_stream) return KEL_E_NOT_INITIALIZED;
    uint32 total = 0;
    while (total < count) {
      uint32 written = 0;
      qvresult rv = m_stream->Write(bytes + total, count - total, &written);
      if (KEL_FAILED(rv)) return rv;
      if (written == 0) return KEL_E_FAIL;
      // The clamp keeps total from passing count when a stream claims more than it was offered;
      // otherwise count - total could wrap around.
      total += std::min(written, count - total);
    }
    return KEL_OK;
  }

  // Shifts the wanted byte down to the low end, highest first. For 0x0102 with size 2 the shifts
  // are 8 and 0, giving 01 and then 02. The size may be at most 8.
  qvresult WriteBigEndian(uint64 value, uint32 size) {
    char bytes[8];
    for (uint32 i = 0; i < size; ++i) bytes[i] = static_cast<char>(value >> (8 * (size - 1 - i)));
    return WriteAll(bytes, size);
  }

  // "abc" goes out as 00 00 00 03 61 62 63. The count must come first, because the reader has no
  // terminator to look for.
  qvresult WriteCounted(const char* bytes, uint32 count) {
    qvresult rv = Write32(count);
    if (KEL_FAILED(rv)) return rv;
    return WriteAll(bytes, count);
  }

  InterfacePtr<qvIOutputStream> m_stream;
  InterfacePtr<qvIStreamBufferAccess> m_access;
};

}  // namespace

qvresult __cdecl BinaryOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<BinaryOutputStream>(outer, iid, out);
}

}  // namespace kelcore
