/*
 * Reads files into memory through a handle owned by FileReader, which opens in its constructor and
 * closes in its destructor. Reads continue from the current file position and may return less than
 * asked, so the helpers size a buffer first and then cut it to the bytes received. System failures
 * become thrown error codes.
 */
#include "file_bytes.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "image/image.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"

namespace image {
namespace {

std::vector<uint8> Buffer(size_t bytes) {
  try {
    return std::vector<uint8>(bytes);
  } catch (const std::bad_alloc&) {
    // Turns the standard exception into the module's own error code, so callers deal with one kind
    // of failure.
    KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  }
}

}  // namespace

FileReader::FileReader(const std::wstring& path)
    : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
  // Throwing here means the destructor does not run, so it closes valid handles only.
  if (m_handle == INVALID_HANDLE_VALUE) KEL::ThrowComError(IMAGE_E_READ_FAILED);
}

FileReader::~FileReader() { CloseHandle(m_handle); }

uint64 FileReader::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_handle, &size)) KEL::ThrowComError(IMAGE_E_READ_FAILED);
  return static_cast<uint64>(size.QuadPart);
}

size_t FileReader::Read(uint8* buffer, size_t bytes) {
  size_t done = 0;
  while (done < bytes) {
    // ReadFile takes a 32-bit count, so large reads go in steps of at most 16 MB: 40 MB is read as
    // 16, 16 and 8.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes - done, 16u * 1024 * 1024));
    DWORD got = 0;
    if (!ReadFile(m_handle, buffer + done, chunk, &got, nullptr)) KEL::ThrowComError(IMAGE_E_READ_FAILED);
    // Success with no bytes is the end of the file; without this test a short file would loop
    // forever.
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::wstring PathOf(qvIFile* file) {
  if (!file) KEL::ThrowComError(KEL_E_POINTER);
  KEL::LocalWideString path;
  KEL::CheckResult(file->GetPath(path.Ptr()));
  return std::wstring(path.Data(), path.Length());
}

std::vector<uint8> ReadWholeFile(const std::wstring& path) {
  FileReader file(path);
  uint64 size = file.Size();
  // Tested while the size is still 64 bits, before the narrowing and the allocation.
  if (size > kMaxFileBytes) KEL::ThrowComError(IMAGE_E_TOO_LARGE);
  std::vector<uint8> data = Buffer(static_cast<size_t>(size));
  // The file is open to other writers and may shrink after Size was called; the resize drops the
  // unread tail. Bytes added meanwhile are not read.
  data.resize(file.Read(data.data(), data.size()));
  return data;
}

std::vector<uint8> ReadFileStart(const std::wstring& path, size_t bytes) {
  FileReader file(path);
  std::vector<uint8> data = Buffer(bytes);
  // A 10-byte file asked for 32 bytes gives a vector of 10, so the size tells callers how much is
  // really there.
  data.resize(file.Read(data.data(), data.size()));
  return data;
}

}  // namespace image
