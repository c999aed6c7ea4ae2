// KEL_NewBufferedInputStream and KEL_NewBufferedOutputStream: the class made
// through the component manager, then its Init.
#include "components/component_access.h"
#include "kel/buffered_streams.h"
#include "kel/interface_ptr.h"
#include "runtime/boundary.h"

namespace kelcore {
namespace {

// Buffered is the interface that has Init; Stream is the one the caller receives, deduced from out
// and stream, and Buffered* must convert to it. *out is set only after Init succeeds.
template <class Buffered, class Stream>
qvresult NewBufferedStream(const qvID& cid, Stream** out, Stream* stream, uint32 bufferSize) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  InterfacePtr<Buffered> buffered;
  qvresult rv = CreateByCID(cid, nullptr, Buffered::kIID, buffered.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  // stream and bufferSize are not checked here; that is left to Init. On failure buffered gives up
  // the new object when it goes out of scope, and *out stays null.
  rv = buffered->Init(stream, bufferSize);
  if (KEL_FAILED(rv)) return rv;
  *out = buffered.Detach();
  return KEL_OK;
}

}  // namespace
}  // namespace kelcore

KEL_API(qvresult) KEL_NewBufferedInputStream(qvIInputStream** out, qvIInputStream* stream,
                                             uint32 bufferSize) {
  return kelcore::Guarded([&] {
    return kelcore::NewBufferedStream<qvIBufferedInputStream>(KEL_BUFFERED_INPUT_STREAM_CID, out, stream, bufferSize);
  });
}

KEL_API(qvresult) KEL_NewBufferedOutputStream(qvIOutputStream** out, qvIOutputStream* stream,
                                              uint32 bufferSize) {
  return kelcore::Guarded([&] {
    return kelcore::NewBufferedStream<qvIBufferedOutputStream>(KEL_BUFFERED_OUTPUT_STREAM_CID, out, stream, bufferSize);
  });
}
