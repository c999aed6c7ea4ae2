// Images of pictures: every kind at its size, the cached kinds kept and
// checked against the file's size and time, many threads at once, and a
// damaged picture that fails cleanly.
#include <windows.h>
#include <wincodec.h>

#include <thread>

#include "engines/fit.h"
#include "image/image.h"
#include "images.h"
#include "repository_fixture.h"

namespace {

using namespace enginetest;
using namespace repos;

using ImageCacheTest = RepositoryTest;

// Exercises pictures as an album hands them out: files are written to the pictures folder,
// MakeAlbum builds an album over it, and Pictures lists its entries. Images are then requested by
// kind, often twice, because the first request makes the image and a later one may be answered
// from the cache. IsImageCached and the colours that come back show which of the two happened. A
// failed request is recorded here without ending the test, so the result may be null.
kelcore::InterfacePtr<image::IImage> ImageOf(repos::IPicture* picture, int32 kind) {
  kelcore::InterfacePtr<image::IImage> out;
  EXPECT_EQ(picture->GetImage(kind, out.Receive()), KEL_OK);
  return out;
}

TEST_F(ImageCacheTest, EveryKindHasItsSize) {
  WriteJpeg(L"wide.jpg", 2000, 1000, Bgra(90, 90, 90));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  kelcore::InterfacePtr<repos::IPicture> picture = Pictures(album.Get())[0];
  struct Case {
    int32 kind;
    ImageSize size;
    bool cached;
  };
  // The source is 2:1, so the width decides each fit: 2000 to 640 is a factor of 0.32 and gives
  // 320 rows. The full and original kinds are made on request and never kept.
  const Case cases[] = {
      {kImageNormal, {640, 320}, true},         {kImageSmallNormal, {320, 160}, true},
      {kImageThumbnail, {120, 60}, true},       {kImageSmallThumbnail, {60, 30}, true},
      {kImageFull, {1600, 800}, false},         {kImageOriginal, {2000, 1000}, false},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that the 0 expected next must come from the call. It is asked before each
    // image is made, so making one kind must not mark a later one as cached.
    int32 cached = 1;
    ASSERT_EQ(picture->IsImageCached(c.kind, &cached), KEL_OK);
    EXPECT_EQ(cached, 0) << c.kind;
    kelcore::InterfacePtr<image::IImage> image = ImageOf(picture.Get(), c.kind);
    ASSERT_TRUE(image);
    EXPECT_EQ(SizeOf(image.Get()), c.size) << c.kind;
    uint32 w = 0, h = 0;
    // The size reported without an image must agree with the image really delivered.
    EXPECT_EQ(picture->GetImageSize(c.kind, &w, &h), KEL_OK);
    EXPECT_EQ((ImageSize{w, h}), c.size) << c.kind;
    picture->IsImageCached(c.kind, &cached);
    EXPECT_EQ(cached != 0, c.cached) << c.kind;
  }
  kelcore::InterfacePtr<image::IImage> none;
  EXPECT_EQ(picture->GetImage(6, none.Receive()), KEL_E_INVALIDARG);
  struct Custom {
    uint32 width, height;
    int32 variant;
    ImageSize size;
  };
  // Fitting 2000x1000 into 100x80 takes the smaller factor, 0.05, giving 100x50. In a 4000x4000
  // box kCustomSizeFit stops at the picture's own size, while kCustomSizeFill enlarges by 2 until
  // the width touches the box. It still keeps the aspect ratio, so the height is only 2000.
  const Custom custom[] = {{100, 80, kCustomSizeFit, {100, 50}}, {4000, 4000, kCustomSizeFit, {2000, 1000}},
                           {4000, 4000, kCustomSizeFill, {4000, 2000}}};
  for (const Custom& c : custom) {
    uint32 w = 0, h = 0;
    EXPECT_EQ(picture->GetCustomImageSize(c.width, c.height, &w, &h, c.variant), KEL_OK);
    EXPECT_EQ((ImageSize{w, h}), c.size);
  }
}

TEST_F(ImageCacheTest, CachedThumbnailIsCheckedAgainstTheFilesSizeAndTime) {
  const std::wstring path = m_pictures / L"photo.jpg";
  WriteJpeg(L"photo.jpg", 400, 300, Bgra(250, 0, 0));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  kelcore::InterfacePtr<repos::IPicture> picture = Pictures(album.Get())[0];
  // This first request fills the cache with the red thumbnail the later steps depend on. The
  // thumbnail is 120x90, so 60, 45 is its centre.
  EXPECT_LE(ChannelDistance(PixelAt(ImageOf(picture.Get(), kImageThumbnail).Get(), 60, 45), Bgra(250, 0, 0)), 6);

  auto stampOf = [&](FILETIME* time) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(file, nullptr, nullptr, time);
    CloseHandle(file);
  };
  auto setTime = [&](const FILETIME& time) {
    // Opened for attributes only, so the contents stay as they are. The share mode of 0 makes the
    // open fail while another handle with read or write access is still held on the file.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
  };
  // Another picture of the same byte count under the same time: the cache
  // cannot tell, and the cached image comes back.
  FILETIME time;
  stampOf(&time);
  std::vector<uint8_t> red = ReadAll(path);
  std::vector<uint8_t> blue = JpegBytes(400, 300, [](uint32_t, uint32_t) { return Bgra(0, 0, 250); });
  blue.resize(red.size(), 0);  // the decoder ignores bytes after the end marker
  WriteBytes(path, blue);
  // Must follow the write, which gives the file a new time of its own. Otherwise the cache would
  // see a change and make the thumbnail again.
  setTime(time);
  EXPECT_LE(ChannelDistance(PixelAt(ImageOf(picture.Get(), kImageThumbnail).Get(), 60, 45), Bgra(250, 0, 0)), 6);
  // A new time: the thumbnail is made again from the file.
  time.dwLowDateTime += 20000000;
  // File times count in units of 100 nanoseconds, so the 20000000 added above is two seconds. The
  // byte count is unchanged, so the time alone has to make the cached image stale.
  setTime(time);
  EXPECT_LE(ChannelDistance(PixelAt(ImageOf(picture.Get(), kImageThumbnail).Get(), 60, 45), Bgra(0, 0, 250)), 6);
}

TEST_F(ImageCacheTest, ManyThreadsAtOnce) {
  const int kPictures = 24;
  for (int i = 0; i < kPictures; ++i)
    WriteJpeg(L"p" + std::to_wstring(100 + i) + L".jpg", 600 + i * 10, 400, Bgra(uint8_t(i * 10), 80, 160));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  auto pictures = Pictures(album.Get());
  ASSERT_EQ(pictures.size(), size_t(kPictures));
  // In the first round threads compete to make the same thumbnails; in the second the images can
  // come from the cache.
  for (int round = 0; round < 2; ++round) {  // first visits, then the cache
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // The thread number is captured by value because the loop changes it while the threads run.
      // The rest is shared by reference, which holds because all threads are joined before the
      // round ends.
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPictures; ++i) {
          // Each thread its own copy, as the loaders do, and a shared one.
          repos::IPicture* picture = pictures[(i + t * 3) % kPictures].Get();
          kelcore::InterfacePtr<repos::IResource> copy;
          picture->Duplicate(copy.Receive());
          kelcore::InterfacePtr<repos::IPicture> own;
          copy->QueryInterface(repos::IPicture::kIID, own.ReceiveVoid());
          // The private copy goes first, then the object other threads use at the same time, so
          // both the cache behind the copies and the state inside one picture are put under load.
          for (repos::IPicture* p : {own.Get(), picture}) {
            kelcore::InterfacePtr<image::IImage> image;
            uint32 w = 0, h = 0;
            // The order matters: the image's size is read only once both calls have succeeded.
            // Failures are counted atomically and judged after the threads have been joined.
            if (KEL_FAILED(p->GetImage(kImageThumbnail, image.Receive())) ||
                KEL_FAILED(p->GetImageSize(kImageThumbnail, &w, &h)) || !(SizeOf(image.Get()) == ImageSize{w, h}))
              ++failures;
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0) << round;
  }
}

TEST_F(ImageCacheTest, TransparentPartsAreWhiteInTheCachedKindsNotBlack) {
  // The left half transparent black, the right half opaque red.
  WriteBytes(m_pictures / L"logo.png", WicBytes(GUID_ContainerFormatPng, 200, 100, [](uint32_t x, uint32_t) {
               // The hidden colour is black, so merely dropping the alpha would show a black half.
               // Laying it over white is what makes it white.
               return x < 100 ? Bgra(0, 0, 0, 0) : Bgra(220, 20, 20);
             }));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  auto pictures = Pictures(album.Get());
  ASSERT_EQ(pictures.size(), 1u);
  for (int32 kind : {kImageThumbnail, kImageSmallThumbnail, kImageNormal}) {
    for (int visit = 0; visit < 2; ++visit) {  // made, then from the cache
      SCOPED_TRACE(testing::Message() << "kind " << kind << " visit " << visit);
      kelcore::InterfacePtr<image::IImage> image = ImageOf(pictures[0].Get(), kind);
      ASSERT_TRUE(image);
      const ImageSize size = SizeOf(image.Get());
      // An eighth and seven eighths of the width stay clear of the middle, where scaling mixes
      // white and red. In the 120x60 thumbnail these are columns 15 and 105, with the border at
      // 60.
      EXPECT_LE(ChannelDistance(PixelAt(image.Get(), size.m_width / 8, size.m_height / 2), Bgra(255, 255, 255)), 6);
      EXPECT_LE(ChannelDistance(PixelAt(image.Get(), size.m_width * 7 / 8, size.m_height / 2), Bgra(220, 20, 20)), 8);
    }
  }
}

TEST_F(ImageCacheTest, DamagedPictureFailsCleanly) {
  // A varied pattern spreads the compressed data over the picture, so cutting the file in half
  // loses real picture data and not just the end.
  std::vector<uint8_t> bytes = JpegBytes(300, 200, [](uint32_t x, uint32_t y) { return x * 7 + y * 13; });
  bytes.resize(bytes.size() / 2);
  WriteBytes(m_pictures / L"cut.jpg", bytes);
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  auto pictures = Pictures(album.Get());
  // Listing a picture does not depend on decoding it whole, so the damage only appears when an
  // image is requested.
  ASSERT_EQ(pictures.size(), 1u);  // its header is sound
  kelcore::InterfacePtr<image::IImage> image;
  EXPECT_EQ(pictures[0]->GetImage(kImageThumbnail, image.Receive()), IMAGE_E_CORRUPT);
  EXPECT_FALSE(image);
  int32 cached = 1;
  pictures[0]->IsImageCached(kImageThumbnail, &cached);
  // A failed decode must leave no cache entry, or later visits would take the picture for one
  // already made.
  EXPECT_EQ(cached, 0);
}

}  // namespace
