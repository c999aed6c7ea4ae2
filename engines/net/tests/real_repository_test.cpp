// The local connection over the repository module itself (repos.dll, with
// image.dll reading the pictures): what a page asks for of a picture that
// sits in an album made from a folder.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "node_fixture.h"
#include "repos/repository.h"
#include "repository_seed.h"
#include "running_service.h"

namespace {

class RealRepositoryTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    for (const char* module : {"kelaux.dll", "image.dll", "repos.dll"}) ASSERT_NO_FATAL_FAILURE(Register(module));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(m_pictures + L"\\garden.bmp", BmpBytes(240, 160, 0x30, 0x90, 0xE0)));
    m_repository = OpenRepository(m_profile);
    ASSERT_TRUE(m_repository);
    KEL::ComPtr<repos::IAlbum> album = CreateAlbum(m_repository.Get(), m_pictures);
    ASSERT_TRUE(album);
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
