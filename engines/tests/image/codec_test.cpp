// The codec view of the image service: headers read without decoding,
// compact JPEGs made and read back, CMYK JPEGs, and WIC decoding on threads
// that never initialised COM or live in an apartment of their own.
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

// Runs the codec on pictures generated by the tests themselves, so the expected size and colour
// are known exactly. Files go through the temporary folder for header reading, while decoding and
// encoding work on memory buffers. GoogleTest builds a new fixture for each test, so no test sees
// another's files. The thread test shares the fixture's codec with a second thread and collects
// its answer through a ThreadDecode record.
class CodecTest : public ::testing::Test {
 protected:
  kelcore::InterfacePtr<IImageCodec> m_codec = Service<IImageCodec>(kImageServiceCid);
  TempFolder m_folder;
};

TEST_F(CodecTest, ReadImageInfoTakesTheSizeFromTheHeader) {
  const PixelFn blue = [](uint32_t, uint32_t) { return Bgra(0, 0, 255); };
  JpegOptions bigMetadata;
  bigMetadata.m_appSegmentBytes = 200000;  // the frame header lies far beyond the first bytes
  struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    int32 format;
    uint32_t width, height;
  };
  // Width and height differ in every case, so a reader that swaps them fails.
  const Case cases[] = {
      {L"a.jpg", JpegBytes(333, 222, blue), kFormatJpeg, 333, 222},
      {L"b.jpg", JpegBytes(64, 48, blue, bigMetadata), kFormatJpeg, 64, 48},
      {L"c.png", WicBytes(GUID_ContainerFormatPng, 70, 30, blue), kFormatPng, 70, 30},
      {L"d.gif", WicBytes(GUID_ContainerFormatGif, 17, 19, blue), kFormatGif, 17, 19},
      {L"e.bmp", WicBytes(GUID_ContainerFormatBmp, 21, 23, blue), kFormatBmp, 21, 23},
      {L"f.tif", WicBytes(GUID_ContainerFormatTiff, 31, 37, blue), kFormatTiff, 31, 37},
  };
  for (const Case& c : cases) {
    std::wstring path = m_folder / c.name;
    WriteBytes(path, c.bytes);
    // Reset for each case, so a value left by the previous file can't pass for a result.
    int32 format = 0;
    uint32 width = 0, height = 0;
    ASSERT_EQ(m_codec->ReadImageInfo(FileAt(path).Get(), &format, &width, &height), KEL_OK) << c.name;
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
}

TEST_F(CodecTest, EncodedJpegReadsBackWithItsColours) {
  // The same class ID serves both interfaces: this one creates the image, m_codec encodes it.
  kelcore::InterfacePtr<IImageService> service = Service<IImageService>(kImageServiceCid);
  kelcore::InterfacePtr<IImage> image;
  ASSERT_EQ(service->CreateImage(120, 90, 32, 0, Bgra(30, 140, 220), 0, image.Receive()), KEL_OK);
  void* data = nullptr;
  uint32 size = 0;
  ASSERT_EQ(m_codec->EncodeJpeg(image.Get(), 85, &data, &size), KEL_OK);
  ASSERT_NE(data, nullptr);
  // 120 x 90 is 10800 pixels, so 4000 bytes allows just under 3 bits per pixel.
  EXPECT_LT(size, 4000u);  // compact
  kelcore::InterfacePtr<IImage> back;
  ASSERT_EQ(m_codec->DecodeImage(data, size, 0, 0, back.Receive()), KEL_OK);
  // The encoder's buffer belongs to the caller and is released with KEL_Free. The decoded image is
  // still read afterwards, so it must not point into that buffer.
  KEL_Free(data);
  // Passing 0, 0 as the box sets no limit: the full size comes back.
  EXPECT_EQ(SizeOf(back.Get()), (ImageSize{120, 90}));
  // JPEG is lossy, so the centre pixel may be off by up to 4.
  EXPECT_LE(ChannelDistance(PixelAt(back.Get(), 60, 45), Bgra(30, 140, 220)), 4);
  EXPECT_EQ(m_codec->EncodeJpeg(image.Get(), 0, &data, &size), KEL_E_INVALIDARG);
}

TEST_F(CodecTest, CmykJpegDecodesToItsColours) {
  JpegOptions cmyk;
  cmyk.m_cmyk = true;
  // The highest quality keeps compression loss small, so a distance above 4 points to the ink
  // conversion.
  cmyk.m_quality = 100;
  std::vector<uint8_t> bytes = JpegBytes(32, 32, [](uint32_t, uint32_t) { return Bgra(200, 40, 90); }, cmyk);
  kelcore::InterfacePtr<IImage> image;
  ASSERT_EQ(m_codec->DecodeImage(bytes.data(), uint32(bytes.size()), 0, 0, image.Receive()), KEL_OK);
  EXPECT_LE(ChannelDistance(PixelAt(image.Get(), 16, 16), Bgra(200, 40, 90)), 4);
}

// Carries a decode to another thread and its outcome back. The codec and the bytes are borrowed
// and must outlive the thread. The result starts as a failure, so a decode that never ran can't
// look successful.
struct ThreadDecode {
  IImageCodec* m_codec;
  const std::vector<uint8_t>* m_bytes;
  bool m_apartment;
  qvresult m_result = KEL_E_FAIL;
  uint32_t m_pixel = 0;
};

DWORD WINAPI DecodeOnThread(void* argument) {
  auto* job = static_cast<ThreadDecode*>(argument);
  if (job->m_apartment) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  kelcore::InterfacePtr<IImage> image;
  job->m_result = job->m_codec->DecodeImage(job->m_bytes->data(), uint32(job->m_bytes->size()), 0, 0, image.Receive());
  if (image) job->m_pixel = PixelAt(image.Get(), 1, 1);
  // Released before CoUninitialize, so that the image doesn't outlive the thread's apartment.
  image.Reset();
  if (job->m_apartment) CoUninitialize();
  return 0;
}

TEST_F(CodecTest, WicDecodesOnBareAndApartmentThreads) {
  const std::vector<uint8_t> png =
      WicBytes(GUID_ContainerFormatPng, 8, 8, [](uint32_t, uint32_t) { return Bgra(1, 200, 3, 255); });
  for (bool apartment : {false, true}) {
    ThreadDecode job{m_codec.Get(), &png, apartment};
    HANDLE thread = CreateThread(nullptr, 0, DecodeOnThread, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The job lives on this stack; its results are read only once the thread has ended.
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(job.m_result, KEL_OK) << apartment;
    // PNG is lossless, so the pixel must match exactly.
    EXPECT_EQ(job.m_pixel, Bgra(1, 200, 3)) << apartment;
  }
}

}  // namespace
