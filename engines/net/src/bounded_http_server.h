// The local connection's HTTP server: cpp-httplib's, reading each request
// through a stream that bounds it as a whole. The head of a request must
// arrive within one deadline and a byte cap, and its answer must be sent
// within a deadline of its own, however a client spreads its bytes; every
// single wait also ends after an idle time.
#pragma once

#include "http_server.h"

namespace net {

struct RequestLimits {
  DWORD idleMs;     // the longest wait for one read or write
  DWORD headMs;     // from a request's first byte until its head is read
  DWORD answerMs;   // from a request's first byte until its answer is sent
  size_t headBytes;  // the bytes read for one request, head and body
};

// One request of a connection; its deadlines run from its construction.
// Like cpp-httplib's own stream, what it received beyond the request is
// dropped with it.
class RequestStream final : public httplib::Stream {
 public:
  RequestStream(socket_t s, const RequestLimits& limits);
  // Whether the request ran over its byte cap or a deadline: the
  // connection is not used further.
  bool Overrun() const { return m_overrun; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* data, size_t size) override;
  ssize_t write(const char* data, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_socket; }

 private:
  bool HasBuffered() const { return m_offset < m_filled; }
  // How long the next wait may take: the idle time, cut to what is left of
  // `limitMs` since the request began; 0 once it is over.
  DWORD WaitFor(DWORD limitMs) const;

  socket_t m_socket;
  RequestLimits m_limits;
  DWORD m_start;
  size_t m_received = 0;
  mutable bool m_overrun = false;
  char m_buffer[4096];
  size_t m_offset = 0;
  size_t m_filled = 0;
};

class BoundedHttpServer final : public httplib::Server {
 public:
  explicit BoundedHttpServer(const RequestLimits& limits) : m_limits(limits) {}

 private:
  // Serves a connection's requests (up to the keep-alive count), each
  // through a RequestStream of its own, then closes it.
  bool process_and_close_socket(socket_t s) override;

  RequestLimits m_limits;
};

}  // namespace net
