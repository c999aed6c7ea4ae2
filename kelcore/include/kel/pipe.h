// The pipe: an output stream joined to an input stream through a bounded
// chain of memory segments, so that one thread can write while another
// reads. A blocking end waits; a non-blocking end answers 0x80470007 (would
// block) and can ask to be called back when it may go on, optionally on
// another thread's event queue. Closing either end closes the pipe; after a
// close by the writer the reader still drains what was written.
#pragma once

#include "kel/event_queue.h"
#include "kel/memory_service.h"
#include "kel/streams.h"

#define KEL_PIPE_CONTRACTID "@core/pipe;1"

// AsyncWait flag: call back only when the stream is closed or fails.
#define KEL_ASYNC_WAIT_CLOSURE_ONLY 0x1u

#ifdef __cplusplus
// {E4A0EE4E-0775-457B-9118-B3AE97A7C758}
constexpr qvID KEL_PIPE_CID = {0xE4A0EE4E, 0x0775, 0x457B,
                               {0x91, 0x18, 0xB3, 0xAE, 0x97, 0xA7, 0xC7, 0x58}};

struct qvIAsyncInputStream;
struct qvIAsyncOutputStream;

struct qvIInputStreamCallback : qvIBase {
  KEL_INTERFACE_ID(0xD1F28E94, 0x3A6E, 0x4050, 0xA5, 0xF5, 0x2E, 0x81, 0xB1, 0xFC, 0x2A, 0x43);
  KEL_METHOD OnInputStreamReady(qvIAsyncInputStream* stream) = 0;
};

struct qvIOutputStreamCallback : qvIBase {
  KEL_INTERFACE_ID(0x40DBCDFF, 0x9053, 0x42C5, 0xA5, 0x7C, 0x3E, 0xC9, 0x10, 0xD0, 0xF1, 0x48);
  KEL_METHOD OnOutputStreamReady(qvIAsyncOutputStream* stream) = 0;
};

struct qvIAsyncInputStream : qvIInputStream {
  KEL_INTERFACE_ID(0x15A15329, 0x00DE, 0x44E8, 0xAB, 0x06, 0x0D, 0x0B, 0x0D, 0x43, 0xDC, 0x5B);
  // Closes with `reason` (0x80470002 when it is not a failure).
  KEL_METHOD CloseWithStatus(qvresult reason) = 0;
  // Calls `callback` once the stream is readable or closed, on `target`'s
  // thread when one is given; a null callback cancels. The count is unused.
  KEL_METHOD AsyncWait(qvIInputStreamCallback* callback, uint32 flags, uint32 requestedCount,
                       qvIEventTarget* target) = 0;
};

struct qvIAsyncOutputStream : qvIOutputStream {
  KEL_INTERFACE_ID(0x10DC9C94, 0x8AFF, 0x49C6, 0x8A, 0xF9, 0xD7, 0xFD, 0xB7, 0x33, 0x9D, 0xAE);
  KEL_METHOD CloseWithStatus(qvresult reason) = 0;
  KEL_METHOD AsyncWait(qvIOutputStreamCallback* callback, uint32 flags, uint32 requestedCount,
                       qvIEventTarget* target) = 0;
};

struct qvISearchableInputStream : qvIBase {
  KEL_INTERFACE_ID(0x8C39EF62, 0xF7C9, 0x11D4, 0x98, 0xF5, 0x00, 0x10, 0x83, 0x01, 0x0E, 0x9B);
  // Looks for `text` in the bytes readable now; *offset is the match's
  // distance from the next byte to read, or, when none is found, how far a
  // later search may start.
  KEL_METHOD Search(const char* text, bool ignoreCase, bool* found, uint32* offset) = 0;
};

struct qvIPipe : qvIBase {
  KEL_INTERFACE_ID(0xF4211ABC, 0x61B3, 0x11D4, 0x98, 0x77, 0x00, 0xC0, 0x4F, 0xA0, 0xCF, 0x4A);
  // A segment size of 0 means 4096, a count of 0 means 16; allocator null:
  // the memory service.
  KEL_METHOD Init(bool nonBlockingInput, bool nonBlockingOutput, uint32 segmentSize,
                  uint32 segmentCount, qvIMemory* allocator) = 0;
  KEL_METHOD GetInputStream(qvIAsyncInputStream** out) = 0;
  KEL_METHOD GetOutputStream(qvIAsyncOutputStream** out) = 0;
};
#endif
