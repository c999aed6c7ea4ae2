/*
 * Builds picture files in memory, with libjpeg for JPEG and the WIC encoders for other containers,
 * asking a callback for the colour of each pixel. A second group of functions starts from valid
 * bytes and overwrites only the size fields, so the header claims dimensions that the pixel data
 * does not have. WriteBytes puts any such buffer on disk. WIC errors, file errors and a JPEG
 * without a frame header are thrown as runtime_error.
 */
#include "pictures.h"

#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace enginetest {
namespace {

// Each coefficient of each component in its own scans, three bits of
// precision at a time: far more scans than any camera writes.
std::vector<jpeg_scan_info> ManyScans() {
  // One scan for the DC values of all three components, then 3 components x 63 coefficients x 3
  // passes = 567, so 568 scans in all.
  std::vector<jpeg_scan_info> scans;
  // Zeroed fields mean coefficient 0 at full precision. This scan must come first, as a
  // progressive file sends a component's DC before its AC coefficients.
  jpeg_scan_info dc = {};
  dc.comps_in_scan = 3;
  for (int c = 0; c < 3; ++c) dc.component_index[c] = c;
  scans.push_back(dc);
  for (int c = 0; c < 3; ++c) {
    for (int k = 1; k < 64; ++k) {
      // Pairs of previous and current bit shift. A coefficient of 13 is sent as 13 >> 2 = 3, then
      // refined by one bit to 6 and by another to 13.
      const int passes[3][2] = {{0, 2}, {2, 1}, {1, 0}};
      for (const auto& pass : passes) {
        jpeg_scan_info scan = {};
        // AC scans of a progressive file may hold only one component.
        scan.comps_in_scan = 1;
        scan.component_index[0] = c;
        scan.Ss = k;
        scan.Se = k;
        scan.Ah = pass[0];
        scan.Al = pass[1];
        scans.push_back(scan);
      }
    }
  }
  return scans;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

std::vector<uint8_t> JpegBytes(uint32_t width, uint32_t height, const PixelFn& pixel, const JpegOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  // The standard handler exits the process on a fatal error, so a zero width or height does not
  // come back as an exception.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = options.m_cmyk ? 4 : 3;
  cinfo.in_color_space = options.m_cmyk ? JCS_CMYK : JCS_RGB;
  // Picks the file's colour space from in_color_space, so that must be set before; the quality and
  // scan settings must come after, or they would be reset.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.m_quality, TRUE);
  if (options.m_cmyk) cinfo.write_Adobe_marker = TRUE;
  // Declared outside the branch because cinfo keeps a pointer into it until compression is
  // finished. The script names components 0 to 2, so it needs a three-component picture, and it
  // replaces the simple progression if both are asked for.
  std::vector<jpeg_scan_info> scans;
  if (options.m_progressive) jpeg_simple_progression(&cinfo);
  if (options.m_manyScans) {
    scans = ManyScans();
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  // A marker holds at most 65533 bytes of data, so larger amounts are split: 150000 becomes 60000,
  // 60000 and 30000. Markers must be written after the start and before the first row.
  std::vector<uint8_t> filler(60000, 0x5A);
  for (size_t left = options.m_appSegmentBytes; left > 0;) {
    size_t chunk = left < filler.size() ? left : filler.size();
    jpeg_write_marker(&cinfo, JPEG_APP0 + 3, filler.data(), static_cast<unsigned int>(chunk));
    left -= chunk;
  }
  std::vector<uint8_t> row(width * cinfo.input_components);
  // jpeg_write_scanlines advances next_scanline, which is both the loop counter and the y given to
  // the callback.
  while (cinfo.next_scanline < height) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = pixel(x, cinfo.next_scanline);
      uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
      if (options.m_cmyk) {
        // Adobe CMYK is stored inverted: 255 - ink, with no black ink.
        row[x * 4 + 0] = r;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = b;
        row[x * 4 + 3] = 255;
      } else {
        row[x * 3 + 0] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer and its size are final only after jpeg_finish_compress. libjpeg allocated it with
  // malloc, so it is copied and then released with free.
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

std::vector<uint8_t> WicBytes(const GUID& container, uint32_t width, uint32_t height, const PixelFn& pixel) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IWICImagingFactory* factory = nullptr;
  IStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = pixel(x, y);
      // On a little-endian machine the packed value lies in memory as B, G, R, A, which is the
      // 32bppBGRA layout.
      std::memcpy(&pixels[(size_t(y) * width + x) * 4], &p, 4);
    }
  // The chain stops at the first failure and leaves the later pointers null, which is why each
  // release below tests its pointer.
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
            SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
            SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
            SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
            SUCCEEDED(frame->SetSize(width, height));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // The encoder may replace `format` with one it supports, so it is compared again before the
  // pixels are written.
  ok = ok && SUCCEEDED(frame->SetPixelFormat(&format));
  if (ok && format == GUID_WICPixelFormat32bppBGRA) {
    ok = SUCCEEDED(frame->WritePixels(height, width * 4, UINT(pixels.size()), pixels.data()));
  } else if (ok) {
    // The encoder wants another layout (e.g. 8-bit palette for GIF, 24-bit
    // BGR for BMP): convert through a bitmap.
    IWICBitmap* bitmap = nullptr;
    IWICFormatConverter* converter = nullptr;
    ok = SUCCEEDED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4,
                                                   UINT(pixels.size()), pixels.data(), &bitmap)) &&
         SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
         SUCCEEDED(converter->Initialize(bitmap, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeMedianCut)) &&
         SUCCEEDED(frame->WriteSource(converter, nullptr));
    if (converter) converter->Release();
    if (bitmap) bitmap->Release();
  }
  // The frame has to be committed before the encoder that contains it.
  ok = ok && SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  if (ok) {
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(memory));
    // The length comes from the stream, because the memory block behind it can be larger than what
    // was written.
    bytes.assign(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
  }
  if (frame) frame->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  if (factory) factory->Release();
  CoUninitialize();
  // Thrown only after the releases, so a failure leaks no COM object.
  if (!ok) throw std::runtime_error("WIC encoder failed");
  return bytes;
}

std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> out(count);
  // A state of 0 would stay 0 under shifts and xors, so seed 0 is replaced and gives the same
  // bytes as seed 1. Equal seeds repeat the same noise.
  uint32_t x = seed ? seed : 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return out;
}

std::vector<uint8_t> PngWithSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  // The 8-byte signature and the chunk's length and type put the width at 16 and the height at 20.
  // The checksum at 29 covers type and data, 4 + 13 = 17 bytes from 12, so it is computed last.
  // The buffer must hold at least 33 bytes.
  PutBe32(&png[16], width);
  PutBe32(&png[20], height);
  PutBe32(&png[29], Crc32(&png[12], 17));
  return png;
}

std::vector<uint8_t> BmpClaiming(int32_t width, int32_t height) {
  std::vector<uint8_t> bmp = WicBytes(GUID_ContainerFormatBmp, 4, 4, [](uint32_t, uint32_t) { return Bgra(9, 9, 9); });
  // The 14-byte file header and the 4-byte size field precede the width, giving 18, with the
  // height at 22. A negative height declares top-down rows.
  std::memcpy(&bmp[18], &width, 4);
  std::memcpy(&bmp[22], &height, 4);
  return bmp;
}

std::vector<uint8_t> GifClaiming(uint16_t width, uint16_t height) {
  std::vector<uint8_t> gif = WicBytes(GUID_ContainerFormatGif, 4, 4, [](uint32_t, uint32_t) { return Bgra(9, 9, 9); });
  // Only the logical screen size after the 6-byte signature changes; the frame's own descriptor is
  // left as it was.
  std::memcpy(&gif[6], &width, 2);
  std::memcpy(&gif[8], &height, 2);
  return gif;
}

std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
  // Starts after the two-byte start marker and takes the first match. The bound keeps i + 8, the
  // last byte written, inside the buffer.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
      // Marker, length and precision fill the first 5 bytes, then come height and width, high byte
      // first: 800 is stored as 0x03, 0x20.
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  throw std::runtime_error("no frame header");
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  // CREATE_ALWAYS replaces an existing file, which lets tests change a picture in place.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write a test file");
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  // Closed before the check, so the throw does not leave the file open.
  CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("short write");
}

}  // namespace enginetest
