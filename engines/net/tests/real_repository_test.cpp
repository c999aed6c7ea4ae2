// The local connection over the repository module itself (repos.dll, with
// image.dll reading the pictures): what a page asks for of a picture that
// sits in an album made from a folder.
#include <windows.h>
#include <wincodec.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "node_fixture.h"
#include "image/image.h"
#include "pictures.h"
#include "repos/repository.h"
#include "repository_seed.h"
#include "running_service.h"

namespace {

// Succeeds only if every byte was written, so a short write counts as a failure. An existing file
// is replaced, and the write moves its modification time; a test that wants the old time back has
// to set it afterwards.
bool WriteWholeFile(const std::wstring& path, const std::vector<char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

// A file that cannot be opened and one that is read short both give an empty vector, never a
// partial one.
std::vector<char> ReadWholeFile(const std::wstring& path) {
  std::vector<char> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size()) bytes.clear();
  CloseHandle(file);
  return bytes;
}

// Reads the modification time into `get`, or sets it from `set`.
bool FileTime(const std::wstring& path, FILETIME* get, const FILETIME* set) {
  // Access to the attributes is enough for both GetFileTime and SetFileTime, so one handle serves
  // either direction. When `get` is given, `set` is not looked at.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = get ? GetFileTime(file, nullptr, nullptr, get) : SetFileTime(file, nullptr, nullptr, set);
  CloseHandle(file);
  return ok;
}

// A JPEG of one colour made by the image module.
std::vector<char> JpegBytes(uint32 width, uint32 height) {
  std::vector<char> bytes;
  qvIServiceManager* services = nullptr;
  // Each failing step leads to an empty vector, so callers see no difference between a missing
  // service and a failed encoding.
  if (KEL_FAILED(KEL_GetServices(&services)) || !services) return bytes;
  kelcore::InterfacePtr<image::IImageService> images;
  services->GetService(image::kImageServiceCid, image::IImageService::kIID, images.ReceiveVoid());
  services->Release();
  kelcore::InterfacePtr<image::IImageCodec> codec;
  kelcore::InterfacePtr<image::IImage> picture;
  void* data = nullptr;
  uint32 size = 0;
  // The order matters: the codec is a second interface of the image service, and both it and the
  // picture must be filled before EncodeJpeg uses them. The && chain stops at the first failure.
  if (images && KEL_SUCCEEDED(images->QueryInterface(image::IImageCodec::kIID, codec.ReceiveVoid())) &&
      KEL_SUCCEEDED(images->CreateImage(width, height, 32, 0, 0xFF3060C0u, 0, picture.Receive())) &&
      KEL_SUCCEEDED(codec->EncodeJpeg(picture.Get(), 90, &data, &size))) {
    // The encoder's buffer has to be given back with KEL_Free, so the bytes are copied out first.
    bytes.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    KEL_Free(data);
  }
  return bytes;
}

// Gives each test an open repository in its own profile folder, with one album over a folder of
// two pictures. The files are written before the album is made, since the pictures are expected in
// it right after CreateAlbum. The node is not started here; a test calls Start() once its seeding
// is done.
class RealRepositoryTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    // The modules must be registered before OpenRepository, which creates the repository by its
    // class ID.
    for (const char* module : {"kelaux.dll", "image.dll", "repos.dll"}) ASSERT_NO_FATAL_FAILURE(Register(module));
    ASSERT_TRUE(WriteWholeFile(m_pictures + L"\\garden.bmp", testsupport::BmpBytes(240, 160, RGB(0xE0, 0x90, 0x30))));
    ASSERT_TRUE(WriteWholeFile(m_pictures + L"\\harbour.jpg", JpegBytes(2400, 1600)));
    m_repository = OpenRepository(m_profile);
    ASSERT_TRUE(m_repository);
    kelcore::InterfacePtr<repos::IAlbum> album = CreateAlbum(m_repository.Get(), m_pictures);
    ASSERT_TRUE(album);
    uint32 count = 0;
    repos::IPicture** pictures = nullptr;
    ASSERT_EQ(album->GetPictures(repos::kPicturesAll, &count, &pictures), KEL_OK);
    ASSERT_EQ(count, 2u);
    // GetPictures hands over a reference to each picture and the array itself, so each one is
    // released here and the array freed after the loop.
    for (uint32 i = 0; i < count; ++i) {
      KEL::LocalString name;
      pictures[i]->GetFileName(name.Ptr());
      // The order of the list is not relied on: the file name decides which field gets the ID, and
      // a name other than garden.bmp counts as the JPEG.
      pictures[i]->GetId(std::string(name.Data(), name.Length()) == "garden.bmp" ? &m_pictureId : &m_jpegId);
      pictures[i]->Release();
    }
    KEL_Free(pictures);
  }

  void TearDown() override {
    // The node lets go of the repository before it closes.
    if (m_node) m_node->Shutdown();
    if (m_repository) {
      EXPECT_EQ(m_repository->Close(0), KEL_OK);
    }
    // The last reference held here goes before the folders are removed, as files still open can
    // keep Windows from deleting them.
    m_repository.Reset();
    NodeTest::TearDown();
    testsupport::RemoveTree(m_pictures);
    testsupport::RemoveTree(m_profile);
  }

  LocalHost Start() {
    EXPECT_EQ(m_node->Startup(m_repository.Get()), KEL_OK);
    return LocalHostOf(m_node);
  }

  // Both paths depend only on the name and the process, so tests run in one process reuse them.
  // That is why TearDown has to remove the trees.
  std::wstring m_profile = NewFolder(L"profile");
  std::wstring m_pictures = NewFolder(L"pictures");
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  int64 m_pictureId = -1;  // garden.bmp, 240 x 160
  int64 m_jpegId = -1;     // harbour.jpg, 2400 x 1600
};

TEST_F(RealRepositoryTest, ServesThePicturesImagesInTheirSizesAndColour) {
  const LocalHost local = Start();
  ASSERT_NE(local.port, 0);
  // %24 is the percent-encoded "$", so the path asked for begins with "$local".
  const std::string picture = local.prefix + "/%24local/p/" + std::to_string(m_pictureId) + "/";
  struct Case {
    std::string suffix;
    LONG width, height;
  } cases[] = {
      {"b1", 120, 80},         // the thumbnail: made from the file, then cached
      {"b1", 120, 80},         // from the cache
      {"b2", 60, 40},          // the small thumbnail
      {"c1/100x80", 100, 67},  // a custom size fitted into the box
      {"c1/1000x1000", 240, 160},  // never enlarged
  };
  // The order of the cases counts, as the second b1 request must find what the first one left. For
  // 100x80 the smaller of 100/240 and 80/160 is 0.4167, which gives 100 x 66.7, rounded to 67.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    std::string body, type;
    ASSERT_EQ(HttpGet(local.port, picture + c.suffix, body, &type), 200);
    EXPECT_EQ(type, "image/bmp");
    // The headers take 54 bytes and a pixel at most 4, so more than 58 bytes makes the pixel read
    // below stay inside the body.
    ASSERT_GT(body.size(), 58u);
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(body.data() + sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(info->biWidth, c.width);
    // A BMP stored from the top row down has a negative height, hence the absolute value.
    EXPECT_EQ(std::abs(info->biHeight), c.height);
    // The first pixel follows the 14-byte file header and the 40-byte info header. Its bytes run
    // blue, green, red, the reverse of RGB(0xE0, 0x90, 0x30). With one colour throughout, it does
    // not matter which row is stored first.
    const auto* pixel = reinterpret_cast<const BYTE*>(body.data() + 54);
    EXPECT_NEAR(pixel[0], 0x30, 6);
    EXPECT_NEAR(pixel[1], 0x90, 6);
    EXPECT_NEAR(pixel[2], 0xE0, 6);
  }
  // A picture id the repository does not hold.
  std::string body;
  EXPECT_EQ(HttpGet(local.port, local.prefix + "/%24local/p/" + std::to_string(m_pictureId + 1000) + "/b1", body),
            404);
}

TEST_F(RealRepositoryTest, CustomSizesAreReadFromTheFileAtTheirOwnSize) {
  const LocalHost local = Start();
  const std::string picture = local.prefix + "/%24local/p/" + std::to_string(m_jpegId) + "/";
  // The width limits each of these: 2000/2400 of 1600 is 1333.3, so 1333 rows, while 300/2400
  // gives 200 and 150/2400 gives 100.
  struct Case {
    std::string suffix;
    LONG width, height;
  } cases[] = {
      {"c1/2000x2000", 2000, 1333},  // larger than the full image (1600 x 1067)
      {"c1/300x300", 300, 200},
      {"c2/150x150", 150, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    std::string body;
    ASSERT_EQ(HttpGet(local.port, picture + c.suffix, body), 200);
    ASSERT_GT(body.size(), 58u);
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(body.data() + sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(info->biWidth, c.width);
    EXPECT_EQ(std::abs(info->biHeight), c.height);
  }
}

TEST_F(RealRepositoryTest, TheOriginalIsTheFilesOwnBytesWhileItIsUnchanged) {
  const LocalHost local = Start();
  struct Case {
    int64 id;
    const wchar_t* file;
    const char* type;
  } cases[] = {
      {m_pictureId, L"garden.bmp", "image/bmp"},
      {m_jpegId, L"harbour.jpg", "image/jpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::wstring path = m_pictures + L"\\" + c.file;
    const std::string original = local.prefix + "/%24local/p/" + std::to_string(c.id) + "/o";
    std::string body, type;
    ASSERT_EQ(HttpGet(local.port, original, body, &type), 200);
    EXPECT_EQ(type, c.type);
    const std::vector<char> bytes = ReadWholeFile(path);
    EXPECT_EQ(body.size(), bytes.size());
    // Equal bytes, not just equal sizes, show that the picture was not encoded again on the way.
    EXPECT_TRUE(body == std::string(bytes.begin(), bytes.end()));

    // Once the file is not what the repository scanned, it is not sent.
    FILETIME scanned;
    ASSERT_TRUE(FileTime(path, &scanned, nullptr));
    FILETIME later = scanned;
    // One step of the high half is 2^32 units of 100 ns, about seven minutes. The size stays the
    // same, so the time alone must cause the 404.
    later.dwHighDateTime += 1;
    ASSERT_TRUE(FileTime(path, nullptr, &later));
    EXPECT_EQ(HttpGet(local.port, original, body), 404);
    EXPECT_EQ(body, "");
    ASSERT_TRUE(FileTime(path, nullptr, &scanned));
    // With the old time back the file is served again, so a refusal is not remembered.
    EXPECT_EQ(HttpGet(local.port, original, body), 200);
    std::vector<char> longer = bytes;
    // Now the time is put back and only the size differs, by one byte, which must be enough for a
    // 404 too.
    longer.push_back(0);
    ASSERT_TRUE(WriteWholeFile(path, longer));
    ASSERT_TRUE(FileTime(path, nullptr, &scanned));
    EXPECT_EQ(HttpGet(local.port, original, body), 404);
    EXPECT_EQ(body, "");
  }
}

// The pixel at (x, y) of a 24- or 32-bit BMP answer as B | G << 8 | R << 16.
uint32 BmpPixel(const std::string& body, LONG x, LONG y) {
  const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(body.data());
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(body.data() + sizeof(BITMAPFILEHEADER));
  const size_t bytes = info->biBitCount / 8;
  // BMP rows are padded to four bytes. At 50 pixels of 24 bits, 1200 + 31 over 32 is 38, times 4
  // gives 152 bytes for 150 bytes of pixels.
  const size_t stride = ((size_t(info->biWidth) * info->biBitCount + 31) / 32) * 4;
  const LONG height = std::abs(info->biHeight);
  // With a positive height the bottom row is stored first, so y = 0 is the last row in the body.
  const LONG row = info->biHeight > 0 ? height - 1 - y : y;
  const size_t at = file->bfOffBits + size_t(row) * stride + size_t(x) * bytes;
  // The bounds are checked before the pixel is read. 0xDEAD has no red, so it is near neither
  // colour the test expects.
  if ((bytes != 3 && bytes != 4) || at + bytes > body.size()) return 0xDEADu;
  const auto* pixel = reinterpret_cast<const BYTE*>(body.data() + at);
  return pixel[0] | (pixel[1] << 8) | (pixel[2] << 16);
}

bool Near(uint32 pixel, uint32 colour) {
  // Each channel is compared on its own and may be off by 8: 0xF7 passes for 0xFF, 0xF6 does not.
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > 8) return false;
  }
  return true;
}

TEST_F(RealRepositoryTest, TransparentPartsOfAPictureAreWhiteInEveryImageNotBlack) {
  // The left half transparent black, the right half opaque red.
  const std::wstring folder = NewFolder(L"transparent");
  // The clear pixels carry black as their colour, so an image that merely dropped the alpha would
  // show black on the left instead of white.
  std::vector<uint8_t> png = enginetest::WicBytes(GUID_ContainerFormatPng, 200, 100, [](uint32_t x, uint32_t) {
    return x < 100 ? enginetest::Bgra(0, 0, 0, 0) : enginetest::Bgra(220, 20, 20);
  });
  ASSERT_TRUE(WriteWholeFile(folder + L"\\logo.png", std::vector<char>(png.begin(), png.end())));
  kelcore::InterfacePtr<repos::IAlbum> album = CreateAlbum(m_repository.Get(), folder);
  ASSERT_TRUE(album);
  uint32 count = 0;
  repos::IPicture** pictures = nullptr;
  ASSERT_EQ(album->GetPictures(repos::kPicturesAll, &count, &pictures), KEL_OK);
  ASSERT_EQ(count, 1u);
  int64 id = -1;
  pictures[0]->GetId(&id);
  pictures[0]->Release();
  KEL_Free(pictures);

  const LocalHost local = Start();
  // The cached kinds, the full size and both custom sizes (the picture pages').
  for (const char* suffix : {"b1", "n1", "f", "c1/100x50", "c2/160x160"}) {
    SCOPED_TRACE(suffix);
    std::string body;
    ASSERT_EQ(HttpGet(local.port, local.prefix + "/%24local/p/" + std::to_string(id) + "/" + suffix, body), 200);
    ASSERT_GT(body.size(), 54u);
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(body.data() + sizeof(BITMAPFILEHEADER));
    const LONG width = info->biWidth, height = std::abs(info->biHeight);
    ASSERT_GE(width, 8);
    // The samples lie an eighth of the width in from each side, away from the middle where scaling
    // can blend the halves. At a width of 100 they are at x = 12 and x = 87.
    const uint32 left = BmpPixel(body, width / 8, height / 2), right = BmpPixel(body, width * 7 / 8, height / 2);
    EXPECT_TRUE(Near(left, 0xFFFFFF)) << std::hex << left;
    EXPECT_TRUE(Near(right, 0xDC1414)) << std::hex << right;
  }
  album.Reset();
  // TearDown knows nothing of this folder, so the test removes it itself.
  testsupport::RemoveTree(folder);
}

}  // namespace
