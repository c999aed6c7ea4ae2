/*
 * Turns picture bytes or files into bitmaps, and reads format and size without decoding pixels.
 * The signature selects the path: JPEG has its own decoder and the other known formats go through
 * WIC. Either decoder delivers into an ImageSink built from the request, and the finished bitmap
 * is taken from it only after the result code was checked. Failures leave as thrown error codes.
 */
#include "decode.h"

#include "file_bytes.h"
#include "formats.h"
#include "gif_frames.h"
#include "jpeg_codec.h"
#include "wic_codec.h"

namespace image {
namespace {

// Enough for the header of nearly every JPEG (markers before the frame
// header included); longer ones are read whole.
constexpr size_t kHeaderBytes = 64 * 1024;

}  // namespace

kelcore::InterfacePtr<BitmapImage> DecodePicture(const uint8* data, size_t size, const DecodeRequest& request) {
  // Null with size 0 passes on and ends as an unknown format, since no signature matches an empty
  // input.
  if (!data && size) KEL::ThrowComError(KEL_E_POINTER);
  int32 format = DetectFormat(data, size);
  if (format == kNoImageFormat) KEL::ThrowComError(IMAGE_E_UNKNOWN_FORMAT);
  // The platform decoders may read and allocate the whole picture before
  // saying its size: a header that claims too much stops here.
  uint32 width = 0, height = 0;
  // JPEG and TIFF have no fixed header, so this returns false for them and they go on without a
  // size check here. The same holds for a header that cannot be read; the decoder then reports
  // what is wrong.
  if (ReadFixedHeaderSize(format, data, size, &width, &height)) CheckImageSize(width, height);
  if (format == kFormatGif && !GifImagesFitScreen(data, size)) KEL::ThrowComError(IMAGE_E_CORRUPT);
  ImageSink sink(request);
  qvresult rv = format == kFormatJpeg ? DecodeJpeg(data, size, sink) : DecodeWithWic(data, size, sink);
  KEL::CheckResult(rv);
  return sink.Take();
}

kelcore::InterfacePtr<BitmapImage> DecodePictureFile(const std::wstring& path, const DecodeRequest& request) {
  // The first 32 bytes are enough to choose the path. Only a JPEG is decoded straight from the
  // file handle; other formats are loaded whole and detected again in DecodePicture.
  std::vector<uint8> head = ReadFileStart(path, kSignatureBytes);
  if (DetectFormat(head.data(), head.size()) != kFormatJpeg) {
    std::vector<uint8> data = ReadWholeFile(path);
    return DecodePicture(data.data(), data.size(), request);
  }
  // A fresh reader starts at the beginning of the file, and it must outlive the decode because
  // only its handle is passed on.
  FileReader file(path);
  ImageSink sink(request);
  KEL::CheckResult(DecodeJpegFile(file.Handle(), sink));
  return sink.Take();
}

PictureInfo ReadPictureInfo(const std::wstring& path) {
  std::vector<uint8> head = ReadFileStart(path, kHeaderBytes);
  PictureInfo info;
  info.m_format = DetectFormat(head.data(), head.size());
  qvresult rv = KEL_OK;
  switch (info.m_format) {
    case kNoImageFormat:
      KEL::ThrowComError(IMAGE_E_UNKNOWN_FORMAT);
    case kFormatJpeg: {
      bool complete = true;
      rv = ReadJpegSize(head.data(), head.size(), &info.m_width, &info.m_height, &complete);
      // Reads the file again only if the header was cut off by the 64 KB limit. A shorter head
      // means the file itself ended, so a second read would bring nothing new.
      if (KEL_FAILED(rv) && !complete && head.size() == kHeaderBytes) {
        std::vector<uint8> whole = ReadWholeFile(path);
        rv = ReadJpegSize(whole.data(), whole.size(), &info.m_width, &info.m_height, &complete);
      }
      break;
    }
    case kFormatTiff: {
      // A TIFF's directory, which holds its size, may lie anywhere in the file, even at the end,
      // so the first 64 KB are not enough.
      std::vector<uint8> whole = ReadWholeFile(path);
      rv = ReadWicSize(whole.data(), whole.size(), &info.m_width, &info.m_height);
      break;
    }
    default:
      if (!ReadFixedHeaderSize(info.m_format, head.data(), head.size(), &info.m_width, &info.m_height))
        rv = IMAGE_E_CORRUPT;
      break;
  }
  KEL::CheckResult(rv);
  // Comes after the result check, because the sizes have meaning only when reading succeeded.
  CheckImageSize(info.m_width, info.m_height);
  return info;
}

}  // namespace image
