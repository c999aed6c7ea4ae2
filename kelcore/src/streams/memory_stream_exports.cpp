// KEL_New*InputStream and KEL_NewInputStreamTee: streams over memory.
#include <stdlib.h>
#include <string.h>

#include "kel/memory_streams.h"
#include "kel/interface_ptr.h"
#include "runtime/boundary.h"
#include "streams/input_stream_tee.h"
#include "streams/string_input_stream.h"

namespace kelcore {
namespace {

// A stream that takes over `copy` (a C-heap block of `length` bytes).
qvresult AdoptingStream(char* copy, uint32 length, qvIInputStream** out) {
  // Owns `copy` from the call on, whatever the result: the stream has it after success, and a
  // failure of either step frees it here. Callers must not free it themselves.
  InterfacePtr<qvIStringInputStream> stream;
  qvresult rv = NewStringInputStream(stream.Receive());
  if (KEL_SUCCEEDED(rv)) rv = stream->AdoptData(copy, static_cast<int32>(length));
  if (KEL_FAILED(rv)) {
    free(copy);
    return rv;
  }
  *out = stream.Detach();
  return KEL_OK;
}

// Makes no copy: the caller's own pointer goes to ShareData.
qvresult SharingStream(const char* bytes, int32 length, qvIInputStream** out) {
  InterfacePtr<qvIStringInputStream> stream;
  qvresult rv = NewStringInputStream(stream.Receive());
  if (KEL_SUCCEEDED(rv)) rv = stream->ShareData(bytes, length);
  if (KEL_FAILED(rv)) return rv;
  *out = stream.Detach();
  return KEL_OK;
}

}  // namespace
}  // namespace kelcore

KEL_API(qvresult) KEL_NewStringInputStream(qvIInputStream** out, const qvStringContainer* text) {
  return kelcore::Guarded([&] {
    if (!out || !text) return KEL_E_POINTER;
    *out = nullptr;
    const char* data = nullptr;
    const uint32 length = KEL_StringGetConstantData(text, &data, nullptr);
    // malloc(0) may return null, which would look like a lack of memory, so an empty string asks
    // for one byte.
    char* copy = static_cast<char*>(malloc(length ? length : 1));
    if (!copy) return KEL_E_OUTOFMEMORY;
    // Skipped for an empty string, whose data pointer need not be usable.
    if (length) memcpy(copy, data, length);
    return kelcore::AdoptingStream(copy, length, out);
  });
}

KEL_API(qvresult) KEL_NewWStringInputStream(qvIInputStream** out, const qvWStringContainer* text) {
  return kelcore::Guarded([&] {
    if (!out || !text) return KEL_E_POINTER;
    *out = nullptr;
    const char16* data = nullptr;
    const uint32 length = KEL_WStringGetConstantData(text, &data, nullptr);
    char* copy = static_cast<char*>(malloc(length ? length : 1));
    if (!copy) return KEL_E_OUTOFMEMORY;
    // Each 16-bit unit becomes one byte, its low half: 0x0041 gives 0x41 and 0x20AC gives 0xAC.
    // Only units up to 0xFF keep their value, and the byte count equals the unit count.
    for (uint32 i = 0; i < length; ++i) copy[i] = static_cast<char>(data[i] & 0xFF);
    return kelcore::AdoptingStream(copy, length, out);
  });
}

KEL_API(qvresult) KEL_NewCharInputStream(qvIInputStream** out, const char* text) {
  return kelcore::Guarded([&] {
    if (!out || !text) return KEL_E_POINTER;
    *out = nullptr;
    // The text is not measured here; -1 is the same marker that KEL_NewByteInputStream passes for
    // a negative length.
    return kelcore::SharingStream(text, -1, out);
  });
}

KEL_API(qvresult) KEL_NewByteInputStream(qvIInputStream** out, const char* bytes, int32 length) {
  return kelcore::Guarded([&] {
    if (!out || !bytes) return KEL_E_POINTER;
    *out = nullptr;
    // Any negative length becomes -1, so -5 and -1 behave alike, while 0 stays an empty stream.
    return kelcore::SharingStream(bytes, length < 0 ? -1 : length, out);
  });
}

KEL_API(qvresult) KEL_NewInputStreamTee(qvIInputStream** out, qvIInputStream* source,
                                        qvIOutputStream* sink) {
  return kelcore::Guarded([&] {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // A null source or sink is passed on, since the tee accepts both.
    return kelcore::NewInputStreamTee(source, sink, out);
  });
}
