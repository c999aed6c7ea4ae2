// The image processor: converted, scaled and resized copies, and drawing
// one image over another. Holds no state; safe on any thread.
#pragma once

#include "image/image.h"
#include "kelhelpers/ref_count.h"

namespace image {

class ImageProcessor final : public IImageProcessor {
  KEL_COMPONENT_REFCOUNT(ImageProcessor)

 public:
  ImageProcessor() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD Convert(IImage* source, int32 format, IImage** result) override;
  KEL_METHOD ScaleImage(IImage* source, uint32 width, uint32 height, uint32 filter, uint32 flags,
                        IImage** result) override;
  KEL_METHOD ResizeImage(IImage* source, uint32 width, uint32 height, uint32 filter, IImage** result) override;
  KEL_METHOD DrawImage(IImage* target, IImage* source, int32 x, int32 y, uint32 alpha) override;

 private:
  ~ImageProcessor() = default;
};

qvresult __cdecl ImageProcessorConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace image
