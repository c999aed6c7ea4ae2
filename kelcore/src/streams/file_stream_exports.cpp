// KEL_NewFileInputStream, KEL_NewFileOutputStream, KEL_NewSafeFileOutputStream:
// the class made through the component manager, then its Init.
#include "components/component_access.h"
#include "kel/file.h"
#include "kel/streams.h"
#include "kel/interface_ptr.h"
#include "runtime/boundary.h"

namespace kelcore {
namespace {

// Stream is the interface through which the object is made and initialised, Out the one the caller
// receives; a Stream pointer must convert to an Out pointer.
template <class Stream, class Out>
qvresult NewFileStream(const qvID& cid, Out** out, qvIFile* file, int32 openFlags, int32 mode,
                       int32 behaviourFlags) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // The new object stays in this holder until Init has succeeded. An early return therefore
  // releases it, and the caller's pointer stays null.
  InterfacePtr<Stream> stream;
  qvresult rv = CreateByCID(cid, nullptr, Stream::kIID, stream.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  rv = stream->Init(file, openFlags, mode, behaviourFlags);
  if (KEL_FAILED(rv)) return rv;
  *out = stream.Detach();
  return KEL_OK;
}

}  // namespace
}  // namespace kelcore

KEL_API(qvresult) KEL_NewFileInputStream(qvIInputStream** out, qvIFile* file, int32 openFlags,
                                         int32 mode, int32 behaviourFlags) {
  return kelcore::Guarded([&] {
    // Out is deduced from the caller's pointer, so only the Stream interface is named here.
    return kelcore::NewFileStream<qvIFileInputStream>(KEL_FILE_INPUT_STREAM_CID, out, file, openFlags, mode,
                                                      behaviourFlags);
  });
}

KEL_API(qvresult) KEL_NewFileOutputStream(qvIOutputStream** out, qvIFile* file, int32 openFlags,
                                          int32 mode, int32 behaviourFlags) {
  return kelcore::Guarded([&] {
    return kelcore::NewFileStream<qvIFileOutputStream>(KEL_FILE_OUTPUT_STREAM_CID, out, file, openFlags, mode,
                                                       behaviourFlags);
  });
}

// Differs from KEL_NewFileOutputStream only in the class ID. Both classes are set up through
// qvIFileOutputStream::Init, and the flags and mode reach it unchanged.
KEL_API(qvresult) KEL_NewSafeFileOutputStream(qvIOutputStream** out, qvIFile* file,
                                              int32 openFlags, int32 mode, int32 behaviourFlags) {
  return kelcore::Guarded([&] {
    return kelcore::NewFileStream<qvIFileOutputStream>(KEL_SAFE_FILE_OUTPUT_STREAM_CID, out, file, openFlags, mode,
                                                       behaviourFlags);
  });
}
