// A service that answers the node's ping with "PONG\n" and then with 100 MB
// without a line end: the node holds no more than a line of it, and the
// session ends with an error status.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "node_fixture.h"

namespace {

constexpr size_t kFloodBytes = 100u * 1024 * 1024;

// The process's committed private bytes. Wine leaves PrivateUsage of
// GetProcessMemoryInfo at 0, so PagefileUsage (the same on Windows) is
// taken, and the committed private regions are added up as a check.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof(counters));
  SIZE_T reported = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
  SIZE_T committed = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
  }
  return reported > committed ? reported : committed;
}

// Serves one sign-in on a free loopback port on a thread of its own.
class FloodingService {
 public:
  FloodingService() : m_chunk(64 * 1024, 'x') {
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_listener, 1) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      m_port = ntohs(address.sin_port);
    }
    m_thread = std::thread([this] { Serve(); });
  }
  ~FloodingService() {
    closesocket(m_listener);
    Join();
  }
  unsigned short Port() const { return m_port; }
  // After the thread ended: what it sent of the flood, the private bytes
  // of the process just before it, and the most seen meanwhile.
  size_t Sent() const { return m_sent; }
  SIZE_T PrivateBytesBefore() const { return m_before; }
  SIZE_T MostPrivateBytes() const { return m_most; }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  static std::string ReadLine(SOCKET s) {
    std::string line;
    char c;
    while (recv(s, &c, 1, 0) == 1 && c != '\n') line += c;
    return line;
  }
  static bool Send(SOCKET s, const std::string& data) {
    return send(s, data.data(), static_cast<int>(data.size()), 0) == static_cast<int>(data.size());
  }

  void Serve() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_listener, &readable);
    timeval tv = {20, 0};
    if (select(0, &readable, nullptr, nullptr, &tv) != 1) return;
    SOCKET s = accept(m_listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    if (ReadLine(s).compare(0, 7, "SIGNIN ") == 0 && Send(s, "ONLINE level=2&session=flood&ping=100\n") &&
        ReadLine(s) == "PING" && (m_before = m_most = PrivateBytes()) > 0 && Send(s, "PONG\n")) {
      while (m_sent < kFloodBytes && Send(s, m_chunk)) {
        m_sent += m_chunk.size();
        SIZE_T now = PrivateBytes();
        if (now > m_most) m_most = now;
      }
    }
    closesocket(s);
  }

  SOCKET m_listener;
  unsigned short m_port = 0;
  std::string m_chunk;
  size_t m_sent = 0;
  SIZE_T m_before = 0;
  SIZE_T m_most = 0;
  std::thread m_thread;
};

using ServiceFloodTest = NodeTest;

TEST_F(ServiceFloodTest, AStreamWithoutALineEndEndsTheSessionAndIsNotHeld) {
  FloodingService service;
  ASSERT_NE(service.Port(), 0);
  AimAt(service.Port());
  SetAccount("tester-9", "secret-1");
  ASSERT_EQ(m_node->SetLocalAddress(Text("127.0.0.1").Get()), KEL_OK);
  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(2, 60000),
            (std::vector<Report>{{Report::kOnline, net::kLinkHigh}, {Report::kOffline, net::kSignInError}}));
  service.Join();
  const SIZE_T before = service.PrivateBytesBefore();
  const SIZE_T most = service.MostPrivateBytes() > PrivateBytes() ? service.MostPrivateBytes() : PrivateBytes();
  ASSERT_GT(before, 0u);
  const double grown = (static_cast<double>(most) - static_cast<double>(before)) / 1024.0;
  std::printf("flood: %zu bytes sent before the node closed; private bytes %zu before, at most %zu (%+.0f KiB)\n",
              service.Sent(), static_cast<size_t>(before), static_cast<size_t>(most), grown);
  EXPECT_LT(grown, 2048.0);
}

}  // namespace
