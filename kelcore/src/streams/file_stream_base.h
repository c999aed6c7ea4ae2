// What the file streams share: the runtime descriptor a local file opens,
// and seeking on it. The descriptor is null while the stream is closed.
#pragma once

#include "kel/file.h"
#include "kel/streams.h"

struct PRFileDesc;

namespace kelcore {

class FileStreamBase : public qvISeekableStream {
 public:
  FileStreamBase(const FileStreamBase&) = delete;
  FileStreamBase& operator=(const FileStreamBase&) = delete;

  KEL_METHOD Seek(int32 whence, int64 offset) override;
  KEL_METHOD Tell(int64* out) override;
  KEL_METHOD SetEOF() override;

 protected:
  FileStreamBase() = default;
  virtual ~FileStreamBase();  // closes an owned descriptor

  // Opens `file` through its qvILocalFile, closing an open descriptor first.
  qvresult OpenDescriptor(qvIFile* file, int32 openFlags, int32 mode);
  // The stream is closed afterwards even when closing failed (0x80470003):
  // the runtime descriptor is not used again either way.
  qvresult CloseDescriptor();

  PRFileDesc* m_descriptor = nullptr;
  bool m_ownsDescriptor = true;
};

}  // namespace kelcore
