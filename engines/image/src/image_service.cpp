/*
 * Offers picture files and encoded data as images, names and detects formats, and encodes images
 * as JPEG. The methods check their arguments, reset their outputs and leave the real work to the
 * decoding, format and JPEG functions. Decoding is steered by a DecodeRequest, which carries the
 * box, the aspect rule and the filter. Failures inside travel as exceptions and are turned into
 * result codes at the end of each service method.
 */
#include "image_service.h"

#include <cstdlib>
#include <cstring>

#include "bitmap_image.h"
#include "decode.h"
#include "kelhelpers/component_table.h"
#include "engines/values.h"
#include "file_bytes.h"
#include "formats.h"
#include "image_view.h"
#include "jpeg_codec.h"
#include "kelhelpers/interfaces.h"

namespace image {

void CheckFilter(uint32 filter) {
  // One comparison is enough only while kFilterGood is the highest accepted value; a filter with a
  // larger number needs a new bound.
  if (filter > kFilterGood) KEL::ThrowInvalidArg();
}

qvresult __cdecl ImageServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<ImageService>(outer, iid, out);
}

qvresult ImageService::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IImageService>(this), KEL::Iface<IImageCodec>(this)});
}

qvresult ImageService::GetFormatName(int32 format, qvStringContainer* name) {
  try {
    const char* text = FormatName(format);
    if (!text) KEL::ThrowInvalidArg();
    engines::SetText(name, text);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageService::GetFileFormat(qvIFile* file, int32* format) {
  try {
    int32& out = engines::Out(format);
    // Set before the file is touched, so a read that throws leaves the format as kNoImageFormat.
    out = kNoImageFormat;
    // Detection works from the start of the file alone, and is given the count of bytes in the
    // buffer rather than assuming kSignatureBytes of them.
    std::vector<uint8> head = ReadFileStart(PathOf(file), kSignatureBytes);
    out = DetectFormat(head.data(), head.size());
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageService::CreateImage(uint32 width, uint32 height, uint32 bitsPerPixel, uint32 flags,
                                   uint32 background, uint32 reserved, IImage** result) {
  try {
    IImage*& out = engines::Out(result);
    out = nullptr;
    if (bitsPerPixel != 32 || flags != 0 || reserved != 0) KEL::ThrowInvalidArg();
    kelcore::InterfacePtr<BitmapImage> image = BitmapImage::Create(width, height);
    // A background of 0 skips the fill and leaves the pixels as Create made them.
    if (background) image->Fill(background);
    out = image.Detach();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageService::Scale(qvIFile* file, uint32 width, uint32 height, uint32 filter, uint32 flags,
                             uint32 reserved, IImage** result) {
  try {
    IImage*& out = engines::Out(result);
    out = nullptr;
    CheckFilter(filter);
    if ((flags & ~kScaleKeepAspect) != 0 || reserved != 0) KEL::ThrowInvalidArg();
    // Zero sides are not refused here: a box of 0 x 0 asks for the picture's own size.
    DecodeRequest request;
    request.m_boxWidth = width;
    request.m_boxHeight = height;
    request.m_keepAspect = (flags & kScaleKeepAspect) != 0;
    request.m_filter = filter;
    out = DecodePictureFile(PathOf(file), request).Detach();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageService::ReadImageInfo(qvIFile* file, int32* format, uint32* width, uint32* height) {
  try {
    int32& f = engines::Out(format);
    uint32& w = engines::Out(width);
    uint32& h = engines::Out(height);
    f = kNoImageFormat;
    // All three outputs have defined values before the read, so a failure cannot leave a partial
    // answer.
    w = h = 0;
    PictureInfo info = ReadPictureInfo(PathOf(file));
    f = info.m_format;
    w = info.m_width;
    h = info.m_height;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageService::DecodeImage(const void* data, uint32 size, uint32 width, uint32 height, IImage** result) {
  try {
    IImage*& out = engines::Out(result);
    out = nullptr;
    if (!data) KEL::ThrowComError(KEL_E_POINTER);
    // Aspect and filter are not parameters of this method, so the request's defaults hold: the
    // aspect is kept and kFilterGood is used.
    DecodeRequest request;
    request.m_boxWidth = width;
    request.m_boxHeight = height;
    out = DecodePicture(static_cast<const uint8*>(data), size, request).Detach();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageService::EncodeJpeg(IImage* image, int32 quality, void** data, uint32* size) {
  try {
    void*& outData = engines::Out(data);
    uint32& outSize = engines::Out(size);
    outData = nullptr;
    outSize = 0;
    if (quality < 1 || quality > 100) KEL::ThrowInvalidArg();
    ImageView view = ViewOf(image);
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    // The namespace must be spelled out, since the plain name would find this class's own method.
    KEL::CheckResult(image::EncodeJpeg(view, quality, &encoded, &encodedSize));
    // The codec's block comes from malloc, but the caller is given one from KEL_Alloc, hence the
    // copy.
    void* block = KEL_Alloc(static_cast<uint32>(encodedSize));
    if (!block) {
      // The encoded block is a raw pointer that no destructor frees, so it must be released before
      // the throw.
      std::free(encoded);
      KEL::ThrowComError(KEL_E_OUTOFMEMORY);
    }
    std::memcpy(block, encoded, encodedSize);
    std::free(encoded);
    // The outputs are set last, when nothing after them can fail.
    outData = block;
    outSize = static_cast<uint32>(encodedSize);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace image
