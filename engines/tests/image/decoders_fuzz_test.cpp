// Fuzz runs of the picture decoders over mutated real pictures, made on the
// spot: from memory as the repository's cache reads them, and now and then
// from a file as the image service reads them. tools/fuzz.sh runs them
// longer.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "engine_environment.h"
#include "fuzz_run.h"
#include "image/image.h"
#include "images.h"
#include "pictures.h"

namespace {

using namespace enginetest;
using namespace image;

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool Expected(qvresult rv) {
  return rv == KEL_OK || rv == IMAGE_E_CORRUPT || rv == IMAGE_E_TOO_LARGE || rv == IMAGE_E_UNKNOWN_FORMAT ||
         rv == KEL_E_OUTOFMEMORY;
}

// A decoded picture must be there, of a sane size and, when a box was
// asked for, inside it.
std::string CheckImage(qvresult rv, IImage* image, uint32 box) {
  if (!Expected(rv)) return "an unexpected result " + std::to_string(rv);
  if (KEL_FAILED(rv)) return image ? "an image together with a failure" : std::string();
  if (!image) return "success without an image";
  const ImageSize size = SizeOf(image);
  if (size.m_width < 1 || size.m_height < 1 || size.m_width > kMaxImageSide || size.m_height > kMaxImageSide) {
    return "an image of an impossible size";
  }
  if (box && (size.m_width > box || size.m_height > box)) return "an image larger than its box";
  void* bits = nullptr;
  if (KEL_FAILED(image->GetBits(&bits)) || !bits) return "an image without pixels";
  // Touches the first and the last pixel.
  PixelAt(image, 0, 0);
  PixelAt(image, size.m_width - 1, size.m_height - 1);
  return std::string();
}

class DecodersFuzz : public ::testing::Test {
 protected:
  void Fuzz(const char* name, std::vector<std::string> corpus, std::vector<std::string> dictionary,
            uint64_t inputs, size_t memoryGrowth = 16 * 1024 * 1024) {
    ASSERT_TRUE(m_codec && m_service);
    fuzz::Options options;
    options.name = name;
    options.corpus = std::move(corpus);
    options.dictionary = std::move(dictionary);
    options.inputs = inputs;
    options.maxSize = 64 * 1024;
    options.memoryGrowth = memoryGrowth;
    kelcore::InterfacePtr<IImage> seed;
    ASSERT_EQ(m_codec->DecodeImage(options.corpus[0].data(), uint32(options.corpus[0].size()), 0, 0, seed.Receive()),
              KEL_OK);
    const std::wstring path = m_folder / L"input";
    uint64_t count = 0;
    const fuzz::Result result = fuzz::Run(options, [&](const std::string& input) -> std::string {
      const uint8 none = 0;
      const void* data = input.empty() ? static_cast<const void*>(&none) : input.data();
      kelcore::InterfacePtr<IImage> image;
      qvresult rv = m_codec->DecodeImage(data, uint32(input.size()), 0, 0, image.Receive());
      std::string problem = CheckImage(rv, image.Get(), 0);
      if (!problem.empty()) return problem;
      rv = m_codec->DecodeImage(data, uint32(input.size()), 16, 16, image.Receive());
      problem = CheckImage(rv, image.Get(), 16);
      if (!problem.empty() || ++count % 16 != 0) return problem;
      // Through a file: the header reader and the file decoders.
      WriteBytes(path, std::vector<uint8_t>(input.begin(), input.end()));
      kelcore::InterfacePtr<qvILocalFile> file = FileAt(path);
      int32 format = 0;
      uint32 width = 0, height = 0;
      const qvresult info = m_codec->ReadImageInfo(file.Get(), &format, &width, &height);
      if (!Expected(info)) return "an unexpected header result " + std::to_string(info);
      rv = m_service->Scale(file.Get(), 24, 24, kFilterGood, kScaleKeepAspect, 0, image.Receive());
      return CheckImage(rv, image.Get(), 24);
    });
    EXPECT_TRUE(result.failures.empty()) << result.Summary();
  }

  kelcore::InterfacePtr<IImageService> m_service = Service<IImageService>(kImageServiceCid);
  kelcore::InterfacePtr<IImageCodec> m_codec = Service<IImageCodec>(kImageServiceCid);
  TempFolder m_folder;
};

const PixelFn kNoise = [](uint32_t x, uint32_t y) {
  return ((x * 2654435761u) ^ (y * 40503u) ^ (x * y)) | 0x3F000000u;
};

TEST_F(DecodersFuzz, Jpeg) {
  JpegOptions progressive, cmyk;
  progressive.m_progressive = true;
  cmyk.m_cmyk = true;
  cmyk.m_quality = 50;
  Fuzz("jpeg",
       {Bytes(JpegBytes(40, 24, kNoise)), Bytes(JpegBytes(24, 40, kNoise, progressive)),
        Bytes(JpegBytes(17, 9, kNoise, cmyk))},
       {"\xFF\xD8", "\xFF\xC0", "\xFF\xC2", "\xFF\xC4", "\xFF\xDB", "\xFF\xDA", "\xFF\xDD", "\xFF\xD9", "\xFF\xE0",
        "\xFF\xE1" "Exif", "\xFF\xEE" "Adobe", std::string("\xFF\xC0\x00\x11\x08", 5), "\xFF\xFF"},
       3000);
}

TEST_F(DecodersFuzz, Png) {
  Fuzz("png",
       {Bytes(WicBytes(GUID_ContainerFormatPng, 24, 16, kNoise)),
        Bytes(WicBytes(GUID_ContainerFormatPng, 7, 33, [](uint32_t x, uint32_t) { return Bgra(x * 30, 0, 9, x * 36); }))},
       {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "acTL", std::string("\0\0\0\0", 4), "\xFF\xFF\xFF\xFF",
        "\x89PNG\r\n\x1A\n"},
       600);
}

// The platform's GIF decoder keeps about 25 KB of every damaged GIF it
// fails on (measured under Wine: 500 failed decodes of a cut file, 12 MB),
// so this run allows for that; an image's worth per file is still caught.
TEST_F(DecodersFuzz, Gif) {
  Fuzz("gif", {Bytes(WicBytes(GUID_ContainerFormatGif, 24, 16, kNoise))},
       {"GIF89a", "GIF87a", "!\xF9\x04", "!\xFF\x0BNETSCAPE2.0", ",", ";", std::string("\0", 1), "\xFF\xFF"},
       600, 64 * 1024 * 1024);
}

TEST_F(DecodersFuzz, Bmp) {
  Fuzz("bmp", {Bytes(WicBytes(GUID_ContainerFormatBmp, 24, 16, kNoise))},
       {"BM", std::string("\x28\0\0\0", 4), std::string("\x7C\0\0\0", 4), std::string("\x01\0\x20\0", 4),
        std::string("\x03\0\0\0", 4), "\xFF\xFF\xFF\xFF", std::string("\0\0\0\x80", 4)},
       600);
}

TEST_F(DecodersFuzz, Tiff) {
  Fuzz("tiff", {Bytes(WicBytes(GUID_ContainerFormatTiff, 24, 16, kNoise))},
       {std::string("II*\0", 4), std::string("MM\0*", 4), std::string("\x00\x01\x03\x00", 4),
        std::string("\x11\x01\x04\x00", 4), std::string("\x17\x01\x04\x00", 4), "\xFF\xFF\xFF\xFF",
        std::string("\x01\0\0\0", 4)},
       600);
}

// Found by the GIF run: a small file whose image is far larger than its
// logical screen made the platform's decoder take (and under Wine keep)
// memory for the whole image on every try.
TEST(DecodersFound, GifImageOutsideItsScreen) {
  std::string gif = std::string("GIF89a") + std::string("\x18\x00\x10\x00\x80\x00\x00", 7) +
                    std::string("\x00\x00\x00\xFF\xFF\xFF", 6) +
                    std::string("\x2C\x00\x00\x00\x00\xC3\x17\x81\x9A\x00\x02", 11);
  gif += std::string(1, '\x40') + std::string(64, '\x55') + std::string("\x00\x3B", 2);
  kelcore::InterfacePtr<IImageCodec> codec = Service<IImageCodec>(kImageServiceCid);
  ASSERT_TRUE(codec);
  const size_t before = PrivateBytes();
  for (int i = 0; i < 4; ++i) {
    kelcore::InterfacePtr<IImage> image;
    EXPECT_EQ(codec->DecodeImage(gif.data(), uint32(gif.size()), 0, 0, image.Receive()), IMAGE_E_CORRUPT);
  }
  EXPECT_LT(PrivateBytes(), before + 16 * 1024 * 1024);
}

}  // namespace
