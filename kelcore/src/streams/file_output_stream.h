// The file output stream's operations, shared by the plain and the safe
// file output streams.
#pragma once

#include "streams/file_stream_base.h"

namespace kelcore {

class FileOutputStream : public FileStreamBase, public qvIFileOutputStream {
 public:
  KEL_METHOD Close() override;
  KEL_METHOD Flush() override;
  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) override;
  KEL_METHOD WriteFrom(qvIInputStream* source, uint32 count, uint32* written) override;
  KEL_METHOD WriteSegments(qvReadSegmentProc reader, void* closure, uint32 count,
                           uint32* written) override;
  KEL_METHOD IsNonBlocking(bool* out) override;
  // Open flags -1: write-only, create, truncate; a mode below 1: 0664.
  KEL_METHOD Init(qvIFile* file, int32 openFlags, int32 mode, int32 behaviourFlags) override;

 protected:
  FileOutputStream() = default;
  ~FileOutputStream() override = default;
};

}  // namespace kelcore
