// The local connection over the repository module itself (repos.dll, with
// image.dll reading the pictures): what a page asks for of a picture that
// sits in an album made from a folder.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "node_fixture.h"
#include "repos/repository.h"
#include "running_service.h"

namespace {

// A 24-bit bottom-up BMP of one colour.
std::vector<char> BmpBytes(LONG width, LONG height, BYTE blue, BYTE green, BYTE red) {
  const LONG stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = DWORD(stride * height);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::vector<char> bytes(file.bfSize, 0);
  memcpy(bytes.data(), &file, sizeof file);
  memcpy(bytes.data() + sizeof file, &info, sizeof info);
  for (LONG y = 0; y < height; ++y) {
    char* row = bytes.data() + file.bfOffBits + y * stride;
    for (LONG x = 0; x < width; ++x) {
      row[x * 3] = char(blue);
      row[x * 3 + 1] = char(green);
      row[x * 3 + 2] = char(red);
    }
  }
  return bytes;
}

std::wstring NewFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring path = std::wstring(base) + L"net-repos-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(path.c_str(), nullptr);
  return path;
}

void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

template <class I>
KEL::ComPtr<I> Create(const qvID& cid) {
  KEL::ComPtr<qvIComponentManager> components;
  KEL::ComPtr<I> object;
  EXPECT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
  if (components) {
    EXPECT_EQ(components->CreateInstance(cid, nullptr, I::kIID, object.ReceiveVoid()), KEL_OK);
  }
  return object;
}

class RealRepositoryTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    for (const char* module : {"kelaux.dll", "image.dll", "repos.dll"}) ASSERT_NO_FATAL_FAILURE(Register(module));
    const std::vector<char> bmp = BmpBytes(240, 160, 0x30, 0x90, 0xE0);
    HANDLE file = CreateFileW((m_pictures + L"\\garden.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bmp.data(), DWORD(bmp.size()), &written, nullptr));
    CloseHandle(file);

    m_repository = Create<repos::IRepository>(repos::kRepositoryCid);
    ASSERT_TRUE(m_repository);
    KEL::LocalWideString profilePath(m_profile.c_str());
    KEL::ComPtr<qvILocalFile> profile;
    ASSERT_EQ(KEL_NewFile(&profilePath.Get(), 0, profile.Receive()), KEL_OK);
    ASSERT_EQ(m_repository->Open(profile.Get(), 0, 0), KEL_OK);

    KEL::ComPtr<IPathService> paths;
    ASSERT_EQ(m_services->GetServiceByContractID(KEL_PATH_SERVICE_CONTRACTID, IPathService::kIID, paths.ReceiveVoid()),
              KEL_OK);
    KEL::LocalWideString wide(m_pictures.c_str());
    KEL::LocalString folder;
    ASSERT_EQ(KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, folder.Ptr()), KEL_OK);
    KEL::ComPtr<IPath> location;
    ASSERT_EQ(paths->CreateFromString(&folder.Get(), location.Receive()), KEL_OK);
    KEL::ComPtr<repos::IAlbumInfo> info = Create<repos::IAlbumInfo>(repos::kAlbumInfoCid);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->SetLocation(location.Get()), KEL_OK);
    KEL::ComPtr<repos::IAlbum> album;
    ASSERT_EQ(m_repository->CreateAlbum(info.Get(), nullptr, album.Receive()), KEL_OK);
    uint32 count = 0;
    repos::IPicture** pictures = nullptr;
    ASSERT_EQ(album->GetPictures(repos::kPicturesAll, &count, &pictures), KEL_OK);
    ASSERT_EQ(count, 1u);
    pictures[0]->GetId(&m_pictureId);
    pictures[0]->Release();
    KEL_Free(pictures);
  }

  void TearDown() override {
    // The node lets go of the repository before it closes.
    if (m_node) m_node->Shutdown();
    if (m_repository) {
      EXPECT_EQ(m_repository->Close(0), KEL_OK);
    }
    m_repository.Reset();
    NodeTest::TearDown();
    RemoveFolder(m_pictures);
    RemoveFolder(m_profile);
  }

  unsigned short Start() {
    EXPECT_EQ(m_node->Startup(m_repository.Get()), KEL_OK);
    uint32 cell = 0;
    EXPECT_EQ(m_node->GetLocalConnectionPort(reinterpret_cast<uint16*>(&cell)), KEL_OK);
    return static_cast<unsigned short>(cell);
  }

  std::wstring m_profile = NewFolder(L"profile");
  std::wstring m_pictures = NewFolder(L"pictures");
  KEL::ComPtr<repos::IRepository> m_repository;
  int64 m_pictureId = -1;
};

TEST_F(RealRepositoryTest, ServesThePicturesImagesInTheirSizesAndColour) {
  const unsigned short port = Start();
  ASSERT_NE(port, 0);
  const std::string picture = "/%24local/p/" + std::to_string(m_pictureId) + "/";
  struct Case {
    std::string suffix;
    LONG width, height;
  } cases[] = {
      {"b1", 120, 80},         // the thumbnail: made from the file, then cached
      {"b1", 120, 80},         // from the cache
      {"b2", 60, 40},          // the small thumbnail
      {"o", 240, 160},         // the original, never enlarged
      {"c1/100x80", 100, 67},  // a custom size fitted into the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    std::string body, type;
    ASSERT_EQ(HttpGet(port, picture + c.suffix, body, &type), 200);
    EXPECT_EQ(type, "image/bmp");
    ASSERT_GT(body.size(), 58u);
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(body.data() + sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(info->biWidth, c.width);
    EXPECT_EQ(std::abs(info->biHeight), c.height);
    const auto* pixel = reinterpret_cast<const BYTE*>(body.data() + 54);
    EXPECT_NEAR(pixel[0], 0x30, 6);
    EXPECT_NEAR(pixel[1], 0x90, 6);
    EXPECT_NEAR(pixel[2], 0xE0, 6);
  }
  // A picture id the repository does not hold.
  std::string body;
  EXPECT_EQ(HttpGet(port, "/%24local/p/" + std::to_string(m_pictureId + 1000) + "/b1", body), 404);
}

}  // namespace
