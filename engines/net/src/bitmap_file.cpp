/*
 * Builds a complete bitmap file in memory from an image's header, colour table and pixel bits. The
 * header fields are checked first, because the sizes of both copied blocks are computed from them
 * and not reported by the image. The output is then appended in file order: file header, info
 * block, pixel rows.
 */
#include "bitmap_file.h"

#include <cstring>

namespace net {

bool BitmapFile(image::IImage* picture, std::string& file) {
  // Cleared before any check, so a false result leaves the string empty and not with former
  // contents.
  file.clear();
  BITMAPINFOHEADER* header = nullptr;
  BITMAPINFO* info = nullptr;
  void* bits = nullptr;
  if (FAILED(picture->GetBitmapInfoHeader(&header)) || FAILED(picture->GetBitmapInfo(&info)) ||
      FAILED(picture->GetBits(&bits)) || !header || !info || !bits) {
    return false;
  }
  // A negative height marks rows stored top-down and is accepted; zero is not. The lower bound on
  // biSize ensures the fields used below exist.
  if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > 1024 || header->biWidth <= 0 ||
      header->biHeight == 0 || header->biPlanes != 1 || header->biWidth > 65536 || header->biHeight > 65536 ||
      header->biHeight < -65536) {
    return false;
  }
  uint32 bitCount = header->biBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return false;
  }
  if (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS) return false;
  // The colour table (and the masks of a 40-byte bit-field header) follow the header.
  uint64 colours = header->biClrUsed ? header->biClrUsed : (bitCount <= 8 ? (1u << bitCount) : 0);
  if (colours > 256) return false;
  uint64 infoSize = header->biSize + colours * sizeof(RGBQUAD);
  // Three DWORD masks follow a 40-byte header; larger headers contain them, so nothing is added.
  if (header->biCompression == BI_BITFIELDS && header->biSize == sizeof(BITMAPINFOHEADER)) infoSize += 12;
  // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, giving 4 DWORDs or 16 bytes.
  uint64 stride = ((static_cast<uint64>(header->biWidth) * bitCount + 31) / 32) * 4;
  uint64 rows = header->biHeight < 0 ? -static_cast<int64>(header->biHeight) : header->biHeight;
  uint64 bitsSize = stride * rows;

  BITMAPFILEHEADER fileHeader;
  std::memset(&fileHeader, 0, sizeof(fileHeader));
  fileHeader.bfType = 0x4D42;  // "BM"
  // For an 8-bit image with a 40-byte header and 256 colours this is 14 + 40 + 1024 = 1078.
  fileHeader.bfOffBits = static_cast<DWORD>(sizeof(fileHeader) + infoSize);
  fileHeader.bfSize = static_cast<DWORD>(fileHeader.bfOffBits + bitsSize);
  file.reserve(fileHeader.bfSize);
  file.append(reinterpret_cast<const char*>(&fileHeader), sizeof(fileHeader));
  file.append(reinterpret_cast<const char*>(info), static_cast<size_t>(infoSize));
  file.append(static_cast<const char*>(bits), static_cast<size_t>(bitsSize));
  return true;
}

}  // namespace net
