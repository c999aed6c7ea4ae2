// KEL_Module of image.dll: the image service and the image processor.
#include "engines/module.h"
#include "image/image.h"
#include "image_processor.h"
#include "image_service.h"

namespace {

// Each row ties a class id and a contract id to the constructor that serves them.
const KEL::ComponentRow kRows[] = {
    {"ImageService", image::kImageServiceCid, image::kImageServiceContractId, image::ImageServiceConstructor},
    {"ImageProcessor", image::kImageProcessorCid, image::kImageProcessorContractId, image::ImageProcessorConstructor},
};

}  // namespace

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  // The row count is computed from kRows, so an added row needs no second edit here.
  return engines::NewEngineModule("Tovemo Image Module", kRows, sizeof kRows / sizeof kRows[0], out);
}
