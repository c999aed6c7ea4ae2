// Reading picture files: the whole file, or its first bytes. Files are
// opened for reading only, sharing read, write and delete with others.
#pragma once

#include <string>
#include <vector>

#include "kelcore.h"

namespace image {

// Files over this size are refused with IMAGE_E_TOO_LARGE.
inline constexpr uint64 kMaxFileBytes = 512ull * 1024 * 1024;

std::wstring PathOf(qvIFile* file);

// A file open for reading (IMAGE_E_READ_FAILED when it cannot be opened).
class FileReader {
 public:
  explicit FileReader(const std::wstring& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  void* Handle() const { return m_handle; }
  uint64 Size() const;
  // Up to `bytes`; the count read.
  size_t Read(uint8* buffer, size_t bytes);

 private:
  void* m_handle;
};

// Failures: IMAGE_E_READ_FAILED (missing, a folder, unreadable),
// IMAGE_E_TOO_LARGE, E_OUTOFMEMORY.
std::vector<uint8> ReadWholeFile(const std::wstring& path);
std::vector<uint8> ReadFileStart(const std::wstring& path, size_t bytes);

}  // namespace image
