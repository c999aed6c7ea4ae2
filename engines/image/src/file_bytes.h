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
// Failures: IMAGE_E_READ_FAILED (missing, a folder, unreadable),
// IMAGE_E_TOO_LARGE, E_OUTOFMEMORY.
std::vector<uint8> ReadWholeFile(const std::wstring& path);
std::vector<uint8> ReadFileStart(const std::wstring& path, size_t bytes);

}  // namespace image
