/*
 * Starts the Python service as a separate process for tests and talks to it over loopback sockets.
 * The constructor listens on a free port, passes that port on the command line and waits for the
 * service to connect back with one line naming its ports. That connection is then held open for
 * the life of the object, because closing it stops the service. Node questions and HTTP requests
 * each open a new connection, read the answer and close it. Failures do not throw: the constructor
 * leaves a text in m_problem, and the other calls return an empty string, 0 or -1.
 */
#include "running_service.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

namespace {

// Milliseconds, as are the answer limits; select needs seconds, so this one is divided by 1000
// there.
constexpr DWORD kStartTimeout = 30000;
constexpr DWORD kAnswerTimeout = 10000;

// Ties Winsock's startup and cleanup to an object's lifetime; socket calls fail before WSAStartup.
struct Winsock {
  Winsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Winsock() { WSACleanup(); }
};

void SetTimeout(SOCKET s, DWORD milliseconds) {
  // Windows takes these time-outs as a DWORD of milliseconds, not as a timeval.
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds), sizeof(milliseconds));
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&milliseconds), sizeof(milliseconds));
}

// `source`: a loopback address to connect from (another computer), or 0.
SOCKET ConnectLoopback(unsigned short port, unsigned long source = 0) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET && source) {
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    // The caller gives the address in host byte order. The port stays 0, so the system picks a
    // free one.
    from.sin_addr.s_addr = htonl(source);
    if (bind(s, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0) {
      closesocket(s);
      return INVALID_SOCKET;
    }
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Also catches a failed socket call, so the close below has to test the handle again.
  if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    return INVALID_SOCKET;
  }
  SetTimeout(s, kAnswerTimeout);
  return s;
}

// Reads until the peer closes. A time-out or an error ends the loop as well, so the text may be
// incomplete.
std::string ReadAll(SOCKET s) {
  std::string data;
  char chunk[4096];
  int n;
  while ((n = recv(s, chunk, sizeof(chunk), 0)) > 0) data.append(chunk, static_cast<size_t>(n));
  return data;
}

// Reads one byte at a time so that nothing after the newline is taken from the socket. The newline
// is dropped; on a time-out the part received so far is returned.
std::string ReadLine(SOCKET s) {
  std::string line;
  char c;
  while (recv(s, &c, 1, 0) == 1 && c != '\n') line += c;
  return line;
}

unsigned short PortIn(const std::string& line, const char* name) {
  // The leading space makes the name match as a whole word: " web=" is found in "x web=8080
  // node=9" and gives 8080, as atoi stops at the space. A missing name gives 0.
  std::string key = std::string(" ") + name + "=";
  size_t at = line.find(key);
  return at == std::string::npos ? 0 : static_cast<unsigned short>(std::atoi(line.c_str() + at + key.size()));
}

}  // namespace

RunningService::RunningService(const std::string& options) {
  // Made at the first RunningService and kept until the process ends, so later objects share it.
  static Winsock winsock;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // The port is left at 0 for the system to choose; getsockname below writes the chosen one back
  // into `address`.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  // The order matters: bind assigns the port, and getsockname can report it only after that. The
  // service can connect once listen has succeeded, even before accept is called.
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    m_problem = "no announce socket";
    if (listener != INVALID_SOCKET) closesocket(listener);
    return;
  }
  char command[2048];
  // The three service ports are given as 0 and read from the announce line later. The caller's
  // options come last, after the fixed ones.
  std::snprintf(command, sizeof(command),
                "%s -B %s --registration-port 0 --web-port 0 --node-port 0 --db :memory: --controls "
                "--lifetime 170 --quiet --announce 127.0.0.1:%u %s",
                TOVEMO_PYTHON, TOVEMO_SERVICE_SCRIPT, ntohs(address.sin_port), options.c_str());
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // Wine starts a host program for a Unix path; its handle is not waitable,
  // so the announce connection is how we know it runs.
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    m_problem = "the service cannot be started";
    closesocket(listener);
    return;
  }
  // Closing the handles does not end the process; it only gives up this side's access to it.
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener, &readable);
  timeval tv = {static_cast<long>(kStartTimeout / 1000), 0};
  // Bounds the wait for the connection, since accept alone would block without limit if the
  // service never came up. Windows ignores the first argument.
  if (select(0, &readable, nullptr, nullptr, &tv) != 1) {
    m_problem = "the service did not announce itself";
    closesocket(listener);
    return;
  }
  m_announce = accept(listener, nullptr, nullptr);
  // One announce connection is all that is expected, so the listening socket is no longer needed.
  closesocket(listener);
  if (m_announce == INVALID_SOCKET) {
    m_problem = "no announce connection";
    return;
  }
  // The service may connect before its ports are ready, so the line gets the long start limit.
  SetTimeout(m_announce, kStartTimeout);
  std::string ready = ReadLine(m_announce);
  // The connection stays open without a time-out: its end stops the service.
  SetTimeout(m_announce, 0);
  m_registrationPort = PortIn(ready, "registration");
  m_webPort = PortIn(ready, "web");
  m_nodePort = PortIn(ready, "node");
  if (!m_nodePort) m_problem = "no ports in '" + ready + "'";
}

RunningService::~RunningService() {
  if (m_announce != INVALID_SOCKET) closesocket(m_announce);
}

// Opens a connection per question. An empty result can mean no connection, no answer in time or an
// empty line.
std::string RunningService::Ask(const std::string& line) const {
  SOCKET s = ConnectLoopback(m_nodePort);
  if (s == INVALID_SOCKET) return std::string();
  std::string data = line + "\n";
  send(s, data.data(), static_cast<int>(data.size()), 0);
  std::string answer = ReadLine(s);
  closesocket(s);
  return answer;
}

int RunningService::Control(const std::string& fields) const {
  std::string answer = Ask("CONTROL " + fields);
  // "DONE count=" has 11 characters, so the number starts at offset 11: "DONE count=3" gives 3.
  // Any other answer gives -1, which keeps it apart from a count of 0.
  if (answer.compare(0, 11, "DONE count=") != 0) return -1;
  return std::atoi(answer.c_str() + 11);
}

int HttpExchange(unsigned short port, const std::string& request, std::string& head, std::string& body,
                 unsigned long source) {
  // Cleared first, so a failed exchange does not leave the texts of an earlier one.
  head.clear();
  body.clear();
  SOCKET s = ConnectLoopback(port, source);
  if (s == INVALID_SOCKET) return 0;
  send(s, request.data(), static_cast<int>(request.size()), 0);
  // The end of the response is the end of the connection, so the request should ask for
  // "Connection: close"; otherwise the read lasts until the 10 second time-out.
  std::string response = ReadAll(s);
  closesocket(s);
  // The version and its space take 9 characters, so the status is read at offset 9: "HTTP/1.1 404
  // Not Found" gives 404.
  if (response.compare(0, 9, "HTTP/1.1 ") != 0 && response.compare(0, 9, "HTTP/1.0 ") != 0) return 0;
  size_t end = response.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  // The head keeps the status line but not the blank line, so its last header has no line break
  // after it.
  head = response.substr(0, end);
  body = response.substr(end + 4);
  return std::atoi(response.c_str() + 9);
}

std::string HeaderValue(const std::string& head, const std::string& name) {
  // Starting with the line break keeps the name from matching inside another header's name or
  // value. The comparison is case-sensitive and expects one space after the colon.
  const std::string key = "\r\n" + name + ": ";
  size_t at = head.find(key);
  if (at == std::string::npos) return std::string();
  size_t stop = head.find("\r\n", at + key.size());
  // The last header has no line break behind it, so its value runs to the end of the head.
  return head.substr(at + key.size(), stop == std::string::npos ? std::string::npos : stop - at - key.size());
}

int HttpRequest(unsigned short port, const std::string& request, std::string& body, std::string* contentType) {
  std::string head;
  int status = HttpExchange(port, request, head, body);
  // After a failed exchange the head is empty, so the content type becomes empty too.
  if (contentType) *contentType = HeaderValue(head, "Content-Type");
  return status;
}

int HttpGet(unsigned short port, const std::string& target, std::string& body, std::string* contentType) {
  // Asks the server to close the connection, which is how HttpExchange recognises the end of the
  // body.
  return HttpRequest(port,
                     "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                         "\r\nConnection: close\r\n\r\n",
                     body, contentType);
}
