/*
 * Builds 24-bit uncompressed BMP images in memory and writes them out in one go. The headers start
 * a byte vector, and the pixel rows are then either filled with one colour or copied from the
 * caller. The header sizes, the fill and the copy share one row length, so they must change
 * together.
 */
#include "bmp_files.h"

#include <string.h>

namespace testsupport {

namespace {

// Rounds a row up to whole 32-bit units: width 3 gives (72 + 31) / 32 = 3 units, or 12 bytes, 9 of
// them pixels.
DWORD Stride(LONG width) { return static_cast<DWORD>(((width * 24 + 31) / 32) * 4); }

// The file and bitmap headers of a 24-bit BMP.
std::vector<char> Headers(LONG width, LONG height) {
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = Stride(width) * static_cast<DWORD>(height);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::vector<char> bytes(file.bfOffBits);
  memcpy(bytes.data(), &file, sizeof(file));
  memcpy(bytes.data() + sizeof(file), &info, sizeof(info));
  return bytes;
}

bool WriteWhole(const std::wstring& path, const void* data, DWORD size) {
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as a failure too.
  bool ok = WriteFile(out, data, size, &written, nullptr) && written == size;
  CloseHandle(out);
  return ok;
}

}  // namespace

std::vector<char> BmpBytes(LONG width, LONG height, COLORREF colour) {
  std::vector<char> bytes = Headers(width, height);
  const size_t offset = bytes.size();
  const DWORD stride = Stride(width);
  // The zeros stay as the padding at each row's end.
  bytes.resize(offset + stride * static_cast<DWORD>(height), 0);
  for (LONG y = 0; y < height; ++y) {
    char* row = bytes.data() + offset + y * stride;
    for (LONG x = 0; x < width; ++x) {
      // The format stores blue first, so RGB(1, 2, 3) becomes the bytes 3, 2, 1.
      row[x * 3] = static_cast<char>(GetBValue(colour));
      row[x * 3 + 1] = static_cast<char>(GetGValue(colour));
      row[x * 3 + 2] = static_cast<char>(GetRValue(colour));
    }
  }
  return bytes;
}

bool WriteBmp(const std::wstring& path, LONG width, LONG height, COLORREF colour) {
  std::vector<char> bytes = BmpBytes(width, height, colour);
  return WriteWhole(path, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool WriteBmpRows(const std::wstring& path, LONG width, LONG height, const void* rows) {
  std::vector<char> bytes = Headers(width, height);
  const char* first = static_cast<const char*>(rows);
  // The caller's buffer must hold the padded rows: 3 by 2 pixels reads 24 bytes.
  bytes.insert(bytes.end(), first, first + Stride(width) * static_cast<DWORD>(height));
  return WriteWhole(path, bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace testsupport
