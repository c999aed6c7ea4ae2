// Where pages come from: res:// URLs of a module's resources, and images
// over loopback HTTP from a small server of the test's own.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <urlmon.h>

#include <gtest/gtest.h>

#include <string>

#include "html/image.h"
#include "html/resource_url.h"
#include "html_test_support.h"

namespace {

// Checks how URLs are taken apart and resolved, how resources and HTTP bodies are loaded within a
// size limit, and how images get from there into a page. LoopbackServer answers requests on a
// thread of its own, and Picture supplies the bytes it serves, so fetched data can be compared
// with the resource directly. The page tests at the end go the whole way: they load markup, pump
// messages until the script has seen an event for each image, and then look at the result.
TEST(ResourceUrl, ParsesAndResolves) {
  html::ResUrl url;
  ASSERT_TRUE(html::ParseResUrl(L"res://C:\\Program Files\\Tovemo\\skinpak.dll/10001", &url));
  EXPECT_EQ(url.module, L"C:\\Program Files\\Tovemo\\skinpak.dll");
  EXPECT_EQ(url.type, L"");
  EXPECT_EQ(url.name, L"10001");
  // The scheme is matched in any case. The module ends at the first forward slash, and of two
  // segments after it the first is the type and the second the name. The same object is filled
  // again, so the fields must be overwritten.
  ASSERT_TRUE(html::ParseResUrl(L"RES://c:\\a\\b.dll/2/205", &url));
  EXPECT_EQ(url.module, L"c:\\a\\b.dll");
  EXPECT_EQ(url.type, L"2");
  EXPECT_EQ(url.name, L"205");
  // In turn these lack everything, a module, a module again, the right scheme and a name.
  for (const wchar_t* bad : {L"res://", L"res://name-only", L"res:///x", L"http://a/b", L"res://c:\\a.dll/"}) {
    EXPECT_FALSE(html::ParseResUrl(bad, &url)) << bad;
  }
  const wchar_t* base = L"res://C:\\p\\skinpak.dll/10001";
  // A relative reference replaces all that follows the module, so 10001 is dropped; "23/12"
  // supplies a type as well as a name.
  EXPECT_EQ(html::ResolveUrl(base, L"12"), L"res://C:\\p\\skinpak.dll/12");
  EXPECT_EQ(html::ResolveUrl(base, L"23/12"), L"res://C:\\p\\skinpak.dll/23/12");
  EXPECT_EQ(html::ResolveUrl(base, L"http://127.0.0.1:81/%24local/a/1/c1"), L"http://127.0.0.1:81/%24local/a/1/c1");
  // Over HTTP the last segment of the path is replaced, while a leading slash starts again from
  // the host.
  EXPECT_EQ(html::ResolveUrl(L"http://h:1/a/b", L"c"), L"http://h:1/a/c");
  EXPECT_EQ(html::ResolveUrl(L"http://h:1/a/b", L"/c"), L"http://h:1/c");
}

TEST(ResourceUrl, LoadsResourcesOfAModule) {
  std::string bytes;
  EXPECT_EQ(html::LoadResource(TestResourceUrl(L"2"), 1 << 20, &bytes), S_OK);
  EXPECT_NE(bytes.find("<p id=second>two</p>"), std::string::npos);
  // The second argument is the limit in bytes. A resource longer than 4 bytes must give an error,
  // not a shortened result.
  EXPECT_EQ(html::LoadResource(TestResourceUrl(L"2"), 4, &bytes), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(html::LoadResource(TestResourceUrl(L"999"), 1 << 20, &bytes), INET_E_RESOURCE_NOT_FOUND);
  EXPECT_EQ(html::LoadResource(TestResourceUrl(L"6/2"), 1 << 20, &bytes), INET_E_RESOURCE_NOT_FOUND);
  // A module that cannot be found gives the same error as a missing resource; a malformed URL has
  // an error of its own.
  EXPECT_EQ(html::LoadResource(L"res://C:\\nowhere\\none.dll/1", 1 << 20, &bytes), INET_E_RESOURCE_NOT_FOUND);
  EXPECT_EQ(html::LoadResource(L"res://", 1 << 20, &bytes), INET_E_INVALID_URL);
}

TEST(ResourceUrl, OnlyLoopbackHostsAreFetched) {
  struct Case {
    const wchar_t* url;
    bool loopback;
  };
  const Case cases[] = {
      {L"http://127.0.0.1:8080/%24local/p/1/b1", true}, {L"http://localhost/x", true},
      {L"http://127.1.2.3/x", true},                    {L"http://[::1]:81/x", true},
      {L"http://127.0.0.1.example.com/x", false},       {L"http://10.0.0.1/x", false},
      {L"http://example.com/x", false},                 {L"https://127.0.0.1/x", false},
      {L"res://127.0.0.1/x", false},                    {L"http://12700.0.0.1/x", false},
      {L"http://127.0.0.1@example.com/x", false},       {L"http://example.com@127.0.0.1/x", false},
      {L"http://127.0.0.1.:81/x", false},               {L"HTTP://LOCALHOST:81", true},
  };
  for (const Case& c : cases) EXPECT_EQ(html::IsLoopbackHttp(c.url), c.loopback) << c.url;
  std::string bytes;
  // The fetch applies the host rule itself, so callers need not ask IsLoopbackHttp first.
  EXPECT_EQ(html::FetchHttp(L"http://example.com/x", 1 << 20, nullptr, &bytes), E_ACCESSDENIED);
}

// A one-thread HTTP server on 127.0.0.1 for the test's lifetime: "/image"
// answers the picture, anything else 404.
class LoopbackServer {
 public:
  // The thread starts last because Run uses the listener at once. By then the socket is listening
  // and the port is known.
  explicit LoopbackServer(std::string body) : m_body(std::move(body)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname reads back below for use in Url.
    address.sin_port = 0;
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int size = sizeof(address);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    listen(m_listener, 4);
    m_thread = CreateThread(nullptr, 0, &LoopbackServer::Run, this, 0, nullptr);
  }
  ~LoopbackServer() {
    // Closing the listener makes the waiting accept fail, which ends Run. Only after the wait may
    // the handle and Winsock go, as the thread uses members of this object.
    closesocket(m_listener);
    WaitForSingleObject(m_thread, 5000);
    CloseHandle(m_thread);
    WSACleanup();
  }
  std::wstring Url(const wchar_t* path) const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + path; }
  LONG Requests() const { return m_requests; }

 private:
  static DWORD WINAPI Run(void* self) {
    LoopbackServer* server = static_cast<LoopbackServer*>(self);
    while (true) {
      SOCKET client = accept(server->m_listener, nullptr, nullptr);
      if (client == INVALID_SOCKET) return 0;
      // Counts every accepted connection, those answered with 404 included. The increment is
      // interlocked because the test reads the count from another thread.
      InterlockedIncrement(&server->m_requests);
      char request[2048];
      int got = recv(client, request, sizeof(request) - 1, 0);
      // A failed or empty read gives an empty line, which falls through to the 404 answer.
      std::string line(request, got > 0 ? static_cast<size_t>(got) : 0);
      // The 11 characters include the blank after the path, so a longer path such as /image2 does
      // not match.
      bool image = line.compare(0, 11, "GET /image ") == 0;
      std::string answer = image ? "HTTP/1.0 200 OK\r\nContent-Type: image/bmp\r\nContent-Length: " +
                                       std::to_string(server->m_body.size()) + "\r\n\r\n" + server->m_body
                                 : std::string("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      send(client, answer.data(), static_cast<int>(answer.size()), 0);
      // Ends the sending side first, so that the client sees the end of the answer before the
      // socket is closed.
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }

  std::string m_body;
  SOCKET m_listener;
  int m_port = 0;
  HANDLE m_thread;
  volatile LONG m_requests = 0;
};

std::string Picture() {
  std::string bytes;
  html::LoadResource(TestResourceUrl(L"20"), 1 << 20, &bytes);
  return bytes;
}

TEST(ResourceUrl, FetchesOverLoopbackHttp) {
  LoopbackServer server(Picture());
  std::string bytes;
  ASSERT_EQ(html::FetchHttp(server.Url(L"/image"), 1 << 20, nullptr, &bytes), S_OK);
  EXPECT_EQ(bytes, Picture());
  EXPECT_EQ(html::FetchHttp(server.Url(L"/other"), 1 << 20, nullptr, &bytes), INET_E_RESOURCE_NOT_FOUND);
  // The buffer still held the picture from the fetch before, so a failed fetch has to clear it.
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(html::FetchHttp(server.Url(L"/image"), 10, nullptr, &bytes), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
  html::FetchCancel cancel;
  // Cancelling before the fetch starts must abort it too, although the server would have answered.
  cancel.Cancel();
  EXPECT_EQ(html::FetchHttp(server.Url(L"/image"), 1 << 20, &cancel, &bytes), E_ABORT);
}

TEST(Images, DecodeToPremultipliedPixels) {
  html::DecodedImage image;
  ASSERT_EQ(html::DecodeImage(Picture(), &image), S_OK);
  EXPECT_EQ(image.width, 24);
  EXPECT_EQ(image.height, 16);
  // The top byte is alpha, then red, green and blue, so the mask leaves the colour. Index 23 is
  // the last pixel of the first row, as the picture is 24 wide. With alpha at FF the premultiplied
  // colour equals the plain one.
  EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0x2050D0u);
  EXPECT_EQ(image.pixels[23] & 0xFFFFFF, 0x20B040u);
  EXPECT_EQ(image.pixels[0] >> 24, 0xFFu);
  EXPECT_TRUE(FAILED(html::DecodeImage("not a picture", &image)));
}

TEST(Images, APageLoadsItsLinkedSheetScriptAndImages) {
  TestPage page(nullptr, 400, 300);
  ASSERT_EQ(page->Load(TestResourceUrl(L"10")), S_OK);
  EXPECT_EQ(page.Eval(L"linked"), L"ran");
  EXPECT_EQ(page.Eval(L"document.title"), L"Linked");
  // Brings the layout up to date before the computed style is read.
  page->UpdateLayout();
  EXPECT_EQ(page.ById(L"box")->Style().background, RGB(0x20, 0x40, 0x60));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return page.Eval(L"loads.length") == L"2"; }, 5000));
  // The two images may finish in either order, so the entries are searched for and not compared by
  // position.
  EXPECT_EQ(page.Eval(L"loads.indexOf('error:gone') >= 0 && loads.indexOf('load:picture') >= 0"), L"true");
  EXPECT_EQ(page.Eval(L"document.getElementById('picture').naturalWidth"), L"24");
  EXPECT_EQ(page.Eval(L"document.getElementById('picture').complete"), L"true");
  RECT picture = page.Box(L"picture");
  // Each border is rounded on its own and then doubled. At a scale of 1.25 that is 3 on each side,
  // and with 30 for the picture the box is 36 wide.
  int border = static_cast<int>(2 * page->Scale() + 0.5f);
  EXPECT_EQ(picture.right - picture.left, static_cast<int>(24 * page->Scale() + 0.5f) + 2 * border);
}

TEST(Images, HttpImagesComeFromTheLoopbackHostOnly) {
  LoopbackServer server(Picture());
  TestPage page(nullptr, 400, 300);
  std::wstring markup = L"<script>var done = []; function note(e) { done.push(e.type + ':' + e.target.id); }</script>"
                        L"<img id=local onload=note(event) onerror=note(event) src='" + server.Url(L"/image") + L"'>"
                        L"<img id=missing onload=note(event) onerror=note(event) src='" + server.Url(L"/none") + L"'>"
                        L"<img id=remote onload=note(event) onerror=note(event) src='http://192.0.2.1/image'>";
  ASSERT_EQ(page.Load(markup), S_OK);
  // Each image reports exactly one event, load or error, so three entries mean that all are
  // settled.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return page.Eval(L"done.length") == L"3"; }, 10000));
  for (const wchar_t* expected : {L"load:local", L"error:missing", L"error:remote"}) {
    EXPECT_EQ(page.Eval(std::wstring(L"done.indexOf('") + expected + L"') >= 0"), L"true") << expected;
  }
  // The two requests are the picture and the path answered with 404; the image on the other host
  // must fail without adding to them.
  EXPECT_EQ(server.Requests(), 2);
  // Images that failed must leave the pending count as well.
  EXPECT_EQ(page->PendingImages(), 0u);
}

}  // namespace
