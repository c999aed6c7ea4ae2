// The local connection: bound by Startup, serving the repository's images
// to the program's own image URLs and nothing else, with every request
// bounded.
#include <winsock2.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bitmap_file.h"
#include "connection_queue.h"
#include "fake_repository.h"
#include "kel/interface_ptr.h"
#include "node_fixture.h"
#include "running_service.h"

namespace {

// Adds a started local connection to the node fixture. Tests call Start themselves, so that they
// can first set an address, register a module or check the state before Startup.
class LocalConnectionTest : public NodeTest {
 protected:
  // The base creates m_node and has to run first. The fake's counts are reached through free
  // functions and outlive a test, so they are reset here.
  void SetUp() override {
    NodeTest::SetUp();
    m_repository = kelcore::InterfacePtr<repos::IRepository>::Adopt(NewFakeRepository());
    ResetFakeRepositoryCounts();
  }
  LocalHost Start() {
    EXPECT_EQ(m_node->Startup(m_repository.Get()), KEL_OK);
    LocalHost local = LocalHostOf(m_node);
    // The getter is handed a zeroed 32-bit cell through a 16-bit pointer. Comparing the whole cell
    // with the port taken from the host text also shows that its upper half is zero.
    uint32 cell = 0;
    EXPECT_EQ(m_node->GetLocalConnectionPort(reinterpret_cast<uint16*>(&cell)), KEL_OK);
    EXPECT_EQ(local.port, cell);
    return local;
  }
  // Puts the node's secret prefix before the target, so a test using this gets past the secret
  // check and sees how the rest of the URL is judged.
  static int Get(const LocalHost& local, const std::string& target, std::string& body,
                 std::string* type = nullptr) {
    return HttpGet(local.port, local.prefix + target, body, type);
  }
  // The expected body comes from the same BitmapFile function that the tests link, so comparing
  // with it checks which image was served and that its bytes arrived whole, not the bitmap format
  // itself.
  static std::string Expected(uint32 pixel) {
    kelcore::InterfacePtr<image::IImage> image = kelcore::InterfacePtr<image::IImage>::Adopt(NewFakeImage(pixel));
    std::string file;
    net::BitmapFile(image.Get(), file);
    return file;
  }

  kelcore::InterfacePtr<repos::IRepository> m_repository;
};

// Exactly 32 lower-case hexadecimal digits, which is 128 bits. Capitals fail here, in line with
// the server's 404 for the secret in capitals.
bool IsSecret(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

TEST_F(LocalConnectionTest, StartupBindsAtOnceAndServesThePictureImages) {
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetLocalConnectionHost), "");
  LocalHost local = Start();
  ASSERT_NE(local.port, 0);
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetLocalConnectionHost),
            "127.0.0.1:" + std::to_string(local.port) + local.prefix);
  // substr(1) drops the slash and would throw on an empty prefix. LocalHostOf sets a port only
  // together with a prefix, so the check of the port above has to stay an ASSERT.
  EXPECT_TRUE(IsSecret(local.prefix.substr(1))) << local.prefix;
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetLocalConnectionAddress), "127.0.0.1");
  const char* suffixes[] = {"n1", "n2", "b1", "b2", "f"};
  // The index is the image kind the repository is asked for: "n1" is 0 and gives pixels
  // 0xFF100000, "b1" is 2 and gives 0xFF100002. The order of the suffixes therefore matters.
  for (uint32 kind = 0; kind < 5; ++kind) {
    SCOPED_TRACE(suffixes[kind]);
    std::string body, type;
    ASSERT_EQ(Get(local, std::string("/%24local/p/7/") + suffixes[kind], body, &type), 200);
    EXPECT_EQ(type, "image/bmp");
    EXPECT_EQ(body, Expected(0xFF100000u + kind));
  }
  // A node that is already started refuses a second Startup, even with the same repository.
  EXPECT_EQ(m_node->Startup(m_repository.Get()), KEL_E_UNEXPECTED);

  // Every node has a secret of its own.
  kelcore::InterfacePtr<qvIBase> object = CreateByContract(net::kNodeContractId);
  kelcore::InterfacePtr<net::INode> other;
  ASSERT_EQ(object->QueryInterface(net::INode::kIID, other.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(other->Startup(m_repository.Get()), KEL_OK);
  LocalHost second = LocalHostOf(other.Get());
  EXPECT_TRUE(IsSecret(second.prefix.substr(1))) << second.prefix;
  EXPECT_NE(second.prefix, local.prefix);
  ASSERT_EQ(other->Shutdown(), KEL_OK);
}

TEST_F(LocalConnectionTest, OnlyTheProgramsOwnRequestsAreAnswered) {
  LocalHost local = Start();
  const std::string port = std::to_string(local.port);
  const std::string secret = local.prefix.substr(1);
  std::string wrong = secret;
  // Swaps one digit for another valid one, so length and alphabet stay right and only the value
  // differs.
  wrong[7] = wrong[7] == 'a' ? 'b' : 'a';
  std::string upper = secret;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  const std::string ownHost = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string image = "/%24local/p/7/b1";
  // The expected statuses fix the order of the checks. A missing or wrong secret gives 404
  // whatever the method, so a POST without it does not get 405. With the right secret a bad Host
  // gives 400, and only a request with both right learns by 405 that its method is not allowed.
  struct Case {
    const char* what;
    std::string method, target, headers;
    int status;
  } cases[] = {
      {"no secret", "GET", image, ownHost, 404},
      {"a wrong secret", "GET", "/" + wrong + image, ownHost, 404},
      {"the secret cut short", "GET", "/" + secret.substr(0, 31) + image, ownHost, 404},
      {"the secret and one digit more", "GET", "/" + secret + "0" + image, ownHost, 404},
      {"the secret in capitals", "GET", "/" + upper + image, ownHost, 404},
      {"the secret alone", "GET", "/" + secret, ownHost, 404},
      {"the secret further on", "GET", "/%24local/" + secret + "/p/7/b1", ownHost, 404},
      {"the secret in the query", "GET", image + "?" + secret, ownHost, 404},
      {"the secret in an absolute target", "GET", "http://127.0.0.1:" + port + "/" + secret + image, ownHost, 404},
      {"another method without the secret", "POST", image, ownHost, 404},
      {"a foreign host", "GET", local.prefix + image, "Host: evil.example\r\n", 400},
      {"a foreign name with the port", "GET", local.prefix + image, "Host: evil.example:" + port + "\r\n", 400},
      {"the address without the port", "GET", local.prefix + image, "Host: 127.0.0.1\r\n", 400},
      {"another port", "GET", local.prefix + image, "Host: 127.0.0.1:" + std::to_string(local.port + 1) + "\r\n", 400},
      {"another loopback address", "GET", local.prefix + image, "Host: 127.0.0.2:" + port + "\r\n", 400},
      {"two hosts", "GET", local.prefix + image, ownHost + "Host: localhost:" + port + "\r\n", 400},
      {"no host", "GET", local.prefix + image, "", 400},
      {"another method", "POST", local.prefix + image, ownHost, 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled beforehand, so that an empty string afterwards shows the body was really set to
    // nothing.
    std::string body = "untouched";
    EXPECT_EQ(HttpRequest(local.port, c.method + " " + c.target + " HTTP/1.1\r\n" + c.headers +
                                          "Connection: close\r\n\r\n",
                          body),
              c.status);
    EXPECT_EQ(body, "");
  }
  // None of the refused requests got as far as looking up a picture or an album.
  EXPECT_EQ(FakeLookups(), 0);

  // The port must be given with each name, and the name is compared without regard to case.
  const char* hosts[] = {"127.0.0.1", "localhost", "LocalHost"};
  for (const char* host : hosts) {
    SCOPED_TRACE(host);
    std::string body;
    EXPECT_EQ(HttpRequest(local.port, "GET " + local.prefix + image + " HTTP/1.1\r\nHost: " + host + ":" + port +
                                          "\r\nConnection: close\r\n\r\n",
                          body),
              200);
    EXPECT_EQ(body, Expected(0xFF100002u));
  }
}

TEST_F(LocalConnectionTest, MalformedUrlsGet400AndNothingElse) {
  LocalHost local = Start();
  // Each target gets the right secret through Get, and the picture and album named in most of them
  // exist. The 400 thus comes from the form of the URL: path steps, encoded line breaks, negative
  // numbers, sizes out of range or an unwanted query. A well-formed URL for a missing object gives
  // 404 instead.
  const char* targets[] = {
      "/%24local/p/7/../../../windows/win.ini", "/%24local/p/..%2f..%2fwin.ini", "/../%24local/p/7/b1",
      "/%24local/p/7%0D%0ASet-Cookie:%20x=1/b1", "/%24local/p/7/c1/4097x80", "/%24local/p/7/c1/100x100000000",
      "/%24local/a/42/cc/99999x1", "/%24local/p/7/-1", "/%24local/p/-7/b1", "/%24local/a/42/c-1",
      "/%24local/p/7/b1?file=c:/windows", "/C:/windows/win.ini", "/",
  };
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    std::string body = "untouched";
    EXPECT_EQ(Get(local, target, body), 400);
    EXPECT_EQ(body, "");
  }
  // A raw line break inside the request line breaks the request itself.
  std::string body;
  // The break ends the request line after "/p/7", before any HTTP version, and leaves "/b1
  // HTTP/1.1" where a header should stand.
  EXPECT_EQ(Get(local, "/%24local/p/7\r\n/b1", body), 400);
  EXPECT_EQ(body, "");
}

TEST_F(LocalConnectionTest, MissingObjectsAndScaledImages) {
  LocalHost local = Start();
  struct Case {
    const char* target;
    int status;
  } cases[] = {
      {"/%24local/p/8/b1", 404},
      {"/%24local/a/43/c1", 404},
      // The fake picture has no file.
      {"/%24local/p/7/o", 404},
      // Without the image module nothing can be scaled.
      {"/%24local/a/42/c1", 503},
      {"/%24local/a/42/cc/50x50", 503},
      {"/%24local/p/7/c2/100x80", 503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string body;
    EXPECT_EQ(Get(local, c.target, body), c.status);
    // A failure carries its status alone, with no error page.
    EXPECT_EQ(body, "");
  }
}

TEST_F(LocalConnectionTest, CoversThroughTheImageModule) {
  // The fixture registers net.dll only. With this module present the same cover URLs that give 503
  // in the test above are answered with 200.
  ASSERT_NO_FATAL_FAILURE(Register("image.dll"));
  LocalHost local = Start();
  const char* targets[] = {"/%24local/a/42/c1", "/%24local/a/42/c4", "/%24local/a/42/cc/50x50"};
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    std::string body, type;
    ASSERT_EQ(Get(local, target, body, &type), 200);
    EXPECT_EQ(type, "image/bmp");
    // A bitmap file starts with a 14-byte file header and a 40-byte info header, so anything
    // beyond 54 bytes is pixel data.
    ASSERT_GT(body.size(), 54u);
    EXPECT_EQ(body.substr(0, 2), "BM");
  }
  // The cover's own pixels, never enlarged.
  std::string cover;
  ASSERT_EQ(Get(local, "/%24local/a/42/c1", cover), 200);
  // Equal size with the file of a 2 x 1 image means the cover kept its own measures. The first
  // pixel is then read at offset 54, just after the headers.
  EXPECT_EQ(cover.size(), Expected(0xFFC0FFEE).size());
  EXPECT_EQ(*reinterpret_cast<const uint32*>(cover.data() + 54), 0xFFC0FFEEu);
  // Shrunk into one pixel.
  std::string tiny;
  ASSERT_EQ(Get(local, "/%24local/a/42/cc/1x1", tiny), 200);
  // The info header follows the 14 bytes of the file header.
  EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(tiny.data() + 14)->biWidth, 1);
}

TEST_F(LocalConnectionTest, ChosenAddressAndPort) {
  // A free port: one that was just bound and let go.
  net::INode* other = nullptr;
  {
    // The block ends the smart pointer's reference. `other` keeps the one QueryInterface gave it,
    // released by hand below.
    kelcore::InterfacePtr<qvIBase> object = CreateByContract(net::kNodeContractId);
    ASSERT_EQ(object->QueryInterface(net::INode::kIID, reinterpret_cast<void**>(&other)),
              KEL_OK);
  }
  ASSERT_EQ(other->Startup(m_repository.Get()), KEL_OK);
  uint32 free = 0;
  ASSERT_EQ(other->GetLocalConnectionPort(reinterpret_cast<uint16*>(&free)), KEL_OK);
  // The port has to be let go before m_node can bind it.
  ASSERT_EQ(other->Shutdown(), KEL_OK);
  other->Release();
  // Address and port are set before Start because Startup is what binds them.
  ASSERT_EQ(m_node->SetLocalConnectionAddress(Text("127.0.0.1").Get()), KEL_OK);
  ASSERT_EQ(m_node->SetLocalConnectionPort(static_cast<uint16>(free)), KEL_OK);
  LocalHost local = Start();
  EXPECT_EQ(local.port, free);
  std::string body;
  EXPECT_EQ(Get(local, "/%24local/p/7/b1", body), 200);
  // The node is already started, yet the answer is KEL_E_POINTER and not KEL_E_UNEXPECTED: the
  // null repository is noticed first.
  EXPECT_EQ(m_node->Startup(nullptr), KEL_E_POINTER);
}

// A connected socket to the local connection, closed with the holder.
class Client {
 public:
  explicit Client(unsigned short port) : m_socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~Client() { closesocket(m_socket); }
  bool Connected() const { return m_connected; }
  bool Send(const std::string& data) {
    // A partial send counts as a failure.
    return send(m_socket, data.data(), static_cast<int>(data.size()), 0) == static_cast<int>(data.size());
  }
  // Whether the server answered or closed within `milliseconds`.
  bool Heard(DWORD milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_socket, &readable);
    // Splits milliseconds into seconds and microseconds: 300 becomes {0, 300000}. A connection
    // closed by the peer is readable too, so it counts as heard.
    timeval tv = {static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &tv) != 0;
  }

 private:
  SOCKET m_socket;
  bool m_connected = false;
};

TEST_F(LocalConnectionTest, ARequestHasOneDeadlineHoweverSlowlyItComes) {
  LocalHost local = Start();
  Client client(local.port);
  ASSERT_TRUE(client.Connected());
  // The last header has no line end, so the server has to go on waiting for the rest of the head.
  ASSERT_TRUE(client.Send("GET " + local.prefix + "/%24local/p/7/b1 HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(local.port) + "\r\nX-Slow: "));
  // A byte every 300 ms: every single read is quick, the head never ends.
  DWORD started = GetTickCount();
  bool heard = false;
  // A limit on single reads would start anew with every byte and never strike. The loop gives up
  // after 12 seconds, so a missing deadline fails the test instead of hanging it. The unsigned
  // difference stays right when the tick count wraps.
  while (!heard && GetTickCount() - started < 12000) {
    // The result is ignored because the server may have closed the connection by now; Heard then
    // tells.
    client.Send("x");
    heard = client.Heard(300);
  }
  DWORD spent = GetTickCount() - started;
  EXPECT_TRUE(heard);
  EXPECT_LT(spent, 7000u);
  // The server still answers others.
  std::string body;
  EXPECT_EQ(HttpGet(local.port, local.prefix + "/%24local/p/7/b1", body), 200);
}

TEST_F(LocalConnectionTest, OversizedRequestHeadsAreRefused) {
  LocalHost local = Start();
  const std::string start = "GET " + local.prefix + "/%24local/p/7/b1 HTTP/1.1\r\nHost: 127.0.0.1:" +
                            std::to_string(local.port) + "\r\n";
  std::string manyHeaders, hugeHead;
  // Two ways to be too large: 40 tiny headers go over the number allowed with few bytes, while 40
  // headers of 1000 letters make a head of over 40000 bytes from lines far shorter than the 3000
  // letters refused on their own.
  for (int i = 0; i < 40; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  for (int i = 0; i < 40; ++i) hugeHead += "X-" + std::to_string(i) + ": " + std::string(1000, 'h') + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"too many headers", start + manyHeaders + "\r\n", 431},
      {"a header line too long", start + "X-Long: " + std::string(3000, 'h') + "\r\n\r\n", 400},
      {"a request line too long", "GET " + local.prefix + "/" + std::string(2000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      // Over the bytes a request may take: refused, or cut off unanswered.
      {"a head too large", start + hugeHead + "\r\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    int status = HttpRequest(local.port, c.request, body);
    // -1 stands for either outcome, a 400 or a status of 0 when no answer came.
    if (c.status < 0) {
      EXPECT_TRUE(status == 400 || status == 0) << status;
    } else {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(body, "");
  }
  EXPECT_EQ(FakeLookups(), 0);
  std::string body;
  EXPECT_EQ(HttpGet(local.port, local.prefix + "/%24local/p/7/b1", body), 200);
}

TEST_F(LocalConnectionTest, AtMostTwoAnswersAreBuiltAtOnce) {
  // With 300 ms spent on each image, four requests sent together are sure to compete for the
  // places.
  ResetFakeRepositoryCounts(300);
  LocalHost local = Start();
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i) {
    clients.emplace_back([&] {
      std::string body;
      if (HttpGet(local.port, local.prefix + "/%24local/p/7/n1", body) == 200) ++answered;
    });
  }
  for (auto& client : clients) client.join();
  // The requests over the limit wait their turn and are not refused. The peak has to be exactly 2:
  // a higher one would break the limit, and 1 would mean that answers are built one after another.
  EXPECT_EQ(answered, 4);
  EXPECT_EQ(FakeMostImagesAtOnce(), 2);
}

TEST_F(LocalConnectionTest, TheConnectionQueueWaitsWhileFull) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Declared outside the block because the tasks still use it while the queue is being destroyed.
  std::atomic<int> done{0};
  {
    // One worker thread and room for two waiting tasks.
    net::ConnectionQueue queue(1, 2);
    queue.enqueue([&] {
      // The time limit lets the worker end even if the event is never set.
      WaitForSingleObject(release, 10000);
      ++done;
    });
    // The one thread holds the first task; two more fill the queue.
    Sleep(100);
    queue.enqueue([&] { ++done; });
    queue.enqueue([&] { ++done; });
    std::atomic<bool> queued{false};
    // This enqueue blocks while the queue is full, so it needs a thread of its own; the test's
    // thread must stay free to set the event.
    std::thread late([&] {
      queue.enqueue([&] { ++done; });
      queued = true;
    });
    Sleep(300);
    EXPECT_FALSE(queued);
    SetEvent(release);
    // The thread uses the queue and `queued`, so it must end before the block does. Its return
    // also proves that the enqueue went through once the worker had taken a task.
    late.join();
    EXPECT_TRUE(queued);
  }
  // Every queued task ran before the queue was gone.
  EXPECT_EQ(done, 4);
  CloseHandle(release);
}

}  // namespace
