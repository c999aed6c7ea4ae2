/*
 * Recognises picture formats by their leading bytes and reads the dimensions of PNG, GIF and BMP
 * from fixed offsets. Detection comes first: its format code selects the header layout for the
 * size reader. Numbers are put together byte by byte, so neither alignment nor the processor's
 * byte order matters.
 */
#include "formats.h"

#include <cstring>

namespace image {
namespace {

// Each byte is widened to uint32 before the shift, as a byte of 128 or more shifted by 24 would
// overflow int. The bytes 00 00 01 00 give 256 here and 65536 in Le32.
uint32 Be32(const uint8* p) { return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | p[3]; }
uint32 Le32(const uint8* p) { return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24); }
uint32 Le16(const uint8* p) { return uint32(p[0]) | (uint32(p[1]) << 8); }

// "BM" starts many texts: the DIB header size must be one of the known ones.
bool IsBmp(const uint8* data, size_t size) {
  // 18 bytes are the 14-byte file header plus the 4-byte DIB header size read next.
  if (size < 18 || data[0] != 'B' || data[1] != 'M') return false;
  uint32 header = Le32(data + 14);
  return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
         header == 124;
}

}  // namespace

// Every comparison is preceded by its own length test, so short input simply matches fewer
// formats, and empty input matches none.
int32 DetectFormat(const uint8* data, size_t size) {
  static const uint8 kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return kFormatJpeg;
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return kFormatPng;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return kFormatGif;
  if (IsBmp(data, size)) return kFormatBmp;
  // Both signatures contain a zero byte, which memcmp compares like any other; a string comparison
  // would stop there.
  if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0)) return kFormatTiff;
  return kNoImageFormat;
}

const char* FormatName(int32 format) {
  switch (format) {
    case kFormatJpeg: return "JPEG";
    case kFormatPng: return "PNG";
    case kFormatGif: return "GIF";
    case kFormatBmp: return "BMP";
    case kFormatTiff: return "TIFF";
    default: return nullptr;
  }
}

bool ReadFixedHeaderSize(int32 format, const uint8* data, size_t size, uint32* width, uint32* height) {
  uint32 w = 0, h = 0;
  switch (format) {
    case kFormatPng:
      // IHDR is the first chunk.
      if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
      // Offset 16 follows the 8-byte signature and the chunk's 4-byte length and 4-byte type; PNG
      // stores its numbers big-endian.
      w = Be32(data + 16);
      h = Be32(data + 20);
      break;
    case kFormatGif:
      if (size < 10) return false;
      w = Le16(data + 6);
      h = Le16(data + 8);
      break;
    case kFormatBmp:
      // Relies on DetectFormat having accepted the data as BMP, which guarantees the 18 bytes read
      // here. The 12-byte header is the old form with 16-bit sides; the others use 32 bits.
      if (Le32(data + 14) == 12) {
        if (size < 22) return false;
        w = Le16(data + 18);
        h = Le16(data + 20);
      } else {
        if (size < 26) return false;
        w = Le32(data + 18);
        int32 signedHeight = static_cast<int32>(Le32(data + 22));
        // A negative height marks top-down rows, so -600 means 600 rows. INT32_MIN has no positive
        // counterpart in int32 and must be refused before the negation.
        if (signedHeight == INT32_MIN) return false;
        h = static_cast<uint32>(signedHeight < 0 ? -signedHeight : signedHeight);
        // The width is signed in the file too, but negative has no meaning for it.
        if (static_cast<int32>(w) <= 0) return false;
      }
      break;
    default:
      return false;
  }
  // The outputs are written only after every test has passed, so on false the caller's values are
  // unchanged.
  if (w == 0 || h == 0) return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace image
