/*
 * Serves the requests of one connection in turn, giving each a fresh stream that counts its bytes
 * and measures its time. Waits in the stream go through WaitFor, which shortens them as a deadline
 * nears and records when it has passed. The connection loop reads that record after each request
 * and stops reusing the socket.
 */
#include "bounded_http_server.h"

#include <algorithm>
#include <cstring>

#include "kelhelpers/errors.h"

namespace net {

namespace {

// One send at a time is at most this long, so a blocked one ends soon.
constexpr size_t kSendBytes = 64 * 1024;

// Splits the wait into seconds and microseconds: 1500 ms becomes 1 and 500000. A timeout and a
// select error both count as not ready.
bool Ready(ssize_t (*select)(socket_t, time_t, time_t), socket_t s, DWORD milliseconds) {
  return milliseconds > 0 && select(s, milliseconds / 1000, (milliseconds % 1000) * 1000) > 0;
}

}  // namespace

RequestStream::RequestStream(socket_t s, const RequestLimits& limits)
    : m_socket(s), m_limits(limits), m_start(GetTickCount()) {}

// The unsigned subtraction stays right when the tick count wraps. With a 10000 ms limit, 9000
// spent and 5000 idle, the result is 1000.
DWORD RequestStream::WaitFor(DWORD limitMs) const {
  DWORD spent = GetTickCount() - m_start;
  if (spent >= limitMs) {
    m_overrun = true;
    return 0;
  }
  return std::min<DWORD>(limitMs - spent, m_limits.idleMs);
}

// Buffered bytes count as readable without asking the socket, which may have nothing more to
// deliver.
bool RequestStream::is_readable() const {
  return HasBuffered() || Ready(&httplib::detail::select_read, m_socket, WaitFor(m_limits.headMs));
}

bool RequestStream::is_writable() const {
  return Ready(&httplib::detail::select_write, m_socket, WaitFor(m_limits.answerMs));
}

ssize_t RequestStream::read(char* data, size_t size) {
  if (!HasBuffered()) {
    if (m_received >= m_limits.headBytes) {
      m_overrun = true;
      return -1;
    }
    if (!is_readable()) return -1;
    // Keeps the last receive within the cap: with 10000 allowed and full reads, the sizes are
    // 4096, 4096 and 1808.
    size_t room = std::min(sizeof(m_buffer), m_limits.headBytes - m_received);
    ssize_t n = httplib::detail::read_socket(m_socket, m_buffer, room, 0);
    if (n <= 0) return n;
    m_received += static_cast<size_t>(n);
    m_offset = 0;
    m_filled = static_cast<size_t>(n);
  }
  size_t n = std::min(size, m_filled - m_offset);
  std::memcpy(data, m_buffer + m_offset, n);
  m_offset += n;
  return static_cast<ssize_t>(n);
}

// May send less than asked, so the caller must continue from the returned count.
ssize_t RequestStream::write(const char* data, size_t size) {
  if (!is_writable()) return -1;
  return httplib::detail::send_socket(m_socket, data, std::min(size, kSendBytes), 0);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  httplib::detail::get_remote_ip_and_port(m_socket, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
  httplib::detail::get_local_ip_and_port(m_socket, ip, port);
}

bool BoundedHttpServer::process_and_close_socket(socket_t s) {
  bool served = false;
  try {
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
      if (!httplib::detail::keep_alive(s, keep_alive_timeout_sec_)) break;
      // Made only after keep_alive reports data, so the pause between requests is not charged to
      // the deadlines.
      RequestStream stream(s, m_limits);
      bool closed = false;
      served = process_request(stream, left == 1, closed, nullptr);
      if (!served || closed || stream.Overrun()) break;
    }
  } catch (...) {
    KEL::ResultFromException();
    served = false;
  }
  // Reached after an exception too, so the socket is closed on each path.
  httplib::detail::shutdown_socket(s);
  httplib::detail::close_socket(s);
  return served;
}

}  // namespace net
