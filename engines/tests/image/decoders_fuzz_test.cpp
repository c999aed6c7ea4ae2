// What the fuzz runs of the picture decoders found, kept as cases.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "engine_environment.h"
#include "image/image.h"

namespace {

using namespace enginetest;
using namespace image;

// Found by the GIF run: a small file whose image is far larger than its
// logical screen made the platform's decoder take (and under Wine keep)
// memory for the whole image on every try.
TEST(DecodersFound, GifImageOutsideItsScreen) {
  std::string gif = std::string("GIF89a") + std::string("\x18\x00\x10\x00\x80\x00\x00", 7) +
                    std::string("\x00\x00\x00\xFF\xFF\xFF", 6) +
                    std::string("\x2C\x00\x00\x00\x00\xC3\x17\x81\x9A\x00\x02", 11);
  gif += std::string(1, '\x40') + std::string(64, '\x55') + std::string("\x00\x3B", 2);
  KEL::ComPtr<IImageCodec> codec = Service<IImageCodec>(kImageServiceCid);
  ASSERT_TRUE(codec);
  const size_t before = PrivateBytes();
  for (int i = 0; i < 4; ++i) {
    KEL::ComPtr<IImage> image;
    EXPECT_EQ(codec->DecodeImage(gif.data(), uint32(gif.size()), 0, 0, image.Receive()), IMAGE_E_CORRUPT);
  }
  EXPECT_LT(PrivateBytes(), before + 16 * 1024 * 1024);
}

}  // namespace
