// qvFileOutputStream: writes a local file through its runtime descriptor.
#include "streams/file_output_stream.h"
#include "streams/file_streams.h"

#include <prio.h>

#include <algorithm>
#include <new>

#include "components/generic_constructor.h"
#include "runtime/object_support.h"
#include "runtime/runtime_error.h"

namespace kelcore {

// Closing a stream that is already closed returns KEL_OK, because CloseDescriptor finds no
// descriptor to give back.
qvresult __stdcall FileOutputStream::Close() { return CloseDescriptor(); }

qvresult __stdcall FileOutputStream::Flush() {
  if (!m_descriptor) return KEL_E_STREAM_CLOSED;
  return PR_Sync(m_descriptor) == PR_SUCCESS ? KEL_OK : ResultFromRuntimeError();
}

qvresult __stdcall FileOutputStream::Write(const char* buffer, uint32 count, uint32* written) {
  if (!written) return KEL_E_POINTER;
  *written = 0;
  // A null buffer with a count of 0 passes this test, so an empty write to a closed stream still
  // reports KEL_E_STREAM_CLOSED.
  if (!buffer && count) return KEL_E_POINTER;
  if (!m_descriptor) return KEL_E_STREAM_CLOSED;
  // PR_Write takes a signed 32-bit amount, so a count of 0x80000000 is asked for as 0x7FFFFFFF.
  // The caller has to compare *written with its count and write the rest itself.
  const int32 n = PR_Write(m_descriptor, buffer, static_cast<int32>(std::min<uint32>(count, 0x7FFFFFFF)));
  if (n < 0) return ResultFromRuntimeError();
  *written = static_cast<uint32>(n);
  return KEL_OK;
}

qvresult __stdcall FileOutputStream::WriteFrom(qvIInputStream*, uint32, uint32* written) {
  // The optional count is zeroed before the refusal, so a caller that passes one does not read a
  // stale value.
  if (written) *written = 0;
  return KEL_E_NOTIMPL;
}

qvresult __stdcall FileOutputStream::WriteSegments(qvReadSegmentProc, void*, uint32,
                                                   uint32* written) {
  if (written) *written = 0;
  return KEL_E_NOTIMPL;
}

qvresult __stdcall FileOutputStream::IsNonBlocking(bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = false;
  return KEL_OK;
}

qvresult __stdcall FileOutputStream::Init(qvIFile* file, int32 openFlags, int32 mode, int32) {
  // Only an open descriptor blocks Init, so a stream may be initialised again after Close.
  if (m_descriptor) return KEL_E_ALREADY_INITIALIZED;
  if (openFlags == -1) openFlags = KEL_FILE_WRONLY | KEL_FILE_CREATE | KEL_FILE_TRUNCATE;
  if (mode < 1) mode = 0664;
  return OpenDescriptor(file, openFlags, mode);
}

namespace {

// Adds the reference count and the interface lookup to the shared operations. The private
// destructor keeps outside code from deleting the object or placing it on the stack.
class PlainFileOutputStream final : public FileOutputStream {
  KEL_DECL_ATOMIC_REFCOUNT(PlainFileOutputStream)

 public:
  PlainFileOutputStream() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISeekableStream>(this),
                            Iface<qvIFileOutputStream>(this), Iface<qvIOutputStream>(this));
  }

 private:
  ~PlainFileOutputStream() override = default;
};

}  // namespace

qvresult __cdecl FileOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<PlainFileOutputStream>(outer, iid, out);
}

}  // namespace kelcore
