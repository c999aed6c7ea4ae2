// The image processor: the display form of transparent pixels, fitted and
// exact copies, and drawing clipped to the target with its alpha.
#include <gtest/gtest.h>

#include "engine_environment.h"
#include "image/image.h"
#include "images.h"
#include "pictures.h"

namespace {

using namespace enginetest;
using namespace image;

// Checks the processor on tiny images built in memory, with expected pixels worked out by hand.
// Blank makes an image through the image service, Put changes single pixels in it, and the
// processor's result is read back with PixelAt or SizeOf. Blended results may differ by one step
// per channel for rounding, while copied or untouched pixels must match exactly.
class ImageProcessorTest : public ::testing::Test {
 protected:
  kelcore::InterfacePtr<IImageService> m_service = Service<IImageService>(kImageServiceCid);
  kelcore::InterfacePtr<IImageProcessor> m_processor = Service<IImageProcessor>(kImageProcessorCid);

  kelcore::InterfacePtr<IImage> Blank(uint32_t w, uint32_t h, uint32_t pixel = 0) {
    kelcore::InterfacePtr<IImage> image;
    EXPECT_EQ(m_service->CreateImage(w, h, 32, 0, pixel, 0, image.Receive()), KEL_OK);
    return image;
  }
  // Indexes the bits as 32-bit pixels in rows that follow each other without padding, so pixel (1,
  // 2) of a 10 wide image is element 21. Nothing is range checked: x and y must lie inside the
  // image.
  static void Put(IImage* image, uint32_t x, uint32_t y, uint32_t pixel) {
    void* bits = nullptr;
    uint32_t width = 0;
    image->GetBits(&bits);
    image->GetWidth(&width);
    static_cast<uint32_t*>(bits)[size_t(y) * width + x] = pixel;
  }
};

TEST_F(ImageProcessorTest, ConvertLaysTransparencyOverWhite) {
  struct Case {
    uint32_t pixel, expected;
  };
  // Opaque keeps its colour, fully transparent becomes white whatever its colour, and half
  // transparent mixes: red at alpha 128 gives green and blue 255 * 127 / 255 = 127.
  const Case cases[] = {
      {Bgra(10, 20, 30, 255), Bgra(10, 20, 30)},
      {Bgra(10, 20, 30, 0), Bgra(255, 255, 255)},
      {Bgra(255, 0, 0, 128), Bgra(255, 127, 127)},
  };
  kelcore::InterfacePtr<IImage> source = Blank(3, 1);
  for (uint32_t i = 0; i < 3; ++i) Put(source.Get(), i, 0, cases[i].pixel);
  kelcore::InterfacePtr<IImage> shown;
  ASSERT_EQ(m_processor->Convert(source.Get(), kConvertDisplay, shown.Receive()), KEL_OK);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_LE(ChannelDistance(PixelAt(shown.Get(), i, 0), cases[i].expected), 1) << i;
  EXPECT_EQ(m_processor->Convert(source.Get(), 0, shown.Receive()), KEL_E_INVALIDARG);
}

TEST_F(ImageProcessorTest, ScaleFitsAndResizeIsExact) {
  kelcore::InterfacePtr<IImage> source = Blank(640, 480, Bgra(200, 100, 50));
  struct Case {
    bool resize;
    uint32_t width, height, flags;
    ImageSize expected;
  };
  // The source is 640x480. Keeping the aspect in 320x320 takes the smaller factor, 0.5, hence
  // 320x240; a 1000x1000 box would need a factor above 1, so the size stays. Without the flag, or
  // with ResizeImage, the asked size is met exactly, even if that distorts or enlarges.
  const Case cases[] = {
      {false, 320, 320, kScaleKeepAspect, {320, 240}},
      {false, 1000, 1000, kScaleKeepAspect, {640, 480}},
      {false, 100, 100, 0, {100, 100}},
      {true, 320, 320, 0, {320, 320}},
      {true, 1280, 200, 0, {1280, 200}},
  };
  for (const Case& c : cases) {
    kelcore::InterfacePtr<IImage> out;
    qvresult rv = c.resize ? m_processor->ResizeImage(source.Get(), c.width, c.height, kFilterGood, out.Receive())
                           : m_processor->ScaleImage(source.Get(), c.width, c.height, kFilterGood, c.flags,
                                                     out.Receive());
    ASSERT_EQ(rv, KEL_OK);
    EXPECT_EQ(SizeOf(out.Get()), c.expected) << c.width << "x" << c.height;
    // A flat colour stays the same colour, enlarged or shrunk.
    EXPECT_EQ(PixelAt(out.Get(), c.expected.m_width - 1, c.expected.m_height - 1), Bgra(200, 100, 50));
  }
  kelcore::InterfacePtr<IImage> out;
  EXPECT_EQ(m_processor->ResizeImage(source.Get(), 0, 10, kFilterGood, out.Receive()), KEL_E_INVALIDARG);
  EXPECT_EQ(m_processor->ScaleImage(nullptr, 10, 10, kFilterGood, 1, out.Receive()), KEL_E_POINTER);
}

TEST_F(ImageProcessorTest, DrawImageIsClippedToTheTarget) {
  const uint32_t red = Bgra(255, 0, 0);
  kelcore::InterfacePtr<IImage> source = Blank(4, 4, red);
  kelcore::InterfacePtr<IImage> target = Blank(10, 10);
  // At -2, -2 only the source's lower right 2x2 pixels land on the target. At 8, 7 two columns and
  // three rows fit. At 20, -20 nothing does, which still counts as success.
  ASSERT_EQ(m_processor->DrawImage(target.Get(), source.Get(), -2, -2, 255), KEL_OK);
  ASSERT_EQ(m_processor->DrawImage(target.Get(), source.Get(), 8, 7, 255), KEL_OK);
  ASSERT_EQ(m_processor->DrawImage(target.Get(), source.Get(), 20, -20, 255), KEL_OK);
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 10; ++x) {
      // The target began as all zero, so a pixel outside both rectangles that is no longer 0 shows
      // a write beyond the clipped area.
      bool covered = (x < 2 && y < 2) || (x >= 8 && y >= 7);
      EXPECT_EQ(PixelAt(target.Get(), x, y), covered ? red : 0u) << x << "," << y;
    }
}

TEST_F(ImageProcessorTest, DrawImageBlendsByAlpha) {
  kelcore::InterfacePtr<IImage> white = Blank(2, 1, Bgra(255, 255, 255));
  Put(white.Get(), 1, 0, Bgra(255, 255, 255, 0));  // a transparent pixel
  kelcore::InterfacePtr<IImage> target = Blank(2, 1, Bgra(0, 0, 0));
  // The call's alpha scales the source: white at 128 over black gives 255 * 128 / 255 = 128. The
  // second pixel's own alpha is 0, so its white must leave the target untouched.
  ASSERT_EQ(m_processor->DrawImage(target.Get(), white.Get(), 0, 0, 128), KEL_OK);
  EXPECT_LE(ChannelDistance(PixelAt(target.Get(), 0, 0), Bgra(128, 128, 128)), 1);
  EXPECT_EQ(PixelAt(target.Get(), 1, 0), Bgra(0, 0, 0));
  // 255 is full strength; one more is refused, not clamped.
  EXPECT_EQ(m_processor->DrawImage(target.Get(), white.Get(), 0, 0, 256), KEL_E_INVALIDARG);
}

}  // namespace
