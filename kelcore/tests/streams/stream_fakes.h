// Streams that the stream tests put under the streams they test: a source
// that hands its bytes out in pieces and records how it was called, and a
// sink that records what it was given and can refuse, fail or lie about
// its counts.
#pragma once

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"

namespace streamtest {


// A source over `bytes`: each Read gives at most `piece` bytes; with
// `failAt`, a read at that offset fails with `failure`. Seekable and with
// ReadSegments unless told otherwise.
class ScriptedInput final : public qvIInputStream, public qvISeekableStream {
 public:
  // The default piece size sets no limit, so a read then gives all that is asked for and left.
  explicit ScriptedInput(std::string bytes, uint32 piece = 0xFFFFFFFF)
      : m_bytes(std::move(bytes)), m_piece(piece) {}

  // A query for qvIBase gives the same pointer as one for qvIInputStream, since callers compare
  // qvIBase pointers to tell objects apart. Clearing m_seekable hides the seekable interface from
  // queries, which is how a test presents a source that cannot seek.
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid == qvIBase::kIID || iid == qvIInputStream::kIID) {
      *out = static_cast<qvIInputStream*>(this);
    } else if (iid == qvISeekableStream::kIID && m_seekable) {
      *out = static_cast<qvISeekableStream*>(this);
    } else {
      return KEL_E_NOINTERFACE;
    }
    AddRef();
    return KEL_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  // The count is copied first because m_refs is gone once the object has deleted itself.
  KEL_METHOD_(uint32) Release() override {
    uint32 n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

  // The source counts as closed even when m_closeResult is a failure, and repeated calls are
  // counted too.
  KEL_METHOD Close() override {
    ++m_closes;
    m_closed = true;
    return m_closeResult;
  }
  KEL_METHOD Available(uint32* out) override {
    *out = m_closed ? 0 : static_cast<uint32>(m_bytes.size() - m_position);
    return m_closed ? KEL_E_STREAM_CLOSED : KEL_OK;
  }
  // The call is counted before any check, so m_reads includes reads that fail.
  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    ++m_reads;
    *read = 0;
    if (m_closed) return KEL_E_STREAM_CLOSED;
    // What matters is where a read begins, not where it ends. With m_failAt 4 and pieces of 3,
    // reads start at 0, 3 and 6, so the third one fails after six bytes were delivered. Being
    // closed takes precedence over this failure.
    if (m_failAt != std::string::npos && m_position >= m_failAt) return m_failure;
    uint32 n = Readable(count);
    memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    *read = n;
    return KEL_OK;
  }
  // Offers one piece per call, so the writer runs at most once and sees offset 0; a caller that
  // wants more has to call again.
  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override {
    ++m_segmentReads;
    *read = 0;
    if (!m_segments) return KEL_E_NOTIMPL;
    if (m_closed) return KEL_E_STREAM_CLOSED;
    if (m_failAt != std::string::npos && m_position >= m_failAt) return m_failure;
    uint32 n = Readable(count);
    // At the end the writer is not called at all; success with 0 bytes marks the end.
    if (n == 0) return KEL_OK;
    uint32 consumed = 0;
    // A writer's failure is not passed on: the call succeeds with 0 bytes read and the position
    // stays, so the same bytes are offered next time.
    if (KEL_SUCCEEDED(writer(this, closure, m_bytes.data() + m_position, 0, n, &consumed))) {
      // A writer may claim more than it was offered; without the limit the position could pass the
      // end and the subtraction in Readable would wrap.
      consumed = std::min(consumed, n);
      m_position += consumed;
      *read = consumed;
    }
    return KEL_OK;
  }
  KEL_METHOD IsNonBlocking(bool* out) override {
    *out = false;
    return KEL_OK;
  }

  // A whence other than KEL_SEEK_SET or KEL_SEEK_CUR counts from the end. The target may equal the
  // size but not pass it: in ten bytes, moving 6 on from 4 is allowed and moving 7 is refused,
  // with the position unchanged.
  KEL_METHOD Seek(int32 whence, int64 offset) override {
    ++m_seeks;
    int64 base = whence == KEL_SEEK_SET ? 0 : whence == KEL_SEEK_CUR ? int64(m_position) : int64(m_bytes.size());
    int64 target = base + offset;
    if (target < 0 || target > int64(m_bytes.size())) return KEL_E_INVALIDARG;
    m_position = static_cast<size_t>(target);
    return KEL_OK;
  }
  KEL_METHOD Tell(int64* out) override {
    *out = static_cast<int64>(m_position);
    return KEL_OK;
  }
  KEL_METHOD SetEOF() override { return KEL_E_NOTIMPL; }

  // The fields are public so that a test can set the script before or between calls and read the
  // counters afterwards.
  std::string m_bytes;
  uint32 m_piece;
  size_t m_position = 0;
  // The npos default means that no read fails.
  size_t m_failAt = std::string::npos;
  qvresult m_failure = KEL_E_FAIL;
  qvresult m_closeResult = KEL_OK;
  bool m_seekable = true;
  bool m_segments = true;
  bool m_closed = false;
  int m_reads = 0, m_segmentReads = 0, m_seeks = 0, m_closes = 0;

 private:
  // Private, so the object has to be made with new and ends through Release.
  ~ScriptedInput() = default;
  // Takes the smallest of what is left, what is asked for and the piece size. It needs m_position
  // to be within the data, which Read, ReadSegments and Seek maintain.
  uint32 Readable(uint32 count) const {
    size_t left = m_bytes.size() - m_position;
    return static_cast<uint32>(std::min<size_t>({left, count, m_piece}));
  }
  // Starts at 1: whoever creates the object already owns a reference and must not add another.
  uint32 m_refs = 1;
};

// A sink that keeps what it is given. Each Write takes at most `piece`
// bytes; `claimExtra` is added to the count it reports; `acceptNothing`
// takes 0 bytes with success; with `failAfter` writes, later writes fail.
class RecordingOutput final : public qvIOutputStream, public qvISeekableStream {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid == qvIBase::kIID || iid == qvIOutputStream::kIID) {
      *out = static_cast<qvIOutputStream*>(this);
    } else if (iid == qvISeekableStream::kIID) {
      *out = static_cast<qvISeekableStream*>(this);
    } else {
      return KEL_E_NOINTERFACE;
    }
    AddRef();
    return KEL_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override {
    uint32 n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

  KEL_METHOD Close() override {
    ++m_closes;
    return KEL_OK;
  }
  KEL_METHOD Flush() override {
    ++m_flushes;
    return KEL_OK;
  }
  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) override {
    *written = 0;
    // Records the size asked for before the outcome is decided, so refused and failed writes are
    // listed as well.
    m_writeSizes.push_back(count);
    // The list already includes the current write: with m_failAfter 2, the third write makes it 3
    // and fails. A negative value turns this off.
    if (m_failAfter >= 0 && static_cast<int>(m_writeSizes.size()) > m_failAfter) return KEL_E_FAIL;
    if (m_acceptNothing) return KEL_OK;
    uint32 n = std::min(count, m_piece);
    m_data.append(buffer, n);
    *written = n + m_claimExtra;
    return KEL_OK;
  }
  // Not implemented, like WriteSegments, so a caller has to deliver its bytes through Write.
  KEL_METHOD WriteFrom(qvIInputStream*, uint32, uint32* written) override {
    *written = 0;
    return KEL_E_NOTIMPL;
  }
  KEL_METHOD WriteSegments(qvReadSegmentProc, void*, uint32, uint32* written) override {
    *written = 0;
    return KEL_E_NOTIMPL;
  }
  KEL_METHOD IsNonBlocking(bool* out) override {
    *out = false;
    return KEL_OK;
  }

  // Only recorded: later writes still append to the end of m_data, and Tell keeps giving the
  // number of bytes stored.
  KEL_METHOD Seek(int32 whence, int64 offset) override {
    m_seeks.push_back({whence, offset});
    return KEL_OK;
  }
  KEL_METHOD Tell(int64* out) override {
    *out = static_cast<int64>(m_data.size());
    return KEL_OK;
  }
  KEL_METHOD SetEOF() override { return KEL_E_NOTIMPL; }

  std::string m_data;
  std::vector<uint32> m_writeSizes;
  std::vector<std::pair<int32, int64>> m_seeks;
  uint32 m_piece = 0xFFFFFFFF;
  uint32 m_claimExtra = 0;
  bool m_acceptNothing = false;
  int m_failAfter = -1;
  int m_closes = 0, m_flushes = 0;

 private:
  ~RecordingOutput() = default;
  uint32 m_refs = 1;
};

// Reads until a read gives 0 bytes or fails; the bytes, and the last result in `rv`.
inline std::string ReadAll(qvIInputStream* stream, uint32 chunk = 7, qvresult* rv = nullptr) {
  std::string all;
  char buffer[256];
  // Keeps a larger request from overrunning the local buffer.
  chunk = std::min<uint32>(chunk, sizeof(buffer));
  for (;;) {
    uint32 read = 0;
    qvresult result = stream->Read(buffer, chunk, &read);
    if (rv) *rv = result;
    if (KEL_FAILED(result) || read == 0) break;
    all.append(buffer, read);
  }
  return all;
}

// Collects segments handed to a writer; `take` limits how many bytes each
// call consumes, `claim` (when set) replaces the reported count.
struct SegmentCollector {
  std::string bytes;
  std::vector<uint32> offsets;
  uint32 take = 0xFFFFFFFF;
  // Wider than the count it replaces, so -1 can mean unset while every uint32, 0 included, remains
  // usable as a claim.
  int64 claim = -1;
  qvresult result = KEL_OK;

  static qvresult __cdecl Writer(qvIInputStream*, void* closure, const char* segment, uint32 offset,
                                 uint32 count, uint32* consumed) {
    // The offset and the bytes are kept even when `result` is a failure, so a test can see what
    // was offered to a writer that failed.
    auto* self = static_cast<SegmentCollector*>(closure);
    self->offsets.push_back(offset);
    uint32 n = std::min(count, self->take);
    self->bytes.append(segment, n);
    *consumed = self->claim >= 0 ? static_cast<uint32>(self->claim) : n;
    return self->result;
  }
};

// String containers for the tests.
class CText {
 public:
  // Passes the length explicitly, so a zero byte inside the text is kept.
  explicit CText(const std::string& text = std::string()) {
    KEL_StringAlloc(&m_text, text.data(), static_cast<uint32>(text.size()), 0);
  }
  ~CText() { KEL_StringFree(&m_text); }
  // A copy would hold the same container and the text would be freed twice.
  CText(const CText&) = delete;
  CText& operator=(const CText&) = delete;
  qvStringContainer* Get() { return &m_text; }
  std::string Str() const {
    const char* data = nullptr;
    uint32 length = KEL_StringGetConstantData(&m_text, &data, nullptr);
    return std::string(data, length);
  }

 private:
  qvStringContainer m_text;
};

// The wide counterpart of CText. Its direct passing of pointers between std::wstring and the
// string functions requires char16 to be the same type as wchar_t.
class WText {
 public:
  explicit WText(const std::wstring& text = std::wstring()) {
    KEL_WStringAlloc(&m_text, text.data(), static_cast<uint32>(text.size()), 0);
  }
  ~WText() { KEL_WStringFree(&m_text); }
  WText(const WText&) = delete;
  WText& operator=(const WText&) = delete;
  qvWStringContainer* Get() { return &m_text; }
  std::wstring Str() const {
    const char16* data = nullptr;
    uint32 length = KEL_WStringGetConstantData(&m_text, &data, nullptr);
    return std::wstring(data, length);
  }

 private:
  qvWStringContainer m_text;
};

}  // namespace streamtest
