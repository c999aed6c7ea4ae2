// Refills take the bytes of the input that were not yet decoded (the start
// of a sequence cut by the end of a read) to the front of the byte buffer,
// read once more behind them and decode every complete sequence.
#include "streams/utf8_text_reader.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "kel/interface_ptr.h"
#include "kel/storage_stream.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "streams/byte_buffer.h"

namespace kelcore {

namespace {

const uint32 kBufferSize = 8192;
const char16 kReplacement = 0xFFFD;

// Where the second byte of a sequence must lie: most leads take any
// continuation byte, a few exclude overlong forms, surrogates or values
// past U+10FFFF.
struct Lead {
  uint32 length;  // 0: the byte cannot start a sequence
  uint8 low, high;
};

Lead LeadOf(uint8 byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

class Utf8TextReader final : public qvIUnicharInputStream {
  KEL_DECL_PLAIN_REFCOUNT(Utf8TextReader)

 public:
  Utf8TextReader(qvIInputStream* input, qvIByteBuffer* bytes, qvIUnicharBuffer* units)
      : m_input(input), m_bytes(bytes), m_units(units) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIUnicharInputStream>(this));
  }

  KEL_METHOD Read(char16* buffer, uint32 count, uint32* read) override {
    if (!read) return KEL_E_POINTER;
    *read = 0;
    if (!buffer && count) return KEL_E_POINTER;
    if (count == 0) return KEL_OK;
    qvresult rv = EnsureUnits();
    const uint32 n = std::min(count, m_count - m_position);
    if (n == 0) return rv;
    memcpy(buffer, m_units->GetBuffer() + m_position, n * sizeof(char16));
    m_position += n;
    *read = n;
    return KEL_OK;
  }

  KEL_METHOD ReadSegments(qvWriteUnicharSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    if (!writer || !read) return KEL_E_POINTER;
    *read = 0;
    if (count == 0) return KEL_OK;
    qvresult rv = EnsureUnits();
    if (m_position == m_count) return rv;
    uint32 handed = 0;
    while (handed < count && m_position < m_count) {
      const uint32 offered = std::min(count - handed, m_count - m_position);
      uint32 consumed = 0;
      rv = writer(this, closure, m_units->GetBuffer() + m_position, handed, offered, &consumed);
      if (KEL_FAILED(rv) || consumed == 0) break;
      consumed = std::min(consumed, offered);
      m_position += consumed;
      handed += consumed;
    }
    *read = handed;
    return KEL_OK;
  }

  KEL_METHOD ReadString(uint32 count, qvWStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    qvresult rv = count ? EnsureUnits() : KEL_OK;
    const uint32 n = std::min(count, m_count - m_position);
    qvresult set = KEL_WStringSetData(out, n ? m_units->GetBuffer() + m_position : L"", n);
    if (KEL_FAILED(set)) return set;
    m_position += n;
    return n ? KEL_OK : rv;
  }

  KEL_METHOD Close() override {
    m_input.Reset();
    m_bytes.Reset();
    m_units.Reset();
    m_position = m_count = m_converted = 0;
    return KEL_OK;
  }

 private:
  ~Utf8TextReader() = default;

  // Units are ready, or none will come: the result says why (0 at the end
  // of the input, 0x80470002 after Close, or the input's failure).
  qvresult EnsureUnits() {
    if (m_position < m_count) return KEL_OK;
    m_position = m_count = 0;
    if (!m_input) return KEL_E_STREAM_CLOSED;
    for (;;) {
      const uint32 keep = m_bytes->GetLength() - m_converted;
      qvresult rv = KEL_OK;
      const int32 read = m_bytes->Fill(&rv, m_input.Get(), keep);
      m_converted = 0;
      if (read < 0) return rv;
      if (KEL_FAILED(rv)) return rv;
      // At the end of the input a sequence still cut short is decoded as bad.
      Decode(read == 0);
      if (m_count > 0 || read == 0) return KEL_OK;
    }
  }

  // Decodes the buffered bytes into the character buffer; m_converted is
  // where decoding stopped.
  void Decode(bool atEnd) {
    const uint8* bytes = reinterpret_cast<const uint8*>(m_bytes->GetBuffer());
    const uint32 length = m_bytes->GetLength();
    char16* out = m_units->GetBuffer();
    const uint32 room = m_units->GetBufferSize();
    uint32 i = 0, n = 0;
    while (i < length && room - n >= 2) {
      const Lead lead = LeadOf(bytes[i]);
      if (lead.length == 0) {
        out[n++] = kReplacement;
        ++i;
        continue;
      }
      uint32 value = lead.length == 1 ? bytes[i] : bytes[i] & (0xFF >> (lead.length + 1));
      uint32 k = 1;
      for (; k < lead.length && i + k < length; ++k) {
        const uint8 next = bytes[i + k];
        const bool fits = k == 1 ? (next >= lead.low && next <= lead.high) : (next & 0xC0) == 0x80;
        if (!fits) break;
        value = (value << 6) | (next & 0x3F);
      }
      if (k < lead.length) {
        if (i + k == length && !atEnd) break;  // the rest comes with the next read
        out[n++] = kReplacement;  // the valid start of a broken sequence counts once
        i += k;
        continue;
      }
      if (value > 0xFFFF) {
        out[n++] = static_cast<char16>(0xD800 | ((value - 0x10000) >> 10));
        out[n++] = static_cast<char16>(0xDC00 | (value & 0x3FF));
      } else {
        out[n++] = static_cast<char16>(value);
      }
      i += lead.length;
    }
    m_converted = i;
    m_count = n;
    m_position = 0;
  }

  InterfacePtr<qvIInputStream> m_input;
  InterfacePtr<qvIByteBuffer> m_bytes;
  InterfacePtr<qvIUnicharBuffer> m_units;
  uint32 m_converted = 0;  // bytes of the byte buffer already decoded
  uint32 m_position = 0;   // next unit of the character buffer
  uint32 m_count = 0;      // units in the character buffer
};

}  // namespace

qvresult NewUtf8TextReader(qvIInputStream* input, qvIUnicharInputStream** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!input) return KEL_E_POINTER;
  InterfacePtr<qvIByteBuffer> bytes;
  qvresult rv = NewByteBuffer(kBufferSize, bytes.Receive());
  if (KEL_FAILED(rv)) return rv;
  InterfacePtr<qvIUnicharBuffer> units;
  rv = NewUnicharBuffer(kBufferSize, units.Receive());
  if (KEL_FAILED(rv)) return rv;
  auto* reader = new (std::nothrow) Utf8TextReader(input, bytes.Get(), units.Get());
  if (!reader) return KEL_E_OUTOFMEMORY;
  reader->AddRef();
  *out = reader;
  return KEL_OK;
}

}  // namespace kelcore
