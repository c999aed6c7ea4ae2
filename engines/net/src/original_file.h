// A picture's file sent as it is: opened for reading only while it still
// has the size and modification time the repository knows, with the
// content type of the format the repository detected in it. Nothing of it
// is decoded.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "repos/repository.h"

namespace net {

// The native path of a picture's file; empty when it gives none.
std::wstring PicturePath(repos::IPicture* picture);
// "image/jpeg" and the like for an image::kFormat*, null for any other value.
const char* ContentTypeOf(int32 format);

class OriginalFile {
 public:
  // The picture's file, or null when it is missing, unreadable, empty, of
  // no known format or no longer what the repository scanned.
  static std::shared_ptr<OriginalFile> Open(repos::IPicture* picture);
  ~OriginalFile();
  OriginalFile(const OriginalFile&) = delete;
  OriginalFile& operator=(const OriginalFile&) = delete;

  uint64 Size() const { return m_size; }
  const char* ContentType() const { return m_contentType; }
  // Exactly `bytes` bytes from `offset`; false when the file gives fewer.
  bool Read(uint64 offset, char* buffer, size_t bytes) const;

 private:
  OriginalFile(HANDLE file, uint64 size, const char* contentType)
      : m_file(file), m_size(size), m_contentType(contentType) {}

  HANDLE m_file;
  uint64 m_size;
  const char* m_contentType;
};

}  // namespace net
