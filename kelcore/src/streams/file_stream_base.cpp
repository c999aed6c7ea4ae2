/*
 * Holds the runtime descriptor on which the file streams work and turns runtime failures into
 * result codes. OpenDescriptor fills m_descriptor from a local file, Seek, Tell and SetEOF work on
 * it, and CloseDescriptor or the destructor gives it back. A null m_descriptor means closed, which
 * those three test before they call the runtime.
 */
#include "streams/file_stream_base.h"

#include <windows.h>

#include <prio.h>
#include <private/pprio.h>

#include "kel/interface_ptr.h"
#include "runtime/runtime_error.h"

namespace kelcore {

FileStreamBase::~FileStreamBase() {
  if (m_descriptor && m_ownsDescriptor) PR_Close(m_descriptor);
}

qvresult FileStreamBase::OpenDescriptor(qvIFile* file, int32 openFlags, int32 mode) {
  if (!file) return KEL_E_INVALIDARG;
  if (m_descriptor) {
    qvresult rv = CloseDescriptor();
    if (KEL_FAILED(rv)) return rv;
  }
  InterfacePtr<qvILocalFile> local;
  qvresult rv = file->QueryInterface(qvILocalFile::kIID, local.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  // The members are set only after the open has succeeded, so a failed open leaves the stream
  // closed.
  PRFileDesc* descriptor = nullptr;
  rv = local->OpenRuntimeFileDesc(openFlags, mode, &descriptor);
  if (KEL_FAILED(rv)) return rv;
  m_descriptor = descriptor;
  m_ownsDescriptor = true;
  return KEL_OK;
}

qvresult FileStreamBase::CloseDescriptor() {
  PRFileDesc* descriptor = m_descriptor;
  // Cleared before PR_Close so that the destructor cannot close the same descriptor a second time.
  m_descriptor = nullptr;
  if (!descriptor || !m_ownsDescriptor) return KEL_OK;
  return PR_Close(descriptor) == PR_SUCCESS ? KEL_OK : KEL_E_STREAM_CLOSE_FAILED;
}

qvresult __stdcall FileStreamBase::Seek(int32 whence, int64 offset) {
  if (!m_descriptor) return KEL_E_STREAM_CLOSED;
  if (whence != KEL_SEEK_SET && whence != KEL_SEEK_CUR && whence != KEL_SEEK_END)
    return KEL_E_INVALIDARG;
  if (PR_Seek64(m_descriptor, offset, static_cast<PRSeekWhence>(whence)) < 0)
    return ResultFromRuntimeError();
  return KEL_OK;
}

qvresult __stdcall FileStreamBase::Tell(int64* out) {
  if (!out) return KEL_E_POINTER;
  *out = 0;
  if (!m_descriptor) return KEL_E_STREAM_CLOSED;
  // Seeking by 0 from the current position moves nothing and returns where the descriptor stands.
  const PROffset64 position = PR_Seek64(m_descriptor, 0, PR_SEEK_CUR);
  if (position < 0) return ResultFromRuntimeError();
  *out = position;
  return KEL_OK;
}

qvresult __stdcall FileStreamBase::SetEOF() {
  if (!m_descriptor) return KEL_E_STREAM_CLOSED;
  // SetEndOfFile cuts or extends the file at the handle's current position, so a caller picks the
  // new length with Seek first.
  HANDLE handle = reinterpret_cast<HANDLE>(PR_FileDesc2NativeHandle(m_descriptor));
  return SetEndOfFile(handle) ? KEL_OK : KEL_E_FAIL;
}

}  // namespace kelcore
