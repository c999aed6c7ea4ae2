// Winsock for the node's threads: an owned socket, and connect, send and
// line reads that give up after a time-out and also when a stop flag is
// raised, looking at it every kStopSlice milliseconds. IPv4 only.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <string>

#include "kel/base.h"

namespace net {

inline constexpr uint32 kStopSlice = 50;

// WSAStartup for the holder's lifetime; a failure is thrown.
class WinsockScope {
 public:
  WinsockScope();
  ~WinsockScope();
  WinsockScope(const WinsockScope&) = delete;
  WinsockScope& operator=(const WinsockScope&) = delete;
};

class Socket {
 public:
  Socket() = default;
  explicit Socket(SOCKET s) : m_socket(s) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : m_socket(other.m_socket) { other.m_socket = INVALID_SOCKET; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  SOCKET Get() const { return m_socket; }
  bool Valid() const { return m_socket != INVALID_SOCKET; }
  void Close();

 private:
  SOCKET m_socket = INVALID_SOCKET;
};

// What a wait ended with.
enum class Wait { kDone, kTimeout, kStopped, kClosed, kFailed, kTooLong };

// A connected, non-blocking socket to host:port, or an invalid one.
Socket Connect(const std::string& host, uint16 port, uint32 timeoutMs, const std::atomic<bool>& stop,
               Wait* why = nullptr);
// A listening, non-blocking socket on address:port (empty address: every
// one; port 0: a free one), or an invalid one.
Socket Listen(const std::string& address, uint16 port);
// The port a socket is bound to, 0 when unknown.
uint16 BoundPort(SOCKET s);

Wait SendAll(SOCKET s, const std::string& data, uint32 timeoutMs, const std::atomic<bool>& stop);

// Splits a stream into lines of at most maxLine bytes with their "\n".
// It reads only until a line is complete, so it never holds more than
// kMaxBuffered(maxLine) bytes; a peer sending more without a line end makes
// it TooLong, and the buffer is freed.
class LineReader {
 public:
  explicit LineReader(size_t maxLine) : m_maxLine(maxLine) {}
  static constexpr size_t kChunk = 512;
  static constexpr size_t MaxBuffered(size_t maxLine) { return maxLine + kChunk; }

  // The next line without its "\n".
  Wait ReadLine(SOCKET s, std::string& line, uint32 timeoutMs, const std::atomic<bool>& stop);
  // A line already received and not yet taken.
  bool TakeBuffered(std::string& line);
  // Reads what has arrived without waiting, up to the end of a line; false
  // when the peer closed or the connection broke.
  bool Pump(SOCKET s);
  // Whether the peer sent more than maxLine bytes without a line end; the
  // reader stays so.
  bool TooLong() const { return m_tooLong; }
  size_t Buffered() const { return m_buffer.size(); }

 private:
  size_t m_maxLine;
  std::string m_buffer;
  bool m_tooLong = false;
};

}  // namespace net
