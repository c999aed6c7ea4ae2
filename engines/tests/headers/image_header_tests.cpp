// The image module's interfaces: the header stands alone, every method sits
// in its slot, and the IDs are the ones callers use.
#include "image/image.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "slot_of.h"

namespace {

using namespace image;

static_assert(std::is_same_v<decltype(&IImageProcessor::DrawImage),
                             qvresult (STDMETHODCALLTYPE IImageProcessor::*)(IImage*, IImage*, int32, int32, uint32)>,
              "interface methods use the COM calling convention");

TEST(ImageHeader, Slots) {
  EXPECT_EQ(Consecutive(3, 5), SlotsOf(&IImage::GetWidth, &IImage::GetHeight, &IImage::GetBits,
                                       &IImage::GetBitmapInfoHeader, &IImage::GetBitmapInfo));
  EXPECT_EQ(Consecutive(3, 4), SlotsOf(&IImageService::GetFormatName, &IImageService::GetFileFormat,
                                       &IImageService::CreateImage, &IImageService::Scale));
  EXPECT_EQ(Consecutive(3, 4), SlotsOf(&IImageProcessor::Convert, &IImageProcessor::ScaleImage,
                                       &IImageProcessor::ResizeImage, &IImageProcessor::DrawImage));
}

TEST(ImageHeader, Ids) {
  const IID imageId = {0xf489ad32, 0x769a, 0x4664, {0xa7, 0xd4, 0x42, 0xbe, 0x1e, 0x19, 0xea, 0x66}};
  const IID serviceId = {0x33f429e8, 0xc852, 0x4218, {0xb6, 0xb8, 0x68, 0x15, 0x9f, 0xa2, 0x05, 0xbc}};
  const IID processorId = {0x23faa3e8, 0x153e, 0x4467, {0xa6, 0x96, 0x96, 0x56, 0x9f, 0xd8, 0xa6, 0xb1}};
  const CLSID serviceClass = {0x39ef2a1f, 0x092e, 0x4dc8, {0x95, 0x59, 0x12, 0xb1, 0x01, 0x8b, 0xbb, 0x4f}};
  const CLSID processorClass = {0x88cbb426, 0x4671, 0x45b6, {0x86, 0x94, 0x68, 0xcc, 0xc9, 0xc8, 0x02, 0x8b}};
  EXPECT_TRUE(IsEqualGUID(imageId, IID_IImage));
  EXPECT_TRUE(IsEqualGUID(imageId, __uuidof(IImage)));
  EXPECT_TRUE(IsEqualGUID(serviceId, IID_IImageService));
  EXPECT_TRUE(IsEqualGUID(serviceId, __uuidof(IImageService)));
  EXPECT_TRUE(IsEqualGUID(processorId, IID_IImageProcessor));
  EXPECT_TRUE(IsEqualGUID(processorId, __uuidof(IImageProcessor)));
  EXPECT_TRUE(IsEqualGUID(serviceClass, CLSID_ImageService));
  EXPECT_TRUE(IsEqualGUID(processorClass, CLSID_ImageProcessor));
  EXPECT_STREQ("@kel/image-service;1", kImageServiceContractId);
}

}  // namespace
