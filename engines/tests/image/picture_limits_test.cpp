// The size limits of pictures: a picture at the ceiling is read, one row
// more is refused from its header before anything is decoded, a picture at
// the 32-bit ceiling decodes whole and into a thumbnail, and a stretch whose
// working rows would outgrow any picture is refused.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "engine_environment.h"
#include "image/image.h"
#include "images.h"
#include "pictures.h"

namespace {

using namespace enginetest;
using namespace image;

// The widest picture at the ceiling, and its height.
constexpr uint32_t kWide = kMaxImageSide;
constexpr uint32_t kCeilingRows = kMaxImagePixels / kMaxImageSide;

class PictureLimitsTest : public ::testing::Test {
 protected:
  kelcore::InterfacePtr<IImageService> m_service = Service<IImageService>(kImageServiceCid);
  kelcore::InterfacePtr<IImageCodec> m_codec = Service<IImageCodec>(kImageServiceCid);
  kelcore::InterfacePtr<IImageProcessor> m_processor = Service<IImageProcessor>(kImageProcessorCid);
  TempFolder m_folder;
};

TEST_F(PictureLimitsTest, TheCeilingIsReadAndOneRowMoreIsRefusedBeforeDecoding) {
  const PixelFn grey = [](uint32_t, uint32_t) { return Bgra(90, 90, 90); };
  const std::vector<uint8_t> jpeg = JpegBytes(64, 48, grey);
  const std::vector<uint8_t> png = WicBytes(GUID_ContainerFormatPng, 16, 16, grey);
  const struct {
    const char* name;
    std::vector<uint8_t> atCeiling, oneRowMore;
  } cases[] = {
      {"JPEG", JpegWithSize(jpeg, kWide, kCeilingRows), JpegWithSize(jpeg, kWide, kCeilingRows + 1)},
      {"PNG", PngWithSize(png, kWide, kCeilingRows), PngWithSize(png, kWide, kCeilingRows + 1)},
      {"GIF", GifClaiming(kWide, kCeilingRows), GifClaiming(kWide, kCeilingRows + 1)},
      {"BMP", BmpClaiming(kWide, kCeilingRows), BmpClaiming(kWide, kCeilingRows + 1)},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring at = m_folder / (L"at" + std::to_wstring(index)), past = m_folder / (L"past" + std::to_wstring(index));
    ++index;
    WriteBytes(at, c.atCeiling);
    WriteBytes(past, c.oneRowMore);
    int32 format = 0;
    uint32 width = 0, height = 0;
    ASSERT_EQ(m_codec->ReadImageInfo(FileAt(at).Get(), &format, &width, &height), KEL_OK);
    EXPECT_EQ(ImageSize({width, height}), ImageSize({kWide, kCeilingRows}));
    EXPECT_EQ(m_codec->ReadImageInfo(FileAt(past).Get(), &format, &width, &height), IMAGE_E_TOO_LARGE);
    // The data holds a few pixels only: a decoder that had started would
    // have found it cut off (IMAGE_E_CORRUPT).
    kelcore::InterfacePtr<IImage> image;
    EXPECT_EQ(m_service->Scale(FileAt(past).Get(), 120, 120, kFilterGood, kScaleKeepAspect, 0, image.Receive()),
              IMAGE_E_TOO_LARGE);
    EXPECT_EQ(m_codec->DecodeImage(c.oneRowMore.data(), uint32(c.oneRowMore.size()), 0, 0, image.Receive()),
              IMAGE_E_TOO_LARGE);
    EXPECT_FALSE(image);
  }
}

// The largest picture a 32-bit process takes: 32768 x 2048, 256 MB of
// pixels.
TEST_F(PictureLimitsTest, APictureAtThe32BitCeilingDecodes) {
  static_assert(kMaxImagePixels32 / kMaxImageSide * kMaxImageSide == kMaxImagePixels32, "a whole number of rows");
  const uint32_t rows = kMaxImagePixels32 / kMaxImageSide;
  const uint32_t colour = Bgra(200, 120, 40);
  std::vector<uint8_t> bytes;
  {
    kelcore::InterfacePtr<IImage> source;
    ASSERT_EQ(m_service->CreateImage(kWide, rows, 32, 0, Bgra(0, 0, 0), 0, source.Receive()), KEL_OK);
    // A square of its own colour in the bottom right corner: the last rows
    // and columns come through.
    void* bits = nullptr;
    ASSERT_EQ(source->GetBits(&bits), KEL_OK);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (uint32_t y = rows - 128; y < rows; ++y)
      for (uint32_t x = kWide - 128; x < kWide; ++x) pixels[size_t(y) * kWide + x] = colour;
    void* data = nullptr;
    uint32 size = 0;
    ASSERT_EQ(m_codec->EncodeJpeg(source.Get(), 90, &data, &size), KEL_OK);
    bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    KEL_Free(data);
  }
  const std::wstring path = m_folder / L"ceiling.jpg";
  WriteBytes(path, bytes);

  kelcore::InterfacePtr<IImage> whole;
  ASSERT_EQ(m_codec->DecodeImage(bytes.data(), uint32(bytes.size()), 0, 0, whole.Receive()), KEL_OK);
  EXPECT_EQ(SizeOf(whole.Get()), ImageSize({kWide, rows}));
  EXPECT_LE(ChannelDistance(PixelAt(whole.Get(), kWide - 8, rows - 8), colour), 6);
  EXPECT_LE(ChannelDistance(PixelAt(whole.Get(), 8, 8), Bgra(0, 0, 0)), 6);
  whole.Reset();

  kelcore::InterfacePtr<IImage> thumbnail;
  ASSERT_EQ(m_service->Scale(FileAt(path).Get(), 512, 512, kFilterGood, kScaleKeepAspect, 0, thumbnail.Receive()),
            KEL_OK);
  EXPECT_EQ(SizeOf(thumbnail.Get()), ImageSize({512, 32}));
  EXPECT_LE(ChannelDistance(PixelAt(thumbnail.Get(), 511, 31), colour), 12);
}

TEST_F(PictureLimitsTest, AStretchBeyondAnyPicturesRowsIsRefused) {
  kelcore::InterfacePtr<IImage> column;
  ASSERT_EQ(m_service->CreateImage(1, kMaxImageSide, 32, 0, 0xFF336699u, 0, column.Receive()), KEL_OK);
  // Every one of 32768 output columns sums all 32768 rows: its working rows
  // would hold 16 GB.
  kelcore::InterfacePtr<IImage> out;
  EXPECT_EQ(m_processor->ResizeImage(column.Get(), kMaxImageSide, 1, kFilterGood, out.Receive()), IMAGE_E_TOO_LARGE);
  EXPECT_FALSE(out);
  const std::wstring path = m_folder / L"column.png";
  WriteBytes(path, WicBytes(GUID_ContainerFormatPng, 1, kMaxImageSide, [](uint32_t, uint32_t) { return 0xFF336699u; }));
  EXPECT_EQ(m_service->Scale(FileAt(path).Get(), kMaxImageSide, 1, kFilterGood, 0, 0, out.Receive()),
            IMAGE_E_TOO_LARGE);
  // An ordinary stretch of the same kind still works.
  ASSERT_EQ(m_service->CreateImage(1, 1024, 32, 0, 0xFF336699u, 0, column.Receive()), KEL_OK);
  ASSERT_EQ(m_processor->ResizeImage(column.Get(), 1024, 1, kFilterGood, out.Receive()), KEL_OK);
  EXPECT_EQ(SizeOf(out.Get()), ImageSize({1024, 1}));
  EXPECT_EQ(PixelAt(out.Get(), 1023, 0), 0xFF336699u);
}

}  // namespace
