/*
 * Opens the file behind a picture and hands out byte ranges of it. Open gathers what the
 * repository recorded, finds the path and content type, and accepts the file once the opened
 * handle shows the same size and time; a mismatch or failed query gives null. From then on the
 * object owns the handle, Read takes ranges from it, and the destructor closes it.
 */
#include "original_file.h"

#include "engines/file_time.h"
#include "engines/values.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/strings.h"

namespace net {

std::wstring PicturePath(repos::IPicture* picture) {
  kelcore::InterfacePtr<IPath> location;
  if (KEL_FAILED(picture->GetLocation(location.Receive())) || !location) return std::wstring();
  KEL::LocalString text;
  if (KEL_FAILED(location->GetNativeString(text.Ptr()))) return std::wstring();
  return engines::Wide(std::string(text.Data(), text.Length()));
}

const char* ContentTypeOf(int32 format) {
  switch (format) {
    case image::kFormatJpeg: return "image/jpeg";
    case image::kFormatPng: return "image/png";
    case image::kFormatGif: return "image/gif";
    case image::kFormatBmp: return "image/bmp";
    case image::kFormatTiff: return "image/tiff";
    default: return nullptr;
  }
}

std::shared_ptr<OriginalFile> OriginalFile::Open(repos::IPicture* picture) {
  int64 knownSize = 0, knownTime = 0;
  int32 format = image::kNoImageFormat;
  if (KEL_FAILED(picture->GetFileSize(&knownSize)) || KEL_FAILED(picture->GetFileModifiedTime(&knownTime)) ||
      KEL_FAILED(picture->GetImageFormat(&format))) {
    return nullptr;
  }
  const char* type = ContentTypeOf(format);
  const std::wstring path = PicturePath(picture);
  // Decided before the file is opened, so this way out has no handle to close.
  if (!type || knownSize <= 0 || path.empty()) return nullptr;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // The size and time of the handle itself: what is sent is what was checked.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      ((static_cast<int64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) != knownSize ||
      engines::FileTimeMicroseconds(info.ftLastWriteTime) != knownTime) {
    CloseHandle(file);
    return nullptr;
  }
  try {
    return std::shared_ptr<OriginalFile>(new OriginalFile(file, static_cast<uint64>(knownSize), type));
  } catch (...) {
    CloseHandle(file);
    throw;
  }
}

OriginalFile::~OriginalFile() { CloseHandle(m_file); }

bool OriginalFile::Read(uint64 offset, char* buffer, size_t bytes) const {
  while (bytes > 0) {
    // Each request carries its own position, so a read does not depend on where an earlier one
    // ended. Offset 5368709120 (0x140000000) becomes Offset 0x40000000 and OffsetHigh 1.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // At most 1 MiB per call: 2500000 bytes are asked for as 1048576, 1048576 and 402848.
    DWORD want = bytes > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes);
    DWORD got = 0;
    // Zero bytes means the file ended early. The buffer may already be partly filled when false is
    // returned.
    if (!ReadFile(m_file, buffer, want, &got, &at) || got == 0) return false;
    offset += got;
    buffer += got;
    bytes -= got;
  }
  return true;
}

}  // namespace net
