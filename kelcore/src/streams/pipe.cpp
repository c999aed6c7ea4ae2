// qvPipe. One monitor guards every field below; segment readers and
// writers, and stream-ready callbacks, are called only outside it. Each end
// keeps its own atomic count of references (another thread takes one when
// it is called back) and holds the pipe while it has any; the last release
// of an end closes the pipe.
#include "streams/pipe.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/boundary.h"
#include "runtime/monitor_hold.h"
#include "runtime/object_support.h"
#include "streams/segmented_buffer.h"
#include "streams/stream_ready_proxy.h"

namespace kelcore {

namespace {

// Used when Init is given 0; together the defaults allow 4096 * 16 = 65536 bytes.
const uint32 kDefaultSegmentSize = 4096;
const uint32 kDefaultSegmentCount = 16;

class Pipe;

// Callbacks collected under the monitor, called once it is left.
struct PendingCalls {
  InterfacePtr<qvIInputStreamCallback> input;
  InterfacePtr<qvIOutputStreamCallback> output;
};

// The reading end is a member of Pipe, so it is never deleted on its own. Its count decides when
// the pipe is held and when this end closes.
class PipeInput final : public qvIAsyncInputStream,
                        public qvISeekableStream,
                        public qvISearchableInputStream {
 public:
  explicit PipeInput(Pipe* pipe) : m_pipe(pipe) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIAsyncInputStream>(this),
                            Iface<qvIInputStream>(this), Iface<qvISeekableStream>(this),
                            Iface<qvISearchableInputStream>(this));
  }
  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;

  // This reason marks an ordinary end: ReadSegments reports it as KEL_OK with 0 bytes, while other
  // reasons come back as errors.
  KEL_METHOD Close() override { return CloseWithStatus(KEL_E_STREAM_CLOSED); }
  KEL_METHOD Available(uint32* out) override;
  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override;
  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) override;
  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = !m_blocking;
    return KEL_OK;
  }
  KEL_METHOD CloseWithStatus(qvresult reason) override;
  KEL_METHOD AsyncWait(qvIInputStreamCallback* callback, uint32 flags, uint32 requestedCount,
                       qvIEventTarget* target) override;

  KEL_METHOD Seek(int32, int64) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Tell(int64* out) override;
  KEL_METHOD SetEOF() override { return KEL_E_NOTIMPL; }

  KEL_METHOD Search(const char* text, bool ignoreCase, bool* found, uint32* offset) override;

  // Under the monitor, for the pipe:
  int64 m_bytesRead = 0;
  bool m_blocking = true;
  bool m_blocked = false;  // a reader waits on the monitor
  // Counts the unread bytes of all segments, whereas Pipe::Readable gives those of the first
  // segment only.
  uint32 m_available = 0;
  InterfacePtr<qvIInputStreamCallback> m_callback;
  uint32 m_callbackFlags = 0;

 private:
  // A plain pointer, since the pipe contains this end. AddRef and Release take and drop the pipe
  // reference by hand; a permanent one would keep the pipe alive for ever.
  Pipe* m_pipe;
  int32 m_refCount = 0;
};

// The writing end, embedded in Pipe and counted like PipeInput.
class PipeOutput final : public qvIAsyncOutputStream {
 public:
  explicit PipeOutput(Pipe* pipe) : m_pipe(pipe) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIAsyncOutputStream>(this),
                            Iface<qvIOutputStream>(this));
  }
  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;

  KEL_METHOD Close() override { return CloseWithStatus(KEL_E_STREAM_CLOSED); }
  // There is nothing to push on: bytes are readable as soon as WriteSegments has advanced the
  // write cursor.
  KEL_METHOD Flush() override { return KEL_OK; }
  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) override;
  KEL_METHOD WriteFrom(qvIInputStream* source, uint32 count, uint32* written) override;
  KEL_METHOD WriteSegments(qvReadSegmentProc reader, void* closure, uint32 count,
                           uint32* written) override;
  KEL_METHOD IsNonBlocking(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = !m_blocking;
    return KEL_OK;
  }
  KEL_METHOD CloseWithStatus(qvresult reason) override;
  KEL_METHOD AsyncWait(qvIOutputStreamCallback* callback, uint32 flags, uint32 requestedCount,
                       qvIEventTarget* target) override;

  // Under the monitor, for the pipe:
  int64 m_bytesWritten = 0;
  bool m_blocking = true;
  bool m_blocked = false;  // a writer waits on the monitor
  // False once the last permitted segment is full or the pipe is closed; freeing a segment sets it
  // again.
  bool m_writable = true;
  InterfacePtr<qvIOutputStreamCallback> m_callback;
  uint32 m_callbackFlags = 0;

 private:
  Pipe* m_pipe;
  int32 m_refCount = 0;
};

// A queue of equal segments. Reading happens in the first one, between m_readCursor and
// m_readLimit; writing happens in segment m_writeSegment, between m_writeCursor and m_writeLimit.
// The ends do the waiting and run the callers' functions, while the methods here that move cursors
// or change state expect the monitor to be held.
class Pipe final : public qvIPipe {
  KEL_DECL_ATOMIC_REFCOUNT(Pipe)

 public:
  Pipe() : m_input(this), m_output(this) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIPipe>(this));
  }

  KEL_METHOD Init(bool nonBlockingInput, bool nonBlockingOutput, uint32 segmentSize,
                  uint32 segmentCount, qvIMemory* allocator) override {
    if (m_monitor) return KEL_E_ALREADY_INITIALIZED;
    if (segmentSize == 0) segmentSize = kDefaultSegmentSize;
    if (segmentCount == 0) segmentCount = kDefaultSegmentCount;
    // The segment count is cut so that the product fits in 32 bits: 4096 with a count of
    // 0xFFFFFFFF becomes 4096 * 1048575 = 4294963200.
    const uint32 maxSize = segmentSize * std::min(segmentCount, 0xFFFFFFFFu / segmentSize);
    KEL_Monitor* monitor = KEL_MonitorCreate();
    if (!monitor) return KEL_E_OUTOFMEMORY;
    qvresult rv = m_buffer.Init(segmentSize, maxSize, allocator);
    if (KEL_FAILED(rv)) {
      KEL_MonitorDestroy(monitor);
      return rv;
    }
    // Set only after the buffer is ready, because a non-null m_monitor is what marks the pipe as
    // initialised. After a failure Init can be called again.
    m_monitor = monitor;
    m_input.m_blocking = !nonBlockingInput;
    m_output.m_blocking = !nonBlockingOutput;
    return KEL_OK;
  }

  KEL_METHOD GetInputStream(qvIAsyncInputStream** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // No end is handed out before Init, since the ends' methods enter this monitor.
    if (!m_monitor) return KEL_E_NOT_INITIALIZED;
    m_input.AddRef();
    *out = &m_input;
    return KEL_OK;
  }

  KEL_METHOD GetOutputStream(qvIAsyncOutputStream** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!m_monitor) return KEL_E_NOT_INITIALIZED;
    m_output.AddRef();
    *out = &m_output;
    return KEL_OK;
  }

  KEL_Monitor* Monitor() const { return m_monitor; }
  qvresult Status() const { return m_status; }
  PipeInput& Input() { return m_input; }
  PipeOutput& Output() { return m_output; }

  // The readable bytes at the read cursor, none once a close dropped them.
  uint32 Readable(const char** segment) const {
    *segment = m_readCursor;
    // After a close by the reader the cursors may still point at bytes, so the count is what
    // decides.
    if (m_input.m_available == 0 || !m_readCursor) return 0;
    return static_cast<uint32>(m_readLimit - m_readCursor);
  }

  // Free room at the write cursor, appending a segment when the current one
  // is full; 0x80470007 when the pipe holds all it may.
  qvresult WriteSegment(char** segment, uint32* room) {
    *segment = nullptr;
    *room = 0;
    if (KEL_FAILED(m_status)) return m_status;
    // Also true before the first write, when both pointers are null, so the first segment is
    // appended here as well.
    if (m_writeCursor == m_writeLimit) {
      char* fresh = m_buffer.AppendNewSegment();
      if (!fresh) return m_buffer.IsFull() ? KEL_E_WOULD_BLOCK : KEL_E_OUTOFMEMORY;
      ++m_writeSegment;
      m_writeCursor = fresh;
      m_writeLimit = fresh + m_buffer.SegmentSize();
      // The first segment starts with an empty read range at the point where writing begins.
      if (m_writeSegment == 0) m_readCursor = m_readLimit = m_writeCursor;
    }
    // After 100 of 4096 bytes were written and read, this gives a room of 4096 again in place of
    // 3996. It cannot happen while a reader is busy with bytes outside the monitor, because the
    // read cursor moves only when the reader is done.
    if (m_writeSegment == 0 && m_readCursor == m_writeCursor) {
      // The reader has caught up in the only segment: start it over.
      char* start = m_buffer.Segment(0);
      m_readCursor = m_readLimit = m_writeCursor = start;
    }
    *segment = m_writeCursor;
    *room = static_cast<uint32>(m_writeLimit - m_writeCursor);
    return KEL_OK;
  }

  void AdvanceWriteCursor(uint32 n, PendingCalls& calls) {
    char* moved = m_writeCursor + n;
    // While both ends share the first segment, the read limit follows the writer. Once the writer
    // has moved on, the limit already stands at the end of the first segment and must stay there.
    if (m_writeSegment == 0 && m_readLimit == m_writeCursor) m_readLimit = moved;
    m_writeCursor = moved;
    // A full segment alone does not stop the writer; it must also be the last one the buffer may
    // hold.
    if (m_writeCursor == m_writeLimit && m_buffer.IsFull()) m_output.m_writable = false;
    m_input.m_available += n;
    TellInput(calls, false);
  }

  void AdvanceReadCursor(uint32 n, PendingCalls& calls) {
    m_input.m_available -= n;
    m_readCursor += n;
    // The segment stays while it has unread bytes, or while the writer still has room in it. If
    // all 4096 bytes are written and read, it goes even though it is the only one.
    if (m_readCursor != m_readLimit || (m_writeSegment == 0 && m_writeCursor != m_writeLimit)) return;
    // The first segment is read and the writer has left it.
    m_buffer.DeleteFirstSegment();
    // Segment numbers count from the first, so deleting that one lowers the writer's number. At -1
    // no segment is left, and the null cursors make the next WriteSegment append one.
    if (--m_writeSegment < 0) {
      m_readCursor = m_readLimit = m_writeCursor = m_writeLimit = nullptr;
    } else {
      m_readCursor = m_buffer.Segment(0);
      // If the writer is in this segment, the readable part ends at its cursor; a segment the
      // writer has left is full.
      m_readLimit = m_writeSegment == 0 ? m_writeCursor : m_readCursor + m_buffer.SegmentSize();
    }
    // A deleted segment is what gives a full pipe room again, so waiting writers are told here and
    // not after every read.
    m_output.m_writable = true;
    TellOutput(calls, false);
  }

  // Only the first close counts. A close by the writer leaves the bytes
  // written for the reader to drain.
  void CloseWith(qvresult reason, bool byOutput, PendingCalls& calls) {
    if (KEL_FAILED(m_status)) return;
    m_status = reason;
    // A close by the reader discards what is unread. If the writer closes with 50 bytes unread,
    // m_available stays 50, and the reader meets the reason after taking them.
    if (!byOutput || m_input.m_available == 0) {
      m_input.m_available = 0;
      TellInput(calls, true);
    }
    m_output.m_writable = false;
    TellOutput(calls, true);
  }

  // The readable bytes as pieces, first segment first.
  void ReadablePieces(std::vector<std::pair<const char*, uint32>>& pieces) const {
    if (m_input.m_available == 0 || !m_readCursor) return;
    // With segments of 4096, 100 bytes read from the first and 10 written to the third, the pieces
    // are 3996, 4096 and 10 bytes long.
    pieces.emplace_back(m_readCursor, static_cast<uint32>(m_readLimit - m_readCursor));
    for (int32 i = 1; i <= m_writeSegment; ++i) {
      const char* start = m_buffer.Segment(static_cast<uint32>(i));
      const char* end = i == m_writeSegment ? m_writeCursor : start + m_buffer.SegmentSize();
      pieces.emplace_back(start, static_cast<uint32>(end - start));
    }
  }

 private:
  ~Pipe() {
    if (m_monitor) KEL_MonitorDestroy(m_monitor);
  }

  void TellInput(PendingCalls& calls, bool closing) {
    // Moving the callback out makes it fire once; the other end must call AsyncWait again for the
    // next event. A closure-only callback stays in place until the pipe closes.
    if (m_input.m_callback && (closing || !(m_input.m_callbackFlags & KEL_ASYNC_WAIT_CLOSURE_ONLY)))
      calls.input = std::move(m_input.m_callback);
    // Both ends wait on the same monitor, so all waiters are woken, and each checks its own
    // condition again.
    if (m_input.m_blocked) KEL_MonitorNotifyAll(m_monitor);
  }

  void TellOutput(PendingCalls& calls, bool closing) {
    if (m_output.m_callback && (closing || !(m_output.m_callbackFlags & KEL_ASYNC_WAIT_CLOSURE_ONLY)))
      calls.output = std::move(m_output.m_callback);
    if (m_output.m_blocked) KEL_MonitorNotifyAll(m_monitor);
  }

  PipeInput m_input;
  PipeOutput m_output;
  KEL_Monitor* m_monitor = nullptr;  // made by Init
  SegmentedBuffer m_buffer;
  char* m_readCursor = nullptr;
  char* m_readLimit = nullptr;
  int32 m_writeSegment = -1;  // counted from the first segment; -1: none
  char* m_writeCursor = nullptr;
  char* m_writeLimit = nullptr;
  qvresult m_status = KEL_OK;  // the close reason once closed
};

// Calls what was collected, with the pipe held so that a callback that
// drops the last reference to an end cannot take it away mid-call.
void Run(Pipe* pipe, PendingCalls& calls) {
  // Must be called with the monitor left, since a callback may call straight back into the pipe.
  if (!calls.input && !calls.output) return;
  InterfacePtr<qvIPipe> hold(pipe);
  if (calls.input) calls.input->OnInputStreamReady(&pipe->Input());
  if (calls.output) calls.output->OnOutputStreamReady(&pipe->Output());
  // Dropped while `hold` still keeps the pipe, because releasing a callback may in turn release an
  // end.
  calls.input.Reset();
  calls.output.Reset();
}

// The reason a close gives: a success would leave readers waiting for ever.
qvresult CloseReason(qvresult reason) { return KEL_FAILED(reason) ? reason : KEL_E_STREAM_CLOSED; }

// ---- the input end

uint32 __stdcall PipeInput::AddRef() {
  const int32 count = KEL_AtomicIncrement(&m_refCount);
  // However many references this end has, it holds one on the pipe: taken with the first, given
  // back with the last.
  if (count == 1) m_pipe->AddRef();
  return static_cast<uint32>(count);
}

uint32 __stdcall PipeInput::Release() {
  const int32 count = KEL_AtomicDecrement(&m_refCount);
  if (count == 0) {
    // Close needs the pipe's monitor, so the pipe is released after it. The pointer is copied
    // because this end's members are not to be touched once the pipe may be gone.
    Pipe* pipe = m_pipe;
    Close();
    pipe->Release();  // may destroy this end with the pipe
  }
  return static_cast<uint32>(count);
}

qvresult __stdcall PipeInput::Available(uint32* out) {
  if (!out) return KEL_E_POINTER;
  MonitorHold hold(m_pipe->Monitor());
  *out = m_available;
  // The close reason shows only when no bytes are left, so a reader can drain what the writer left
  // behind.
  return m_available == 0 && KEL_FAILED(m_pipe->Status()) ? m_pipe->Status() : KEL_OK;
}

namespace {
qvresult __cdecl CopyOut(qvIInputStream*, void* closure, const char* segment, uint32 offset,
                         uint32 count, uint32* consumed) {
  // The offset counts from the start of the whole call, so pieces from successive segments land
  // one after another in the caller's buffer.
  memcpy(static_cast<char*>(closure) + offset, segment, count);
  *consumed = count;
  return KEL_OK;
}
}  // namespace

qvresult __stdcall PipeInput::Read(char* buffer, uint32 count, uint32* read) {
  if (!buffer && count) return KEL_E_POINTER;
  return ReadSegments(&CopyOut, buffer, count, read);
}

qvresult __stdcall PipeInput::ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                                           uint32* read) {
  if (!writer || !read) return KEL_E_POINTER;
  *read = 0;
  while (*read < count) {
    // Entered afresh on each pass, because the pass leaves the monitor while the caller's writer
    // runs.
    MonitorHold hold(m_pipe->Monitor());
    const char* segment = nullptr;
    uint32 readable = m_pipe->Readable(&segment);
    if (readable == 0) {
      const qvresult status = KEL_FAILED(m_pipe->Status()) ? m_pipe->Status() : KEL_E_WOULD_BLOCK;
      // Bytes already handed over count as success, even for a blocking reader: it waits only when
      // it has nothing yet. A close reason is left for the next call.
      if (*read) return KEL_OK;
      if (status == KEL_E_WOULD_BLOCK) {
        if (!m_blocking) return status;
        m_blocked = true;
        // Tested again after each wake, since a notification may be meant for the other end. The
        // next pass then looks up the segment anew.
        while (KEL_SUCCEEDED(m_pipe->Status()) && m_available == 0)
          KEL_MonitorWait(m_pipe->Monitor(), KEL_INTERVAL_NO_TIMEOUT);
        m_blocked = false;
        continue;
      }
      return status == KEL_E_STREAM_CLOSED ? KEL_OK : status;  // a plain close is the end
    }
    hold.Leave();
    // Only this end's thread moves the read cursor, and the writer never
    // frees the segment under it: the range stays valid outside the monitor.
    readable = std::min(readable, count - *read);
    uint32 taken = 0;
    bool stopped = false;
    while (taken < readable) {
      uint32 consumed = 0;
      qvresult rv = writer(this, closure, segment + taken, *read + taken, readable - taken, &consumed);
      // The writer's failure is not returned: the read ends with KEL_OK and the bytes taken so
      // far.
      if (KEL_FAILED(rv) || consumed == 0) {
        stopped = true;
        break;
      }
      taken += std::min(consumed, readable - taken);  // never past the range
    }
    PendingCalls calls;
    hold.Enter();
    m_bytesRead += taken;
    // The cursor moves by what the writer took, after it has run. If it took 200 of 500 bytes, the
    // next read starts with the remaining 300.
    if (taken) m_pipe->AdvanceReadCursor(taken, calls);
    hold.Leave();
    *read += taken;
    Run(m_pipe, calls);
    if (stopped) return KEL_OK;
  }
  return KEL_OK;
}

qvresult __stdcall PipeInput::CloseWithStatus(qvresult reason) {
  // Declared outside the block so that the callbacks outlive the hold on the monitor and are run
  // and released after it.
  PendingCalls calls;
  {
    MonitorHold hold(m_pipe->Monitor());
    m_pipe->CloseWith(CloseReason(reason), false, calls);
  }
  Run(m_pipe, calls);
  return KEL_OK;
}

qvresult __stdcall PipeInput::AsyncWait(qvIInputStreamCallback* callback, uint32 flags, uint32,
                                        qvIEventTarget* target) {
  InterfacePtr<qvIInputStreamCallback> dropped, now;
  {
    MonitorHold hold(m_pipe->Monitor());
    // Each call replaces the waiting callback, so a null callback merely cancels the wait.
    dropped = std::move(m_callback);  // released once the monitor is left
    if (!callback) return KEL_OK;
    InterfacePtr<qvIInputStreamCallback> wrapped(callback);
    if (target) {
      qvIInputStreamCallback* proxy = nullptr;
      qvresult rv = NewInputReadyProxy(callback, target, &proxy);
      if (KEL_FAILED(rv)) return rv;
      // Adopt takes over the proxy's reference without adding one; the proxy stands in for the
      // callback from here on.
      wrapped = InterfacePtr<qvIInputStreamCallback>::Adopt(proxy);
    }
    // If the event has already happened it may not come again, so the callback is called at once
    // and not stored. A closed pipe counts as ready for closure-only waits too.
    if (KEL_FAILED(m_pipe->Status()) || (m_available && !(flags & KEL_ASYNC_WAIT_CLOSURE_ONLY))) {
      now = std::move(wrapped);
    } else {
      m_callback = std::move(wrapped);
      m_callbackFlags = flags;
    }
  }
  if (now) {
    // The callback may drop the last reference to this end, and with it the pipe that contains it.
    InterfacePtr<qvIPipe> keep(m_pipe);
    now->OnInputStreamReady(this);
  }
  return KEL_OK;
}

qvresult __stdcall PipeInput::Tell(int64* out) {
  if (!out) return KEL_E_POINTER;
  MonitorHold hold(m_pipe->Monitor());
  *out = m_bytesRead;
  return KEL_OK;
}

qvresult __stdcall PipeInput::Search(const char* text, bool ignoreCase, bool* found, uint32* offset) {
  return Guarded([&] {
    if (!text || !found || !offset) return KEL_E_POINTER;
    *found = false;
    *offset = 0;
    const size_t length = strlen(text);
    // Held during the whole search, so neither end can move a cursor or free a segment while the
    // bytes are copied out. No caller's function runs here.
    MonitorHold hold(m_pipe->Monitor());
    std::vector<std::pair<const char*, uint32>> pieces;
    m_pipe->ReadablePieces(pieces);
    // The readable bytes as one sequence, so matches may span segments.
    std::vector<char> bytes;
    for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.first, piece.first + piece.second);
    auto same = [ignoreCase](char a, char b) {
      // tolower is undefined for negative values other than EOF, hence the casts for bytes from
      // 0x80 up.
      return ignoreCase ? tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b))
                        : a == b;
    };
    auto match = std::search(bytes.begin(), bytes.end(), text, text + length, same);
    // Empty text counts as found at offset 0, even in an empty pipe, where the end iterator alone
    // would read as no match.
    if (length == 0 || match != bytes.end()) {
      *found = true;
      *offset = static_cast<uint32>(match - bytes.begin());
    } else if (bytes.size() >= length) {
      *offset = static_cast<uint32>(bytes.size() - length + 1);  // no match can start before
    }
    return KEL_OK;
  });
}

// ---- the output end

uint32 __stdcall PipeOutput::AddRef() {
  // Counts as PipeInput::AddRef does, with one pipe reference for the whole end.
  const int32 count = KEL_AtomicIncrement(&m_refCount);
  if (count == 1) m_pipe->AddRef();
  return static_cast<uint32>(count);
}

uint32 __stdcall PipeOutput::Release() {
  const int32 count = KEL_AtomicDecrement(&m_refCount);
  if (count == 0) {
    Pipe* pipe = m_pipe;
    // Closing as the writer leaves unread bytes for the reader, who then sees the end. It comes
    // before the pipe is released, since it uses the pipe's monitor.
    Close();
    pipe->Release();
  }
  return static_cast<uint32>(count);
}

namespace {
qvresult __cdecl CopyIn(qvIOutputStream*, void* closure, char* segment, uint32 offset, uint32 count,
                        uint32* supplied) {
  memcpy(segment, static_cast<const char*>(closure) + offset, count);
  *supplied = count;
  return KEL_OK;
}

// The offset is not needed, as the source keeps its own position. When the source fails or gives 0
// bytes, WriteSegments stops and returns KEL_OK with the count so far.
qvresult __cdecl ReadFromSource(qvIOutputStream*, void* closure, char* segment, uint32, uint32 count,
                                uint32* supplied) {
  return static_cast<qvIInputStream*>(closure)->Read(segment, count, supplied);
}
}  // namespace

qvresult __stdcall PipeOutput::Write(const char* buffer, uint32 count, uint32* written) {
  if (!buffer && count) return KEL_E_POINTER;
  // The cast only fits the buffer into the closure type; CopyIn reads from it as const.
  return WriteSegments(&CopyIn, const_cast<char*>(buffer), count, written);
}

qvresult __stdcall PipeOutput::WriteFrom(qvIInputStream* source, uint32 count, uint32* written) {
  if (!source) return KEL_E_POINTER;
  return WriteSegments(&ReadFromSource, source, count, written);
}

qvresult __stdcall PipeOutput::WriteSegments(qvReadSegmentProc reader, void* closure, uint32 count,
                                             uint32* written) {
  if (!reader || !written) return KEL_E_POINTER;
  *written = 0;
  while (*written < count) {
    MonitorHold hold(m_pipe->Monitor());
    char* segment = nullptr;
    uint32 room = 0;
    qvresult rv = m_pipe->WriteSegment(&segment, &room);
    if (rv == KEL_E_WOULD_BLOCK) {
      // A non-blocking writer that has placed some bytes reports success, and would-block only
      // when it has placed none.
      if (!m_blocking) return *written ? KEL_OK : rv;
      // Checked under the monitor that the wait gives up, so room freed by the reader cannot go
      // unnoticed in between. After waking, the next pass asks WriteSegment again and does not
      // rely on the wake itself.
      if (KEL_SUCCEEDED(m_pipe->Status()) && !m_writable) {
        m_blocked = true;
        KEL_MonitorWait(m_pipe->Monitor(), KEL_INTERVAL_NO_TIMEOUT);
        m_blocked = false;
      }
      continue;
    }
    if (KEL_FAILED(rv)) {
      PendingCalls calls;
      // With the pipe still open, rv means that no segment could be allocated. The pipe is closed
      // with that reason, so the reader gets it after the bytes already written.
      if (KEL_SUCCEEDED(m_pipe->Status())) m_pipe->CloseWith(rv, true, calls);
      hold.Leave();
      Run(m_pipe, calls);
      return *written ? KEL_OK : rv;
    }
    hold.Leave();
    // Only this end's thread moves the write cursor, and the reader never
    // frees the segment being written: the room stays valid.
    room = std::min(room, count - *written);
    uint32 filled = 0;
    bool stopped = false;
    while (filled < room) {
      uint32 supplied = 0;
      rv = reader(this, closure, segment + filled, *written + filled, room - filled, &supplied);
      // As when reading, a failure of the caller's function ends the call without being returned;
      // what was supplied before it is kept.
      if (KEL_FAILED(rv) || supplied == 0) {
        stopped = true;
        break;
      }
      filled += std::min(supplied, room - filled);  // never past the room
    }
    PendingCalls calls;
    hold.Enter();
    m_bytesWritten += filled;
    // New bytes become visible to the reader here and not while the segment is being filled, so it
    // does not see a half-written range.
    if (filled) m_pipe->AdvanceWriteCursor(filled, calls);
    hold.Leave();
    *written += filled;
    Run(m_pipe, calls);
    if (stopped) return KEL_OK;
  }
  return KEL_OK;
}

qvresult __stdcall PipeOutput::CloseWithStatus(qvresult reason) {
  PendingCalls calls;
  {
    MonitorHold hold(m_pipe->Monitor());
    // Passing true marks the writer's close, which keeps unread bytes readable.
    m_pipe->CloseWith(CloseReason(reason), true, calls);
  }
  Run(m_pipe, calls);
  return KEL_OK;
}

qvresult __stdcall PipeOutput::AsyncWait(qvIOutputStreamCallback* callback, uint32 flags, uint32,
                                         qvIEventTarget* target) {
  InterfacePtr<qvIOutputStreamCallback> dropped, now;
  {
    MonitorHold hold(m_pipe->Monitor());
    // Takes out the earlier callback, so this call replaces or cancels it; it is released after
    // the monitor is left.
    dropped = std::move(m_callback);
    if (!callback) return KEL_OK;
    InterfacePtr<qvIOutputStreamCallback> wrapped(callback);
    if (target) {
      qvIOutputStreamCallback* proxy = nullptr;
      qvresult rv = NewOutputReadyProxy(callback, target, &proxy);
      if (KEL_FAILED(rv)) return rv;
      wrapped = InterfacePtr<qvIOutputStreamCallback>::Adopt(proxy);
    }
    // Room or a close that is already there triggers the callback at once. With the closure-only
    // flag, room alone does not.
    if (KEL_FAILED(m_pipe->Status()) || (m_writable && !(flags & KEL_ASYNC_WAIT_CLOSURE_ONLY))) {
      now = std::move(wrapped);
    } else {
      m_callback = std::move(wrapped);
      m_callbackFlags = flags;
    }
  }
  if (now) {
    // Keeps the pipe, and so this end, alive in case the callback releases the last reference.
    InterfacePtr<qvIPipe> keep(m_pipe);
    now->OnOutputStreamReady(this);
  }
  return KEL_OK;
}

}  // namespace

// The new pipe has no monitor or buffer yet: Init has to succeed before either end can be fetched.
qvresult __cdecl PipeConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<Pipe>(outer, iid, out);
}

}  // namespace kelcore
