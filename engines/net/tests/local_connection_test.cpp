// The local connection: bound by Startup, serving the repository's images
// to image URLs and nothing else.
#include "bitmap_file.h"
#include "fake_repository.h"
#include "kel/interface_ptr.h"
#include "node_fixture.h"
#include "running_service.h"

namespace {

class LocalConnectionTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    m_repository = kel::InterfacePtr<repos::IRepository>::Adopt(NewFakeRepository());
  }
  unsigned short Start() {
    EXPECT_EQ(m_node->Startup(m_repository.Get()), KEL_OK);
    uint32 cell = 0;
    EXPECT_EQ(m_node->GetLocalConnectionPort(reinterpret_cast<uint16*>(&cell)), KEL_OK);
    return static_cast<unsigned short>(cell);
  }
  static std::string Expected(uint32 pixel) {
    kel::InterfacePtr<image::IImage> image = kel::InterfacePtr<image::IImage>::Adopt(NewFakeImage(pixel));
    std::string file;
    net::BitmapFile(image.Get(), file);
    return file;
  }

  kel::InterfacePtr<repos::IRepository> m_repository;
};

TEST_F(LocalConnectionTest, StartupBindsAtOnceAndServesThePictureImages) {
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetLocalConnectionHost), "");
  unsigned short port = Start();
  ASSERT_NE(port, 0);
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetLocalConnectionHost), "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetLocalConnectionAddress), "127.0.0.1");
  const char* suffixes[] = {"n1", "n2", "b1", "b2", "f", "o"};
  for (uint32 kind = 0; kind < 6; ++kind) {
    SCOPED_TRACE(suffixes[kind]);
    std::string body, type;
    ASSERT_EQ(HttpGet(port, std::string("/%24local/p/7/") + suffixes[kind], body, &type), 200);
    EXPECT_EQ(type, "image/bmp");
    EXPECT_EQ(body, Expected(0xFF100000u + kind));
  }
  EXPECT_EQ(m_node->Startup(m_repository.Get()), KEL_E_UNEXPECTED);
}

TEST_F(LocalConnectionTest, MalformedUrlsGet400AndNothingElse) {
  unsigned short port = Start();
  const char* targets[] = {
      "/%24local/p/7/../../../windows/win.ini", "/%24local/p/..%2f..%2fwin.ini", "/../%24local/p/7/b1",
      "/%24local/p/7%0D%0ASet-Cookie:%20x=1/b1", "/%24local/p/7/c1/4097x80", "/%24local/p/7/c1/100x100000000",
      "/%24local/a/42/cc/99999x1", "/%24local/p/7/-1", "/%24local/p/-7/b1", "/%24local/a/42/c-1",
      "/%24local/p/7/b1?file=c:/windows", "/C:/windows/win.ini", "/",
  };
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    std::string body = "untouched";
    EXPECT_EQ(HttpGet(port, target, body), 400);
    EXPECT_EQ(body, "");
  }
  // A raw line break inside the request line breaks the request itself.
  std::string body;
  EXPECT_EQ(HttpGet(port, "/%24local/p/7\r\n/b1", body), 400);
  EXPECT_EQ(body, "");
}

TEST_F(LocalConnectionTest, MissingObjectsAndScaledImages) {
  unsigned short port = Start();
  struct Case {
    const char* target;
    int status;
  } cases[] = {
      {"/%24local/p/8/b1", 404},
      {"/%24local/a/43/c1", 404},
      // Without the image module nothing can be scaled.
      {"/%24local/a/42/c1", 503},
      {"/%24local/a/42/cc/50x50", 503},
      {"/%24local/p/7/c2/100x80", 503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string body;
    EXPECT_EQ(HttpGet(port, c.target, body), c.status);
    EXPECT_EQ(body, "");
  }
}

TEST_F(LocalConnectionTest, CoversAndCustomSizesThroughTheImageModule) {
  ASSERT_NO_FATAL_FAILURE(Register("image.dll"));
  unsigned short port = Start();
  const char* targets[] = {"/%24local/a/42/c1", "/%24local/a/42/c4", "/%24local/a/42/cc/50x50",
                           "/%24local/p/7/c1/100x80", "/%24local/p/7/c2/1x1"};
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    std::string body, type;
    ASSERT_EQ(HttpGet(port, target, body, &type), 200);
    EXPECT_EQ(type, "image/bmp");
    ASSERT_GT(body.size(), 54u);
    EXPECT_EQ(body.substr(0, 2), "BM");
  }
  // The cover's own pixels, never enlarged.
  std::string cover;
  ASSERT_EQ(HttpGet(port, "/%24local/a/42/c1", cover), 200);
  EXPECT_EQ(cover.size(), Expected(0xFFC0FFEE).size());
  EXPECT_EQ(*reinterpret_cast<const uint32*>(cover.data() + 54), 0xFFC0FFEEu);
  // Shrunk into one pixel.
  std::string tiny;
  ASSERT_EQ(HttpGet(port, "/%24local/p/7/c2/1x1", tiny), 200);
  EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(tiny.data() + 14)->biWidth, 1);
}

TEST_F(LocalConnectionTest, ChosenAddressAndPort) {
  // A free port: one that was just bound and let go.
  net::INode* other = nullptr;
  {
    KEL::ComPtr<qvIBase> object = CreateByContract(net::kNodeContractId);
    ASSERT_EQ(object->QueryInterface(net::INode::kIID, reinterpret_cast<void**>(&other)),
              KEL_OK);
  }
  ASSERT_EQ(other->Startup(m_repository.Get()), KEL_OK);
  uint32 free = 0;
  ASSERT_EQ(other->GetLocalConnectionPort(reinterpret_cast<uint16*>(&free)), KEL_OK);
  ASSERT_EQ(other->Shutdown(), KEL_OK);
  other->Release();
  ASSERT_EQ(m_node->SetLocalConnectionAddress(Text("127.0.0.1").Get()), KEL_OK);
  ASSERT_EQ(m_node->SetLocalConnectionPort(static_cast<uint16>(free)), KEL_OK);
  EXPECT_EQ(Start(), free);
  std::string body;
  EXPECT_EQ(HttpGet(static_cast<unsigned short>(free), "/%24local/p/7/b1", body), 200);
  EXPECT_EQ(m_node->Startup(nullptr), KEL_E_POINTER);
}

}  // namespace
