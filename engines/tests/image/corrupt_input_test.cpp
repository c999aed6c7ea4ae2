// Pictures are untrusted files: damaged, cut off, lying about their size or
// built to take for ever, each gives a clear failure code, and failing
// neither crashes, hangs nor leaks.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "engine_environment.h"
#include "image/image.h"
#include "pictures.h"

namespace {

using namespace enginetest;
using namespace image;

// Feeds generated bad pictures to the image service and checks the exact failure code. Each case
// carries two expectations, because a file can have a sound header and still fail to decode. Cases
// builds the list for both tests: one tries every input as a file and from memory, the other
// repeats the memory decodes and watches the process's private bytes.
struct Case {
  const char* name;
  std::vector<uint8_t> bytes;
  qvresult decode;  // Scale and DecodeImage
  qvresult info;    // ReadImageInfo: the header alone
};

// Keeps the first bytes only; keep must not exceed the size, as resize would then pad with zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::vector<uint8_t> Join(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::vector<Case> Cases() {
  // Unsigned arithmetic wraps, so the pattern looks random but is the same on every run.
  const PixelFn noise = [](uint32_t x, uint32_t y) { return (x * 2654435761u) ^ (y * 40503u) ^ (x * y); };
  const std::vector<uint8_t> jpeg = JpegBytes(640, 480, noise);
  const std::vector<uint8_t> png = WicBytes(GUID_ContainerFormatPng, 64, 64, noise);
  const std::vector<uint8_t> gif = WicBytes(GUID_ContainerFormatGif, 64, 64, noise);
  JpegOptions manyScans;
  manyScans.m_manyScans = true;
  const std::string text = "just some words in a text file";
  // Files cut behind an intact header still report their info. Size limits apply to the header
  // too, by side and by area: 100000 x 10 is only a million pixels yet too large, and 20000 x
  // 20000 is refused for its 400 million. The 13 bytes kept of the GIF are its 6-byte signature
  // and 7-byte screen descriptor.
  return {
      {"JPEG cut in the middle of its data", Cut(jpeg, jpeg.size() / 3), IMAGE_E_CORRUPT, KEL_OK},
      {"random bytes behind a JPEG signature", Join({0xFF, 0xD8, 0xFF, 0xE0}, NoiseBytes(50000, 7)), IMAGE_E_CORRUPT,
       IMAGE_E_CORRUPT},
      {"JPEG signature and nothing else", {0xFF, 0xD8, 0xFF}, IMAGE_E_CORRUPT, IMAGE_E_CORRUPT},
      {"JPEG claiming 65000 x 65000", JpegWithSize(jpeg, 65000, 65000), IMAGE_E_TOO_LARGE, IMAGE_E_TOO_LARGE},
      {"JPEG claiming 30000 x 30000 (900 megapixels)", JpegWithSize(jpeg, 30000, 30000), IMAGE_E_TOO_LARGE,
       IMAGE_E_TOO_LARGE},
      {"progressive JPEG of 568 scans", JpegBytes(16, 16, noise, manyScans), IMAGE_E_CORRUPT, KEL_OK},
      {"PNG cut after its header", Cut(png, png.size() / 2), IMAGE_E_CORRUPT, KEL_OK},
      {"random bytes behind a PNG signature", Join({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, NoiseBytes(4000, 3)),
       IMAGE_E_CORRUPT, IMAGE_E_CORRUPT},
      {"PNG claiming 100000 x 10", PngWithSize(png, 100000, 10), IMAGE_E_TOO_LARGE, IMAGE_E_TOO_LARGE},
      {"PNG claiming 20000 x 20000", PngWithSize(png, 20000, 20000), IMAGE_E_TOO_LARGE, IMAGE_E_TOO_LARGE},
      {"GIF of its screen descriptor only", Cut(gif, 13), IMAGE_E_CORRUPT, KEL_OK},
      {"BMP claiming 40000 x 40000", BmpClaiming(40000, 40000), IMAGE_E_TOO_LARGE, IMAGE_E_TOO_LARGE},
      {"empty file", {}, IMAGE_E_UNKNOWN_FORMAT, IMAGE_E_UNKNOWN_FORMAT},
      {"text file", std::vector<uint8_t>(text.begin(), text.end()), IMAGE_E_UNKNOWN_FORMAT, IMAGE_E_UNKNOWN_FORMAT},
  };
}

class CorruptInputTest : public ::testing::Test {
 protected:
  kelcore::InterfacePtr<IImageService> m_service = Service<IImageService>(kImageServiceCid);
  kelcore::InterfacePtr<IImageCodec> m_codec = Service<IImageCodec>(kImageServiceCid);
  TempFolder m_folder;
};

TEST_F(CorruptInputTest, EachGivesAClearFailure) {
  int index = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The name has no extension, so the format can only be told from the content.
    std::wstring path = m_folder / (L"input" + std::to_wstring(index++));
    WriteBytes(path, c.bytes);
    kelcore::InterfacePtr<qvILocalFile> file = FileAt(path);

    kelcore::InterfacePtr<IImage> image;
    EXPECT_EQ(m_service->Scale(file.Get(), 120, 120, kFilterGood, kScaleKeepAspect, 0, image.Receive()), c.decode);
    // A failure must leave no image behind; the same pointer then receives the memory decode.
    EXPECT_FALSE(image);
    // An empty vector's data() may be null, so the empty case passes a real address with size 0.
    const uint8_t none = 0;
    EXPECT_EQ(m_codec->DecodeImage(c.bytes.empty() ? &none : c.bytes.data(), uint32(c.bytes.size()), 0, 0,
                                   image.Receive()),
              c.decode);
    EXPECT_FALSE(image);
    int32 format = 0;
    uint32 width = 0, height = 0;
    EXPECT_EQ(m_codec->ReadImageInfo(file.Get(), &format, &width, &height), c.info);
  }
}

TEST_F(CorruptInputTest, RepeatedFailuresLeakNothing) {
  const std::vector<Case> cases = Cases();
  auto round = [&] {
    for (const Case& c : cases) {
      // Left out because data() may be null here; the 13 other cases remain.
      if (c.bytes.empty()) continue;
      kelcore::InterfacePtr<IImage> image;
      m_codec->DecodeImage(c.bytes.data(), uint32(c.bytes.size()), 120, 120, image.Receive());
    }
  };
  // Warm-up rounds: memory allocated once on first use is already counted in the baseline.
  for (int i = 0; i < 5; ++i) round();
  const size_t before = PrivateBytes();
  for (int i = 0; i < 60; ++i) round();
  // 60 rounds of 13 cases make 780 failed decodes, so 4 MB leaves about 5 KB for each. That
  // absorbs allocator noise but not a picture buffer kept each time.
  EXPECT_LT(PrivateBytes(), before + 4 * 1024 * 1024);
}

}  // namespace
