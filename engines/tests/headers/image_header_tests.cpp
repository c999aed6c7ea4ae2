// The image module's interfaces: the header stands alone, every method sits
// in its slot, and the IDs are the ones callers are written against.
#include "image/image.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "id_text.h"
#include "slot_of.h"

namespace {

using namespace image;

// Checks the image interfaces by their declarations alone: a compile-time test of one method's
// exact type, then slot numbers taken from member pointers, then IDs compared as text. No object
// is created, so a failure points to a changed declaration.
static_assert(std::is_same_v<decltype(&IImageProcessor::DrawImage),
                             qvresult (__stdcall IImageProcessor::*)(IImage*, IImage*, int32, int32, uint32)>,
              "interface methods use the COM calling convention");

// Slots 0 to 2 come before an interface's own methods, so Consecutive(3, 5) expects 3, 4, 5, 6, 7
// and GetBitmapInfo must land in 7. Moving a method shifts its neighbours and fails here.
TEST(ImageHeader, Slots) {
  EXPECT_EQ(Consecutive(3, 5), SlotsOf(&IImage::GetWidth, &IImage::GetHeight, &IImage::GetBits,
                                       &IImage::GetBitmapInfoHeader, &IImage::GetBitmapInfo));
  EXPECT_EQ(Consecutive(3, 4), SlotsOf(&IImageService::GetFormatName, &IImageService::GetFileFormat,
                                       &IImageService::CreateImage, &IImageService::Scale));
  EXPECT_EQ(Consecutive(3, 4), SlotsOf(&IImageProcessor::Convert, &IImageProcessor::ScaleImage,
                                       &IImageProcessor::ResizeImage, &IImageProcessor::DrawImage));
  EXPECT_EQ(Consecutive(3, 3),
            SlotsOf(&IImageCodec::ReadImageInfo, &IImageCodec::DecodeImage, &IImageCodec::EncodeJpeg));
}

TEST(ImageHeader, IdsCallersUse) {
  EXPECT_EQ(IdText(IImage::kIID), "{F489AD32-769A-4664-A7D4-42BE1E19EA66}");
  EXPECT_EQ(IdText(IImageService::kIID), "{33F429E8-C852-4218-B6B8-68159FA205BC}");
  EXPECT_EQ(IdText(IImageProcessor::kIID), "{23FAA3E8-153E-4467-A696-96569FD8A6B1}");
  EXPECT_EQ(IdText(kImageServiceCid), "{39EF2A1F-092E-4DC8-9559-12B1018BBB4F}");
  EXPECT_EQ(IdText(kImageProcessorCid), "{88CBB426-4671-45B6-8694-68CCC9C8028B}");
  // EXPECT_STREQ compares the characters; EXPECT_EQ would compare two addresses.
  EXPECT_STREQ("@kel/image-service;1", kImageServiceContractId);
}

}  // namespace
