// The image service: picture files to images, blank images, and the codec
// view the repository module uses. Holds no state; safe on any thread.
#pragma once

#include "image/image.h"
#include "kelhelpers/ref_count.h"

namespace image {

class ImageService final : public IImageService, public IImageCodec {
  KEL_COMPONENT_REFCOUNT(ImageService)

 public:
  ImageService() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

  KEL_METHOD GetFormatName(int32 format, qvStringContainer* name) override;
  KEL_METHOD GetFileFormat(qvIFile* file, int32* format) override;
  KEL_METHOD CreateImage(uint32 width, uint32 height, uint32 bitsPerPixel, uint32 flags, uint32 background,
                         uint32 reserved, IImage** result) override;
  KEL_METHOD Scale(qvIFile* file, uint32 width, uint32 height, uint32 filter, uint32 flags, uint32 reserved,
                   IImage** result) override;

  KEL_METHOD ReadImageInfo(qvIFile* file, int32* format, uint32* width, uint32* height) override;
  KEL_METHOD DecodeImage(const void* data, uint32 size, uint32 width, uint32 height, IImage** result) override;
  KEL_METHOD EncodeJpeg(IImage* image, int32 quality, void** data, uint32* size) override;

 private:
  ~ImageService() = default;
};

qvresult __cdecl ImageServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

// Filters other than these two are refused with 0x80070057.
void CheckFilter(uint32 filter);

}  // namespace image
