// The image service through the component manager: formats told by their
// bytes, pictures fitted into a box with area averaging, images that
// CreateDIBitmap takes as they are, and blank images.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "engine_environment.h"
#include "image/image.h"
#include "images.h"
#include "kelhelpers/strings.h"
#include "pictures.h"

namespace {

using namespace enginetest;
using namespace image;

// Drives the image service with pictures generated from pixel functions, so the expected colours
// and sizes can be computed. Write stores the encoded bytes in a temporary folder, Scale has the
// service decode and resize that file, and the resulting pixels are compared. Lossless PNG sources
// allow exact or near exact comparison, while JPEG sources get a wider tolerance.
uint32_t Gray(uint8_t v) { return Bgra(v, v, v); }

class ImageServiceTest : public ::testing::Test {
 protected:
  kelcore::InterfacePtr<IImageService> m_service = Service<IImageService>(kImageServiceCid);
  TempFolder m_folder;

  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    std::wstring path = m_folder / name;
    WriteBytes(path, bytes);
    return path;
  }
  // A failure is recorded but does not end the calling test, so callers that go on to read pixels
  // should check the returned pointer first. The defaults ask for the good filter with the aspect
  // ratio kept.
  kelcore::InterfacePtr<IImage> Scale(const std::wstring& path, uint32_t w, uint32_t h, uint32_t filter = kFilterGood,
                                      uint32_t flags = kScaleKeepAspect) {
    kelcore::InterfacePtr<IImage> out;
    EXPECT_EQ(m_service->Scale(FileAt(path).Get(), w, h, filter, flags, 0, out.Receive()), KEL_OK);
    return out;
  }
};

TEST_F(ImageServiceTest, OneInstanceByClassIdAndContractId) {
  kelcore::InterfacePtr<IImageService> byContract;
  KEL::ServiceByContract(kImageServiceContractId, byContract.Receive());
  // Comparing pointers proves that both lookups reach one shared object and not two equal ones.
  // The same object must also answer for the codec interface.
  EXPECT_EQ(byContract.Get(), m_service.Get());
  kelcore::InterfacePtr<IImageCodec> codec;
  EXPECT_EQ(m_service->QueryInterface(IImageCodec::kIID, codec.ReceiveVoid()), KEL_OK);
}

TEST_F(ImageServiceTest, FormatComesFromTheBytesNotTheName) {
  const PixelFn red = [](uint32_t, uint32_t) { return Bgra(255, 0, 0); };
  struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    int32 format;
  };
  // Begins with the two letters of a BMP signature, so a check of those alone would wrongly report
  // a bitmap.
  const std::string text = "BM is how this text file starts, and it is no bitmap.";
  // The names contradict or hide the contents, so a format guessed from the extension fails.
  // Unknown and empty contents are a successful answer of kNoImageFormat, not an error.
  const Case cases[] = {
      {L"holiday.png", JpegBytes(8, 8, red), kFormatJpeg},
      {L"scan.jpg", WicBytes(GUID_ContainerFormatPng, 8, 8, red), kFormatPng},
      {L"anim.dat", WicBytes(GUID_ContainerFormatGif, 8, 8, red), kFormatGif},
      {L"picture", WicBytes(GUID_ContainerFormatBmp, 8, 8, red), kFormatBmp},
      {L"page.txt", WicBytes(GUID_ContainerFormatTiff, 8, 8, red), kFormatTiff},
      {L"notes.jpg", std::vector<uint8_t>(text.begin(), text.end()), kNoImageFormat},
      {L"empty.png", {}, kNoImageFormat},
  };
  for (const Case& c : cases) {
    // 99 is a marker: if the service left the output unwritten, the comparison below would fail.
    int32 format = 99;
    EXPECT_EQ(m_service->GetFileFormat(FileAt(Write(c.name, c.bytes)).Get(), &format), KEL_OK);
    EXPECT_EQ(format, c.format) << c.name;
  }
  int32 format = 99;
  // A file that cannot be read is told apart from one of unknown format: a missing file and a
  // folder both give a read error.
  EXPECT_EQ(m_service->GetFileFormat(FileAt(m_folder / L"missing.jpg").Get(), &format), IMAGE_E_READ_FAILED);
  EXPECT_EQ(m_service->GetFileFormat(FileAt(m_folder.Path()).Get(), &format), IMAGE_E_READ_FAILED);
}

TEST_F(ImageServiceTest, FormatNames) {
  const std::pair<int32, const char*> names[] = {
      {kFormatJpeg, "JPEG"}, {kFormatPng, "PNG"}, {kFormatGif, "GIF"}, {kFormatBmp, "BMP"}, {kFormatTiff, "TIFF"}};
  for (const auto& [format, name] : names) {
    KEL::LocalString text;
    EXPECT_EQ(m_service->GetFormatName(format, text.Ptr()), KEL_OK);
    EXPECT_EQ(std::string(text.Data(), text.Length()), name);
  }
  KEL::LocalString text;
  // The value GetFileFormat reports for unknown contents has no name, so callers must handle it
  // before asking for one.
  EXPECT_EQ(m_service->GetFormatName(kNoImageFormat, text.Ptr()), KEL_E_INVALIDARG);
}

TEST_F(ImageServiceTest, ScaleFitsTheBoxKeepingTheAspectRatioAndNeverEnlarges) {
  const PixelFn gray = [](uint32_t x, uint32_t y) { return Gray(uint8_t((x + y) & 0xFF)); };
  JpegOptions progressive;
  progressive.m_progressive = true;
  struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    uint32_t boxWidth, boxHeight, flags;
    ImageSize expected;
  };
  // With the aspect kept, the smaller of the two factors rules: 400x300 in 120x120 uses 0.3 and
  // gives 120x90. The 20x1000 strip uses 0.12, and its width of 2.4 becomes 2. A picture already
  // inside the box keeps its size. Flags of 0 fill the box exactly, here enlarging a height of 50
  // to 120.
  const Case cases[] = {
      {L"landscape.jpg", JpegBytes(400, 300, gray), 120, 120, kScaleKeepAspect, {120, 90}},
      {L"portrait.png", WicBytes(GUID_ContainerFormatPng, 300, 400, gray), 120, 120, kScaleKeepAspect, {90, 120}},
      {L"small.png", WicBytes(GUID_ContainerFormatPng, 50, 80, gray), 120, 120, kScaleKeepAspect, {50, 80}},
      {L"progressive.jpg", JpegBytes(640, 480, gray, progressive), 640, 640, kScaleKeepAspect, {640, 480}},
      {L"narrow.gif", WicBytes(GUID_ContainerFormatGif, 20, 1000, gray), 120, 120, kScaleKeepAspect, {2, 120}},
      {L"stretched.bmp", WicBytes(GUID_ContainerFormatBmp, 100, 50, gray), 120, 120, 0, {120, 120}},
  };
  for (const Case& c : cases) {
    kelcore::InterfacePtr<IImage> image = Scale(Write(c.name, c.bytes), c.boxWidth, c.boxHeight, kFilterGood, c.flags);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(SizeOf(image.Get()), c.expected) << c.name;
  }
}

TEST_F(ImageServiceTest, ShrinkingAveragesTheCoveredArea) {
  // One-pixel black and white squares: averaged they are mid gray, sampled
  // they stay black or white.
  const PixelFn checker = [](uint32_t x, uint32_t y) { return Gray((x + y) % 2 ? 255 : 0); };
  std::wstring path = Write(L"checker.png", WicBytes(GUID_ContainerFormatPng, 64, 64, checker));
  // Going from 64 to 16 makes each output pixel cover 4x4 squares, eight black and eight white.
  // Their mean is 127.5, so both 127 and 128 pass.
  kelcore::InterfacePtr<IImage> averaged = Scale(path, 16, 16);
  kelcore::InterfacePtr<IImage> sampled = Scale(path, 16, 16, kFilterNearest);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      EXPECT_LE(ChannelDistance(PixelAt(averaged.Get(), x, y), Gray(128)), 1) << x << "," << y;
      uint32_t p = PixelAt(sampled.Get(), x, y);
      // Nearest sampling copies one source pixel, and PNG is lossless, so any value in between
      // would mean that pixels were mixed.
      EXPECT_TRUE(p == Gray(0) || p == Gray(255)) << std::hex << p;
    }
}

TEST_F(ImageServiceTest, LargeJpegDecodesReducedToTheBoxWithItsColours) {
  // 12 megapixels: red grows from left to right, blue from top to bottom.
  const PixelFn ramp = [](uint32_t x, uint32_t y) { return Bgra(uint8_t(x * 255 / 3999), 64, uint8_t(y * 255 / 2999)); };
  kelcore::InterfacePtr<IImage> image = Scale(Write(L"large.jpg", JpegBytes(4000, 3000, ramp)), 120, 120);
  ASSERT_TRUE(image);
  ASSERT_EQ(SizeOf(image.Get()), (ImageSize{120, 90}));
  // Steps of 11 and 13 sample the whole area without comparing each pixel.
  for (uint32_t y = 0; y < 90; y += 11)
    for (uint32_t x = 0; x < 120; x += 13) {
      // An output pixel averages about 33 source columns, so it is compared with the ramp at its
      // centre, hence the 0.5: x = 117 gives 117.5 * 255 / 120, cut to 249. The tolerance of 6
      // leaves room for JPEG loss and rounding.
      uint32_t expected = Bgra(uint8_t((x + 0.5) * 255 / 120), 64, uint8_t((y + 0.5) * 255 / 90));
      EXPECT_LE(ChannelDistance(PixelAt(image.Get(), x, y), expected), 6) << x << "," << y;
    }
}

TEST_F(ImageServiceTest, ImagesAreWhatCreateDIBitmapTakes) {
  // Distinct corners show whether the rows come out the right way up.
  const PixelFn corners = [](uint32_t x, uint32_t y) {
    // Red and green on top, blue and white below: a vertical flip, a mirrored row or swapped red
    // and blue channels each change at least one corner.
    if (y < 8) return x < 8 ? Bgra(255, 0, 0) : Bgra(0, 255, 0);
    return x < 8 ? Bgra(0, 0, 255) : Bgra(255, 255, 255);
  };
  const std::pair<const wchar_t*, std::vector<uint8_t>> files[] = {
      {L"corners.jpg", JpegBytes(16, 16, corners, {100})},
      {L"corners.png", WicBytes(GUID_ContainerFormatPng, 16, 16, corners)}};
  for (const auto& [name, bytes] : files) {
    kelcore::InterfacePtr<IImage> image = Scale(Write(name, bytes), 16, 16);
    ASSERT_TRUE(image);
    BITMAPINFOHEADER* header = nullptr;
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    ASSERT_EQ(image->GetBitmapInfoHeader(&header), KEL_OK);
    ASSERT_EQ(image->GetBitmapInfo(&info), KEL_OK);
    ASSERT_EQ(image->GetBits(&bits), KEL_OK);
    HDC screen = GetDC(nullptr);
    // The image's own header, info and bits go to GDI unchanged, so a wrong row order or pixel
    // layout in them shows up in the bitmap.
    HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, bits, info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO back = {};
    back.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    back.bmiHeader.biWidth = 16;
    // A negative height asks GDI for rows from the top down, so pixel (x, y) is at y * 16 + x
    // below. A positive one would return the rows bottom up.
    back.bmiHeader.biHeight = -16;
    back.bmiHeader.biPlanes = 1;
    back.bmiHeader.biBitCount = 32;
    uint32_t pixels[256] = {};
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 16, pixels, &back, DIB_RGB_COLORS), 16);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    // The points lie in row or column 2 and 13, well away from the colour borders at 8 where JPEG
    // blurs. Index 2 * 16 + 13 = 45, for example, is row 2, column 13, which must be green.
    const std::pair<int, uint32_t> expected[] = {
        {2 * 16 + 2, Bgra(255, 0, 0)}, {2 * 16 + 13, Bgra(0, 255, 0)},
        {13 * 16 + 2, Bgra(0, 0, 255)}, {13 * 16 + 13, Bgra(255, 255, 255)}};
    // The fourth byte carries no dependable alpha after the trip through GDI, so it is set to
    // opaque to match what Bgra gives.
    for (const auto& [index, colour] : expected)
      EXPECT_LE(ChannelDistance(pixels[index] | 0xFF000000u, colour), 8) << name << " pixel " << index;
  }
}

TEST_F(ImageServiceTest, CreateImageMakesBlankThirtyTwoBitImages) {
  kelcore::InterfacePtr<IImage> image;
  ASSERT_EQ(m_service->CreateImage(640, 640, 32, 0, 0, 0, image.Receive()), KEL_OK);
  EXPECT_EQ(SizeOf(image.Get()), (ImageSize{640, 640}));
  EXPECT_EQ(PixelAt(image.Get(), 0, 0), 0u);
  // The last pixel as well as the first, so that a buffer cleared only in part is noticed.
  EXPECT_EQ(PixelAt(image.Get(), 639, 639), 0u);
  kelcore::InterfacePtr<IImage> filled;
  ASSERT_EQ(m_service->CreateImage(4, 4, 32, 0, Bgra(1, 2, 3), 0, filled.Receive()), KEL_OK);
  EXPECT_EQ(PixelAt(filled.Get(), 3, 3), Bgra(1, 2, 3));

  struct Refused {
    uint32_t width, height, bits;
    qvresult code;
  };
  // A depth other than 32 and a zero side are invalid arguments. Too large has two causes: 40000
  // exceeds the longest side allowed, while 20000x20000 has permitted sides but 400 million pixels
  // in total.
  const Refused refused[] = {
      {16, 16, 24, KEL_E_INVALIDARG}, {0, 16, 32, KEL_E_INVALIDARG},
      {40000, 1, 32, IMAGE_E_TOO_LARGE}, {20000, 20000, 32, IMAGE_E_TOO_LARGE}};
  for (const Refused& r : refused) {
    kelcore::InterfacePtr<IImage> none;
    EXPECT_EQ(m_service->CreateImage(r.width, r.height, r.bits, 0, 0, 0, none.Receive()), r.code) << r.width;
    EXPECT_FALSE(none);
  }
}

}  // namespace
