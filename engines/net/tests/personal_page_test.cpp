// The personal page end to end: the node signed in to the running service
// over a repository of repos.dll with a public, a password, an on-request
// and a private category, and a visitor fetching pages and images from the
// service over HTTP.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "category_unlocks.h"
#include "image/image.h"
#include "line_protocol.h"
#include "node_fixture.h"
#include "repos/repository.h"
#include "repository_seed.h"
#include "running_service.h"
#include "shared_relay.h"
#include "socket_io.h"

namespace {

using Kind = Report::Kind;

const char kHostileName[] = "<img src=x onerror=alert(1)>";

struct Page {
  int status = 0;
  std::string head, body;
  bool Has(const std::string& text) const { return body.find(text) != std::string::npos; }
};

// The width and height in a JPEG's frame header; 0 x 0 when it has none.
void JpegSize(const std::string& jpeg, int& width, int& height) {
  width = height = 0;
  if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF || static_cast<unsigned char>(jpeg[1]) != 0xD8) {
    return;
  }
  for (size_t at = 2; at + 9 < jpeg.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(jpeg.data() + at);
    if (p[0] != 0xFF) return;
    const size_t length = (p[2] << 8) | p[3];
    if (p[1] == 0xC0 || p[1] == 0xC1 || p[1] == 0xC2) {
      height = (p[5] << 8) | p[6];
      width = (p[7] << 8) | p[8];
      return;
    }
    at += 2 + length;
  }
}

// The seeded repository: four albums, one per access kind, and the node
// started over it.
class SeededNodeTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    for (const char* module : {"kelaux.dll", "image.dll", "repos.dll"}) ASSERT_NO_FATAL_FAILURE(Register(module));
    m_repository = OpenRepository(m_profile);
    ASSERT_TRUE(m_repository);
    m_open = Album(L"open", {L"a.bmp", L"b.bmp", L"c.bmp"}, Category("Open", repos::kAuthorizePublic), kHostileName);
    m_family = Album(L"family", {L"dog.bmp"}, Category("Family", repos::kAuthorizePassword, "bone", "<b>a toy</b>"),
                     "Dogs");
    m_work = Album(L"work", {L"desk.bmp"}, Category("Work", repos::kAuthorizeRequest), "Desks");
    m_secret = Album(L"secret", {L"hidden.bmp"}, Category("Secret", repos::kAuthorizePrivate), "Hidden things");
    ASSERT_TRUE(m_open && m_family && m_work && m_secret);
    // Nothing of it is shared.
    m_cats = Album(L"cats", {L"cat.bmp"}, std::stoll(CategoryId(m_family)), "Cats");
    ASSERT_TRUE(m_cats);
    // Everything is shared but the open album's third picture.
    for (auto* album : {&m_open, &m_family, &m_work, &m_secret}) {
      for (size_t i = 0; i < Pictures(*album).size(); ++i) {
        if (album != &m_open || i < 2) Share(Pictures(*album)[i].Get(), true);
      }
    }

    SetAccount("walter", "secret-1");
    ASSERT_EQ(m_node->SetLocalAddress(Text("127.0.0.1").Get()), KEL_OK);
    ASSERT_EQ(m_node->Startup(m_repository.Get()), KEL_OK);
  }

  void TearDown() override {
    if (m_node) m_node->Shutdown();
    m_open = m_family = m_work = m_secret = m_cats = kelcore::InterfacePtr<repos::IAlbum>();
    if (m_repository) {
      EXPECT_EQ(m_repository->Close(0), KEL_OK);
    }
    m_repository.Reset();
    NodeTest::TearDown();
    for (const std::wstring& folder : m_folders) testsupport::RemoveTree(folder);
    testsupport::RemoveTree(m_profile);
  }

  int64 Category(const char* name, uint32 access, const char* password = "", const char* hint = "") {
    kelcore::InterfacePtr<repos::ICategoryInfo> info = Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
    if (!info) return -1;
    EXPECT_EQ(info->SetName(Text(name).Get()), KEL_OK);
    EXPECT_EQ(info->SetAuthorizeMethod(access), KEL_OK);
    EXPECT_EQ(info->SetPassword(Text(password).Get()), KEL_OK);
    EXPECT_EQ(info->SetPasswordHint(Text(hint).Get()), KEL_OK);
    kelcore::InterfacePtr<repos::ICategory> category;
    EXPECT_EQ(m_repository->CreateCategory(info.Get(), nullptr, category.Receive()), KEL_OK);
    int64 id = -1;
    if (category) category->GetId(&id);
    return id;
  }

  // An album of 800 x 600 pictures, so that the normal size (640) differs
  // from the original.
  kelcore::InterfacePtr<repos::IAlbum> Album(const wchar_t* folderName, std::vector<const wchar_t*> files,
                                             int64 category, const std::string& name) {
    std::wstring folder = NewFolder(folderName);
    m_folders.push_back(folder);
    BYTE shade = 0x20;
    for (const wchar_t* file : files) {
      WriteBytes(folder + L"\\" + file, testsupport::BmpBytes(800, 600, RGB(0xE0, 0x90, shade)));
      shade += 0x30;
    }
    return CreateAlbum(m_repository.Get(), folder, category, name);
  }

  static std::vector<kelcore::InterfacePtr<repos::IPicture>> Pictures(
      const kelcore::InterfacePtr<repos::IAlbum>& album) {
    uint32 count = 0;
    repos::IPicture** array = nullptr;
    EXPECT_EQ(album->GetPictures(repos::kPicturesAll, &count, &array), KEL_OK);
    std::vector<kelcore::InterfacePtr<repos::IPicture>> list;
    for (uint32 i = 0; i < count; ++i) list.push_back(kelcore::InterfacePtr<repos::IPicture>::Adopt(array[i]));
    KEL_Free(array);
    return list;
  }

  static void Share(repos::IPicture* picture, bool shared) {
    EXPECT_EQ(picture->SetShare(shared ? 1 : 0), KEL_OK);
    EXPECT_EQ(picture->Commit(), KEL_OK);
  }

  static std::string Id(repos::IResource* resource) {
    int64 id = -1;
    resource->GetId(&id);
    return std::to_string(id);
  }
  std::string PictureId(const kelcore::InterfacePtr<repos::IAlbum>& album, size_t i) {
    return Id(Pictures(album)[i].Get());
  }
  std::string CategoryId(const kelcore::InterfacePtr<repos::IAlbum>& album) {
    int64 id = -1;
    album->GetCategoryId(&id);
    return std::to_string(id);
  }
  static void SetCategoryPassword(const kelcore::InterfacePtr<repos::IAlbum>& album, const char* password) {
    kelcore::InterfacePtr<repos::ICategory> category;
    ASSERT_EQ(album->GetCategory(category.Receive()), KEL_OK);
    ASSERT_EQ(category->SetPassword(Text(password).Get()), KEL_OK);
    ASSERT_EQ(category->Commit(), KEL_OK);
  }

  std::wstring m_profile = NewFolder(L"page-profile");
  std::vector<std::wstring> m_folders;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  kelcore::InterfacePtr<repos::IAlbum> m_open, m_family, m_work, m_secret, m_cats;
};

// Signed in to the running service as walter, visited over HTTP.
class PersonalPageTest : public SeededNodeTest {
 protected:
  void SetUp() override {
    SeededNodeTest::SetUp();
    if (HasFatalFailure()) return;
    m_service.reset(new RunningService());
    ASSERT_TRUE(m_service->Ready()) << m_service->Problem();
    ASSERT_EQ(m_service->Ask("SIGNUP version=1&user=walter&password=secret-1&email=w%40x.org"), "STATUS code=0");
    AimAt(m_service->NodePort());
    ASSERT_EQ(m_node->SignIn(), KEL_OK);
    std::vector<Report> reports = m_listener.WaitFor(1);
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports[0].kind, Kind::kOnline);
  }

  void TearDown() override {
    if (m_node) m_node->Shutdown();
    m_service.reset();
    SeededNodeTest::TearDown();
  }

  // A visitor's request; a form makes it a POST.
  // `source`: the visitor's loopback address (host order), 0 for 127.0.0.1.
  Page Visit(const std::string& target, const std::string& cookie = std::string(),
             const std::string& form = std::string(), unsigned long source = 0) {
    std::string request = (form.empty() ? "GET " : "POST ") + target + " HTTP/1.1\r\nHost: walter.tovemo.localhost:" +
                          std::to_string(m_service->WebPort()) + "\r\nConnection: close\r\n";
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    if (!form.empty()) {
      request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
                 "\r\n";
    }
    request += "\r\n" + form;
    Page page;
    page.status = HttpExchange(m_service->WebPort(), request, page.head, page.body, source);
    return page;
  }

  std::unique_ptr<RunningService> m_service;
};

TEST_F(PersonalPageTest, EachAccessShowsWhatItShouldAndTheRestIsTheSame404) {
  Page home = Visit("/");
  ASSERT_EQ(home.status, 200) << home.body;
  EXPECT_TRUE(home.Has("&lt;img src=x onerror=alert(1)&gt;")) << home.body;
  EXPECT_FALSE(home.Has(kHostileName));
  EXPECT_TRUE(home.Has("href=\"/a/" + Id(m_open.Get()) + "\""));
  EXPECT_TRUE(home.Has("2 pictures"));
  EXPECT_TRUE(home.Has("Family"));
  EXPECT_TRUE(home.Has("Hint: &lt;b&gt;a toy&lt;/b&gt;"));
  EXPECT_FALSE(home.Has("Dogs")) << "a password category's albums are behind its form";
  EXPECT_TRUE(home.Has("Work"));
  EXPECT_TRUE(home.Has("shown on request"));
  EXPECT_FALSE(home.Has("Desks"));
  EXPECT_FALSE(home.Has("Secret"));
  EXPECT_FALSE(home.Has("Hidden things"));

  Page album = Visit("/a/" + Id(m_open.Get()));
  ASSERT_EQ(album.status, 200);
  EXPECT_TRUE(album.Has("/i/" + PictureId(m_open, 0) + "/t"));
  EXPECT_TRUE(album.Has("/i/" + PictureId(m_open, 1) + "/t"));
  EXPECT_FALSE(album.Has("/i/" + PictureId(m_open, 2) + "/t")) << "an unshared picture is listed";

  Page picture = Visit("/a/" + Id(m_open.Get()) + "/p/" + PictureId(m_open, 0));
  ASSERT_EQ(picture.status, 200);
  EXPECT_TRUE(picture.Has("src=\"/i/" + PictureId(m_open, 0) + "/n\""));
  EXPECT_TRUE(picture.Has("href=\"/a/" + Id(m_open.Get()) + "/p/" + PictureId(m_open, 1) + "\" rel=\"next\""));
  EXPECT_FALSE(picture.Has("rel=\"prev\""));

  // The repository's thumbnail and normal sizes as JPEG, never the original.
  struct Size {
    const char* suffix;
    int width, height;
  } sizes[] = {{"t", 120, 90}, {"n", 640, 480}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.suffix);
    Page image = Visit("/i/" + PictureId(m_open, 1) + "/" + size.suffix);
    ASSERT_EQ(image.status, 200);
    EXPECT_EQ(HeaderValue(image.head, "Content-Type"), "image/jpeg");
    int width = 0, height = 0;
    JpegSize(image.body, width, height);
    EXPECT_EQ(width, size.width);
    EXPECT_EQ(height, size.height);
  }
  Page cover = Visit("/a/" + Id(m_open.Get()) + "/cover");
  EXPECT_EQ(cover.status, 200);
  EXPECT_EQ(HeaderValue(cover.head, "Content-Type"), "image/jpeg");

  // Unshared, private, on-request and unknown ids: one and the same 404.
  const Page missing = Visit("/a/999999");
  ASSERT_EQ(missing.status, 404);
  const std::string gone[] = {
      "/a/" + Id(m_secret.Get()),
      "/a/" + Id(m_work.Get()),
      "/c/" + CategoryId(m_secret),
      "/a/" + Id(m_open.Get()) + "/p/" + PictureId(m_open, 2),
      "/a/" + Id(m_secret.Get()) + "/p/" + PictureId(m_secret, 0),
      "/a/" + Id(m_cats.Get()),
  };
  for (const std::string& target : gone) {
    SCOPED_TRACE(target);
    Page page = Visit(target);
    EXPECT_EQ(page.status, 404);
    EXPECT_EQ(page.body, missing.body);
  }
  const std::string images[] = {"/i/" + PictureId(m_open, 2) + "/t", "/i/" + PictureId(m_secret, 0) + "/n",
                                "/i/" + PictureId(m_work, 0) + "/t", "/i/999999/t",
                                "/a/" + Id(m_secret.Get()) + "/cover", "/i/" + PictureId(m_open, 1) + "/o",
                                "/a/" + Id(m_cats.Get()) + "/cover", "/i/" + PictureId(m_cats, 0) + "/t"};
  for (const std::string& target : images) {
    SCOPED_TRACE(target);
    Page page = Visit(target);
    EXPECT_EQ(page.status, 404);
    EXPECT_EQ(page.body, Visit("/i/999999/t").body);
  }
}

// The album's own cover can be made of pictures that are not shared (the
// wizard's collage takes the whole folder): a visitor never gets it.
TEST_F(PersonalPageTest, AnAlbumsOwnCoverIsNeverShownToVisitors) {
  kelcore::InterfacePtr<image::IImage> unshared;
  ASSERT_EQ(Pictures(m_open)[2]->GetImage(repos::kImageThumbnail, unshared.Receive()), KEL_OK);
  ASSERT_TRUE(unshared);
  ASSERT_EQ(m_open->SetCover(unshared.Get()), KEL_OK);
  int32 hasCover = 0;
  ASSERT_EQ(m_open->HasCover(&hasCover), KEL_OK);
  ASSERT_TRUE(hasCover);

  const Page cover = Visit("/a/" + Id(m_open.Get()) + "/cover");
  ASSERT_EQ(cover.status, 200);
  EXPECT_EQ(HeaderValue(cover.head, "Content-Type"), "image/jpeg");
  // Encoded the same way, the cover is one of the shared thumbnails.
  const Page first = Visit("/i/" + PictureId(m_open, 0) + "/t");
  const Page second = Visit("/i/" + PictureId(m_open, 1) + "/t");
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(second.status, 200);
  EXPECT_TRUE(cover.body == first.body || cover.body == second.body) << "the album's own cover was served";
}

TEST_F(PersonalPageTest, PasswordFlowAndItsLimit) {
  const std::string album = "/a/" + Id(m_family.Get());
  const std::string category = "/c/" + CategoryId(m_family);
  const std::string image = "/i/" + PictureId(m_family, 0) + "/t";

  Page locked = Visit(album);
  EXPECT_EQ(locked.status, 303);
  EXPECT_EQ(HeaderValue(locked.head, "Location"), category);
  EXPECT_EQ(Visit(image).status, 404);
  Page form = Visit(category);
  EXPECT_EQ(form.status, 200);
  EXPECT_TRUE(form.Has("<form method=\"post\" action=\"" + category + "\">"));
  EXPECT_TRUE(form.Has("Hint: &lt;b&gt;a toy&lt;/b&gt;"));

  Page wrong = Visit(category, "", "password=bon");
  EXPECT_EQ(wrong.status, 403);
  EXPECT_TRUE(wrong.Has("That password is not right."));
  EXPECT_EQ(HeaderValue(wrong.head, "Set-Cookie"), "");

  Page right = Visit(category, "", "password=bone");
  ASSERT_EQ(right.status, 303);
  const std::string setCookie = HeaderValue(right.head, "Set-Cookie");
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  const std::string prefix = "c" + CategoryId(m_family) + "=";
  ASSERT_EQ(cookie.compare(0, prefix.size(), prefix), 0) << setCookie;
  EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos);

  Page open = Visit(album, cookie);
  EXPECT_EQ(open.status, 200);
  EXPECT_TRUE(open.Has("/i/" + PictureId(m_family, 0) + "/t"));
  EXPECT_EQ(Visit(image, cookie).status, 200);
  EXPECT_FALSE(Visit(category, cookie).Has("bone"));
  // A cookie whose signature is changed opens nothing.
  std::string forged = cookie;
  forged.back() = forged.back() == '0' ? '1' : '0';
  EXPECT_EQ(Visit(album, forged).status, 303);

  // Five tries a minute per address and category: two are used.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Visit(category, "", "password=nope").status, 403);
  Page limited = Visit(category, "", "password=bone");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(HeaderValue(limited.head, "Set-Cookie"), "");
  // The cookie already given still opens the album.
  EXPECT_EQ(Visit(album, cookie).status, 200);
}

TEST_F(PersonalPageTest, AChangedPasswordEndsEveryUnlockAtOnce) {
  const std::string album = "/a/" + Id(m_family.Get());
  const std::string category = "/c/" + CategoryId(m_family);
  const std::string image = "/i/" + PictureId(m_family, 0) + "/t";
  auto CookieOf = [](const Page& page) {
    const std::string setCookie = HeaderValue(page.head, "Set-Cookie");
    return setCookie.substr(0, setCookie.find(';'));
  };
  Page right = Visit(category, "", "password=bone");
  ASSERT_EQ(right.status, 303);
  const std::string cookie = CookieOf(right);
  ASSERT_EQ(Visit(album, cookie).status, 200);

  ASSERT_NO_FATAL_FAILURE(SetCategoryPassword(m_family, "stick"));
  Page locked = Visit(album, cookie);
  EXPECT_EQ(locked.status, 303);
  EXPECT_EQ(HeaderValue(locked.head, "Location"), category);
  EXPECT_EQ(Visit(image, cookie).status, 404);
  EXPECT_EQ(Visit("/a/" + Id(m_family.Get()) + "/cover", cookie).status, 404);
  EXPECT_TRUE(Visit(category, cookie).Has("<form method=\"post\""));
  EXPECT_EQ(Visit(category, "", "password=bone").status, 403);

  Page again = Visit(category, "", "password=stick");
  ASSERT_EQ(again.status, 303);
  EXPECT_NE(CookieOf(again), cookie);
  EXPECT_EQ(Visit(album, CookieOf(again)).status, 200);
}

// A guesser spread over many addresses passes the service's limit per
// address; the node counts every wrong password of the category itself.
TEST_F(PersonalPageTest, WrongPasswordsFromManyAddressesMeetTheNodesLimit) {
  const std::string category = "/c/" + CategoryId(m_family);
  std::vector<int> statuses;
  for (unsigned long i = 0; i < 50; ++i) {
    statuses.push_back(Visit(category, "", "password=guess" + std::to_string(i), 0x7F000010 + i).status);
  }
  std::vector<int> expected(50, 429);
  std::fill(expected.begin(), expected.begin() + net::kWrongPasswordsAllowed, 403);
  EXPECT_EQ(statuses, expected);
  // Until the window has passed even the right password is refused, and
  // no cookie is given.
  Page right = Visit(category, "", "password=bone", 0x7F000080);
  EXPECT_EQ(right.status, 429);
  EXPECT_EQ(HeaderValue(right.head, "Set-Cookie"), "");
}

TEST_F(PersonalPageTest, ChangesShowOnTheNextLoadAndOfflineEndsThePage) {
  const std::string album = "/a/" + Id(m_open.Get());
  const std::string second = "/i/" + PictureId(m_open, 1) + "/t";
  ASSERT_EQ(Visit(second).status, 200);

  // Unsharing, sharing, a rename and an access change, each seen at once.
  Share(Pictures(m_open)[1].Get(), false);
  Share(Pictures(m_open)[2].Get(), true);
  EXPECT_EQ(m_open->SetName(Text("Garden").Get()), KEL_OK);
  EXPECT_EQ(m_open->Commit(), KEL_OK);
  kelcore::InterfacePtr<repos::ICategory> work;
  ASSERT_EQ(m_work->GetCategory(work.Receive()), KEL_OK);
  EXPECT_EQ(work->SetAuthorizeMethod(repos::kAuthorizePublic), KEL_OK);
  EXPECT_EQ(work->Commit(), KEL_OK);

  EXPECT_EQ(Visit(second).status, 404);
  Page page = Visit(album);
  EXPECT_FALSE(page.Has("/i/" + PictureId(m_open, 1) + "/t"));
  EXPECT_TRUE(page.Has("/i/" + PictureId(m_open, 2) + "/t"));
  Page home = Visit("/");
  EXPECT_TRUE(home.Has("Garden"));
  EXPECT_FALSE(home.Has("&lt;img"));
  EXPECT_TRUE(home.Has("Desks"));
  EXPECT_FALSE(home.Has("shown on request"));

  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  std::vector<Report> reports = WaitForLast(Kind::kOffline);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (Report{Kind::kOffline, net::kSignInSuccess}));
  Page offline = Visit("/");
  EXPECT_EQ(offline.status, 200);
  EXPECT_TRUE(offline.Has("cannot be reached now: walter is offline")) << offline.body;
  EXPECT_EQ(Visit(album).status, 200);
  EXPECT_EQ(Visit(second).status, 503);
}

}  // namespace

// The node's side alone: a service of the test's own signs the node in with
// a ping every 100 ms and sends it a burst of requests on the session.
class SharedRelayTest : public SeededNodeTest {
 protected:
  struct Answer {
    int status;
    std::string body;
  };

  void SetUp() override {
    SeededNodeTest::SetUp();
    if (HasFatalFailure()) return;
    m_server = net::Listen("127.0.0.1", 0);
    ASSERT_TRUE(m_server.Valid());
    // A small window, so an answer the test does not read stays unwritten
    // on the node's side.
    int window = 64 * 1024;
    setsockopt(m_server.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&window), sizeof window);
    AimAt(net::BoundPort(m_server.Get()));
    ASSERT_EQ(m_node->SignIn(), KEL_OK);
    ASSERT_NO_FATAL_FAILURE(TakeLink("SIGNIN "));
    ASSERT_EQ(m_listener.WaitFor(1), (std::vector<Report>{{Kind::kOnline, net::kLinkLow}}));
  }

  // Takes the node's next connection, which must begin with `verb`, and
  // lets it online with a ping every m_pingMs.
  void TakeLink(const char* verb) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_server.Get(), &readable);
    timeval tv = {10, 0};
    ASSERT_EQ(select(0, &readable, nullptr, nullptr, &tv), 1);
    m_link = net::Socket(accept(m_server.Get(), nullptr, nullptr));
    ASSERT_TRUE(m_link.Valid());
    m_buffer.clear();
    u_long on = 1;
    ioctlsocket(m_link.Get(), FIONBIO, &on);
    std::string line;
    ASSERT_TRUE(NextLine(line));
    ASSERT_EQ(line.compare(0, strlen(verb), verb), 0) << line;
    Send("ONLINE level=1&session=s1&ping=" + std::to_string(m_pingMs) + "\n");
  }

  // Sends one request and gives its answer.
  Answer AskOne(int64 id, const std::string& fields) {
    Send("ASK id=" + std::to_string(id) + "&" + fields + "\n");
    std::map<int64, Answer> answers;
    if (!Collect(1, answers) || !answers.count(id)) return {0, std::string()};
    return answers[id];
  }

  void Send(const std::string& data) { ASSERT_EQ(net::SendAll(m_link.Get(), data, 5000, m_never), net::Wait::kDone); }

  // Reads at least `size` bytes into the buffer; false after 10 s or at the end.
  bool Fill(size_t size) {
    DWORD started = GetTickCount();
    while (m_buffer.size() < size) {
      if (GetTickCount() - started > 10000) return false;
      char chunk[8192];
      int n = recv(m_link.Get(), chunk, sizeof chunk, 0);
      if (n > 0) {
        m_buffer.append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
        return false;
      } else {
        Sleep(5);
      }
    }
    return true;
  }

  bool NextLine(std::string& line) {
    size_t end;
    while ((end = m_buffer.find('\n')) == std::string::npos) {
      if (!Fill(m_buffer.size() + 1)) return false;
    }
    line = m_buffer.substr(0, end);
    m_buffer.erase(0, end + 1);
    return true;
  }

  // Reads answers until `count` came, answering every ping; false at a
  // malformed frame, a repeated id or a time-out.
  bool Collect(size_t count, std::map<int64, Answer>& answers) {
    while (answers.size() < count) {
      std::string line;
      net::Message message;
      if (!NextLine(line) || !net::DecodeLine(line, message)) return false;
      if (message.verb == "PING") {
        ++m_pings;
        Send("PONG\n");
        continue;
      }
      int64 id = 0, status = 0, size = 0;
      if (message.verb != "ANSWER" || !net::FieldNumber(message, "id", 1, 2147483647, id) ||
          !net::FieldNumber(message, "status", 100, 599, status) ||
          !net::FieldNumber(message, "size", 0, 4 * 1024 * 1024, size) || answers.count(id) ||
          !Fill(static_cast<size_t>(size))) {
        ADD_FAILURE() << "unexpected: " << line;
        return false;
      }
      answers[id] = {static_cast<int>(status), m_buffer.substr(0, static_cast<size_t>(size))};
      m_buffer.erase(0, static_cast<size_t>(size));
    }
    return true;
  }

  net::WinsockScope m_winsock;
  net::Socket m_server, m_link;
  std::string m_buffer;
  int m_pings = 0;
  uint32 m_pingMs = 100;
  const std::atomic<bool> m_never{false};
};

TEST_F(SharedRelayTest, AnswersEveryRequestOnceWithinItsBoundsWhilePingsGoOn) {
  // Twenty normal images at once, made from the files: eight are taken,
  // the rest are busy.
  std::string burst;
  const std::string picture = PictureId(m_open, 0);
  for (int id = 1; id <= 20; ++id) {
    burst += "ASK id=" + std::to_string(id) + "&what=image&size=normal&picture=" + picture + "\n";
  }
  Send(burst);
  std::map<int64, Answer> answers;
  ASSERT_TRUE(Collect(20, answers));
  int taken = 0, busy = 0;
  for (int64 id = 1; id <= 20; ++id) {
    SCOPED_TRACE(id);
    ASSERT_EQ(answers.count(id), 1u);
    const Answer& answer = answers[id];
    if (answer.status == 200) {
      ++taken;
      int width = 0, height = 0;
      JpegSize(answer.body, width, height);
      EXPECT_EQ(width, 640);
      EXPECT_EQ(height, 480);
    } else {
      ++busy;
      EXPECT_EQ(answer.status, 503);
      EXPECT_TRUE(answer.body.empty());
    }
  }
  EXPECT_GE(taken, 8);
  EXPECT_GE(busy, 1);

  // Requests the node cannot use: without a usable id they get no answer
  // at all, with one a 400; the session stays up.
  answers.clear();
  Send("ASK id=0&what=home\nASK what=home\nASK id=21&what=nothing\nASK id=22&what=image&size=original&picture=" +
       picture + "\nASK id=30&what=home\n");
  ASSERT_TRUE(Collect(3, answers));
  EXPECT_EQ(answers[21].status, 400);
  EXPECT_EQ(answers[22].status, 400);
  EXPECT_EQ(answers[30].status, 200);

  // Pings went on during the load, and go on afterwards.
  const int before = m_pings;
  DWORD started = GetTickCount();
  while (m_pings < before + 3 && GetTickCount() - started < 5000) {
    std::string line;
    ASSERT_TRUE(NextLine(line));
    ASSERT_EQ(line, "PING");
    ++m_pings;
    Send("PONG\n");
  }
  EXPECT_GE(m_pings, before + 3);
  EXPECT_EQ(m_listener.Reports(), (std::vector<Report>{{Kind::kOnline, net::kLinkLow}}));
}

TEST_F(SharedRelayTest, NothingIsWrittenAfterTheSignOut) {
  std::string burst;
  for (int id = 1; id <= 8; ++id) {
    burst += "ASK id=" + std::to_string(id) + "&what=image&size=normal&picture=" + PictureId(m_open, 1) + "\n";
  }
  Send(burst);
  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  // Whatever answers were already written, the last line is the sign-out.
  std::string line;
  std::vector<std::string> lines;
  for (;;) {
    ASSERT_TRUE(NextLine(line));
    net::Message message;
    ASSERT_TRUE(net::DecodeLine(line, message)) << line;
    int64 size = 0;
    if (message.verb == "ANSWER") {
      ASSERT_TRUE(net::FieldNumber(message, "size", 0, 4 * 1024 * 1024, size));
      ASSERT_TRUE(Fill(static_cast<size_t>(size)));
      m_buffer.erase(0, static_cast<size_t>(size));
    } else if (message.verb == "PING") {
      Send("PONG\n");
    } else {
      ASSERT_EQ(message.verb, "SIGNOUT");
      break;
    }
  }
  Send("BYE\n");
  EXPECT_EQ(WaitForLast(Kind::kOffline).back(), (Report{Kind::kOffline, net::kSignInSuccess}));
  // The link is closed with nothing after the sign-out.
  EXPECT_FALSE(Fill(1));
  EXPECT_TRUE(m_buffer.empty());
}

TEST_F(SharedRelayTest, OnlyTheNodesOwnTokenUnlocksAndOnlyWhileThePasswordHolds) {
  const std::string family = CategoryId(m_family);
  const std::string album = "what=album&album=" + Id(m_family.Get());
  const std::string cover = "what=cover&album=" + Id(m_family.Get());
  const std::string image = "what=image&size=thumbnail&picture=" + PictureId(m_family, 0);
  int64 id = 0;
  // What the service says it unlocked counts for nothing without the node's token.
  // "<category>:<token>", ":" encoded as the line protocol wants it.
  for (const std::string& unlocked : {family, family + "%3A", family + "%3A123.abc",
                                      family + "%3A" + std::string(64, 'a')}) {
    SCOPED_TRACE(unlocked);
    for (const std::string& ask : {album, cover, image}) EXPECT_EQ(AskOne(++id, ask + "&unlocked=" + unlocked).status, 401);
    EXPECT_EQ(AskOne(++id, "what=category&category=" + family + "&unlocked=" + unlocked).status, 401);
  }
  // An album that shares nothing is the same 404 as no album at all,
  // unlocked or not.
  for (const char* what : {"album", "cover"}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(AskOne(++id, std::string("what=") + what + "&album=" + Id(m_cats.Get())).status, 404);
    EXPECT_EQ(AskOne(++id, std::string("what=") + what + "&album=999999").status, 404);
  }

  Answer right = AskOne(++id, "what=password&category=" + family + "&password=bone");
  ASSERT_EQ(right.status, 200);
  net::Message unlock;
  ASSERT_FALSE(right.body.empty());
  ASSERT_TRUE(net::DecodeLine(right.body.substr(0, right.body.size() - 1), unlock)) << right.body;
  ASSERT_EQ(unlock.verb, "UNLOCK");
  ASSERT_TRUE(unlock.Find("token"));
  EXPECT_EQ(*unlock.Find("seconds"), std::to_string(net::kUnlockSeconds));
  const std::string token = family + "%3A" + *unlock.Find("token");
  for (const std::string& ask : {album, cover, image}) EXPECT_EQ(AskOne(++id, ask + "&unlocked=" + token).status, 200);
  EXPECT_EQ(AskOne(++id, "what=album&album=" + Id(m_cats.Get()) + "&unlocked=" + token).status, 404);
  // The token is the category's own: under another id it opens nothing.
  EXPECT_EQ(AskOne(++id, "what=category&category=" + CategoryId(m_open) + "&unlocked=" + CategoryId(m_open) + "%3A" +
                             *unlock.Find("token")).status,
            200);
  EXPECT_EQ(AskOne(++id, album + "&unlocked=" + CategoryId(m_open) + "%3A" + *unlock.Find("token")).status, 401);

  // A changed password ends the unlock with the next request.
  ASSERT_NO_FATAL_FAILURE(SetCategoryPassword(m_family, "stick"));
  for (const std::string& ask : {album, cover, image}) EXPECT_EQ(AskOne(++id, ask + "&unlocked=" + token).status, 401);

  // Wrong passwords, whoever sends them: the node's limit, then 429 for
  // the right one too.
  for (size_t i = 0; i < net::kWrongPasswordsAllowed; ++i) {
    EXPECT_EQ(AskOne(++id, "what=password&category=" + family + "&password=nope").status, 403) << i;
  }
  EXPECT_EQ(AskOne(++id, "what=password&category=" + family + "&password=stick").status, 429);
  EXPECT_EQ(m_listener.Reports(), (std::vector<Report>{{Kind::kOnline, net::kLinkLow}}));
}

// A service that stops reading: pings far apart, so only the answer's own
// time ends the link.
class StalledRelayTest : public SharedRelayTest {
 protected:
  StalledRelayTest() { m_pingMs = 600000; }

  // A listing of nearly the largest body: the open category's brief.
  void MakeLargeListing() {
    kelcore::InterfacePtr<repos::ICategory> open;
    ASSERT_EQ(m_open->GetCategory(open.Receive()), KEL_OK);
    ASSERT_EQ(open->SetBrief(Text(std::string(net::kMaxAnswerBody - 4096, 'x')).Get()), KEL_OK);
    ASSERT_EQ(open->Commit(), KEL_OK);
  }

  // Asks for the listing twice (more than the sockets' buffers hold, so
  // the second cannot be written while the test does not read) and reads
  // the first ANSWER line; the body's size.
  int64 StartLargeAnswers() {
    const std::string ask = "&what=category&category=" + CategoryId(m_open) + "\n";
    Send("ASK id=1" + ask + "ASK id=2" + ask);
    std::string line;
    net::Message message;
    int64 size = 0;
    if (!NextLine(line) || !net::DecodeLine(line, message) || message.verb != "ANSWER" ||
        !net::FieldNumber(message, "size", 0, net::kMaxAnswerBody, size)) {
      ADD_FAILURE() << "no answer line: " << line;
    }
    return size;
  }

  // Whether `stream` (what followed the first ANSWER line until the link
  // ended) is whole frames and at most one cut-off body at its very end;
  // `cut` tells whether there was one.
  static bool OnlyWholeFramesThenOneCut(std::string stream, int64 firstSize, bool& cut) {
    cut = false;
    size_t size = static_cast<size_t>(firstSize);
    for (;;) {
      if (stream.size() <= size) {
        cut = stream.size() < size;
        return true;
      }
      stream.erase(0, size);
      size_t end = stream.find('\n');
      net::Message message;
      int64 next = 0;
      if (end == std::string::npos || !net::DecodeLine(stream.substr(0, end), message) ||
          message.verb != "ANSWER" || !net::FieldNumber(message, "size", 0, net::kMaxAnswerBody, next)) {
        ADD_FAILURE() << "not a frame: " << stream.substr(0, 80);
        return false;
      }
      stream.erase(0, end + 1);
      size = static_cast<size_t>(next);
    }
  }

  // Everything still coming on the old link until it ends.
  std::string Rest() {
    while (Fill(m_buffer.size() + 1)) {
    }
    std::string rest;
    rest.swap(m_buffer);
    return rest;
  }
};

TEST_F(StalledRelayTest, AnAnswerThatCannotBeWrittenWholeEndsTheLink) {
  ASSERT_NO_FATAL_FAILURE(MakeLargeListing());
  const int64 size = StartLargeAnswers();
  ASSERT_GT(size, 4000000);
  // A megabyte is read, then nothing; another request comes meanwhile.
  ASSERT_TRUE(Fill(1024 * 1024));
  Send("ASK id=3&what=album&album=" + Id(m_open.Get()) + "\n");
  const DWORD stalled = GetTickCount();
  std::vector<Report> reports = m_listener.WaitFor(2, 2 * net::kAnswerSendTimeout + 5000);
  const DWORD spent = GetTickCount() - stalled;
  ASSERT_EQ(reports, (std::vector<Report>{{Kind::kOnline, net::kLinkLow}, {Kind::kOnline, net::kLinkLost}}));
  std::printf("[ figures  ] the link ended %lu ms after the service stopped reading\n", spent);
  // The old link carried whole answers and one cut off at its end, nothing after it.
  const std::string rest = Rest();
  bool cut = false;
  EXPECT_TRUE(OnlyWholeFramesThenOneCut(rest, size, cut));
  EXPECT_TRUE(cut) << "every answer was written whole";
  std::printf("[ figures  ] %zu bytes after the first answer line, answers of %lld bytes\n", rest.size(),
              static_cast<long long>(size));

  // The session resumes on a new link, answers there, and signs out and in again.
  ASSERT_NO_FATAL_FAILURE(TakeLink("RESUME "));
  EXPECT_EQ(m_listener.WaitFor(3).back(), (Report{Kind::kOnline, net::kLinkLow}));
  Answer album = AskOne(3, "what=album&album=" + Id(m_open.Get()));
  EXPECT_EQ(album.status, 200);
  EXPECT_EQ(album.body.compare(0, 9, "CATEGORY "), 0);
  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  std::string line;
  ASSERT_TRUE(NextLine(line));
  EXPECT_EQ(line, "SIGNOUT");
  Send("BYE\n");
  EXPECT_EQ(WaitForLast(Kind::kOffline).back(), (Report{Kind::kOffline, net::kSignInSuccess}));
  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  ASSERT_NO_FATAL_FAILURE(TakeLink("SIGNIN "));
  EXPECT_EQ(WaitForLast(Kind::kOnline).back(), (Report{Kind::kOnline, net::kLinkLow}));
  EXPECT_EQ(AskOne(4, "what=album&album=" + Id(m_open.Get())).status, 200);
}

TEST_F(StalledRelayTest, SignOutAndShutdownInterruptAStalledAnswer) {
  ASSERT_NO_FATAL_FAILURE(MakeLargeListing());
  const int64 size = StartLargeAnswers();
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  std::vector<Report> reports = WaitForLast(Kind::kOffline, 5000);
  const DWORD signOut = GetTickCount() - started;
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (Report{Kind::kOffline, net::kSignInSuccess}));
  EXPECT_LT(signOut, 1000u);
  // No sign-out line after the partial answer.
  bool cut = false;
  EXPECT_TRUE(OnlyWholeFramesThenOneCut(Rest(), size, cut));
  EXPECT_TRUE(cut);

  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  ASSERT_NO_FATAL_FAILURE(TakeLink("SIGNIN "));
  EXPECT_EQ(WaitForLast(Kind::kOnline).back(), (Report{Kind::kOnline, net::kLinkLow}));
  StartLargeAnswers();
  started = GetTickCount();
  ASSERT_EQ(m_node->Shutdown(), KEL_OK);
  const DWORD shutDown = GetTickCount() - started;
  EXPECT_LT(shutDown, 1000u);
  std::printf("[ figures  ] a stalled answer: sign-out %lu ms, shutdown %lu ms\n", signOut, shutDown);
}
