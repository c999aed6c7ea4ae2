// Picture files made by the tests: JPEGs written with libjpeg (including
// the unusual kinds a decoder must survive), the other formats with the
// platform's encoders.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace enginetest {

// A pixel as B | G << 8 | R << 16 | A << 24.
using PixelFn = std::function<uint32_t(uint32_t x, uint32_t y)>;
inline uint32_t Bgra(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return b | (g << 8) | (r << 16) | (uint32_t(a) << 24);
}

struct JpegOptions {
  int m_quality = 90;
  bool m_cmyk = false;           // Adobe-style inverted CMYK
  bool m_progressive = false;    // the usual progressive scans
  bool m_manyScans = false;      // progressive, one scan per coefficient and bit: 568 scans
  size_t m_appSegmentBytes = 0;  // filler APP segments before the frame header
};

std::vector<uint8_t> JpegBytes(uint32_t width, uint32_t height, const PixelFn& pixel, const JpegOptions& options = {});
// container: GUID_ContainerFormatPng, Gif, Bmp or Tiff.
std::vector<uint8_t> WicBytes(const GUID& container, uint32_t width, uint32_t height, const PixelFn& pixel);

// Random bytes from a fixed seed.
std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed);
// PNG bytes with the IHDR size replaced and its CRC made right again.
std::vector<uint8_t> PngWithSize(std::vector<uint8_t> png, uint32_t width, uint32_t height);
// JPEG bytes with the size in the first frame header replaced.
std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);
// BMP and GIF bytes of a 4 x 4 picture whose header claims another size.
std::vector<uint8_t> BmpClaiming(int32_t width, int32_t height);
std::vector<uint8_t> GifClaiming(uint16_t width, uint16_t height);

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);

// The tests' own folders are the shared ones (temp_folder.h).
using testsupport::RemoveTree;
using testsupport::TempFolder;

}  // namespace enginetest
