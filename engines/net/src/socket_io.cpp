/*
 * Connect, SendAll and LineReader::ReadLine each hand a step to Sliced, which runs it in slices of
 * at most kStopSlice and looks at the stop flag before each one. A step waits in Ready and then
 * looks at the socket or moves bytes. This needs non-blocking sockets, as Connect and Listen make
 * them: a full or empty socket must answer WSAEWOULDBLOCK instead of holding the thread past its
 * slice. A WinsockScope has to be alive around all of it.
 */
#include "socket_io.h"

#include <ws2tcpip.h>

#include <cstring>

#include "kelhelpers/errors.h"

namespace net {

namespace {

bool SetNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

// Waits until `s` can be read (or written) within one slice; >0 ready, 0 not
// yet, <0 failed.
int Ready(SOCKET s, bool write, uint32 milliseconds) {
  fd_set set, errors;
  FD_ZERO(&set);
  FD_ZERO(&errors);
  FD_SET(s, &set);
  // Winsock reports a refused non-blocking connect in this set and not in the write set; without
  // it the refusal would look like a time-out.
  FD_SET(s, &errors);
  timeval tv;
  tv.tv_sec = static_cast<long>(milliseconds / 1000);
  tv.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
  int n = select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
  if (n < 0) return -1;
  if (n > 0 && FD_ISSET(s, &errors)) return -1;
  return n;
}

// Slices a time-out, looking at `stop` between slices; `step` returns a
// result to stop with, or nothing to go on.
template <class Step>
Wait Sliced(uint32 timeoutMs, const std::atomic<bool>& stop, Step step) {
  // Unsigned subtraction keeps the spent time right when the tick count wraps to 0. With a
  // time-out of 120 and steps that use their whole slice, the slices are 50, 50 and 20.
  DWORD started = GetTickCount();
  for (;;) {
    // The flag is tested before the clock, so a raised stop wins over an expired time-out. With a
    // time-out of 0 the step never runs.
    if (stop) return Wait::kStopped;
    DWORD spent = GetTickCount() - started;
    if (spent >= timeoutMs) return Wait::kTimeout;
    uint32 slice = timeoutMs - spent < kStopSlice ? timeoutMs - spent : kStopSlice;
    Wait result;
    if (step(slice, result)) return result;
  }
}

}  // namespace

WinsockScope::WinsockScope() {
  WSADATA data;
  // WSAStartup returns its error directly. A throw here leaves no object, so the destructor does
  // not call an unmatched WSACleanup.
  int error = WSAStartup(MAKEWORD(2, 2), &data);
  if (error != 0) KEL::ThrowComError(HRESULT_FROM_WIN32(error));
}

WinsockScope::~WinsockScope() { WSACleanup(); }

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    m_socket = other.m_socket;
    other.m_socket = INVALID_SOCKET;
  }
  return *this;
}

void Socket::Close() {
  if (m_socket != INVALID_SOCKET) {
    closesocket(m_socket);
    // Clearing the handle makes a second Close do nothing, which the destructor relies on after an
    // explicit Close.
    m_socket = INVALID_SOCKET;
  }
}

Socket Connect(const std::string& host, uint16 port, uint32 timeoutMs, const std::atomic<bool>& stop, Wait* why) {
  Wait ignored;
  Wait& result = why ? *why : ignored;
  // Set first, so that each early return below reports kFailed.
  result = Wait::kFailed;
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return Socket();
  sockaddr_in address;
  // The AF_INET hint makes the first result a sockaddr_in. It is copied before the list is freed,
  // and the port is filled in afterwards.
  std::memcpy(&address, found->ai_addr, sizeof(address));
  freeaddrinfo(found);
  address.sin_port = htons(port);

  Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.Valid() || !SetNonBlocking(s.Get())) return Socket();
  if (connect(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    result = Wait::kDone;
    return s;
  }
  if (WSAGetLastError() != WSAEWOULDBLOCK) return Socket();
  result = Sliced(timeoutMs, stop, [&](uint32 slice, Wait& out) {
    int ready = Ready(s.Get(), true, slice);
    if (ready == 0) return false;
    // Being writable is not yet success: SO_ERROR holds the outcome of the connection attempt, 0
    // when it was made.
    int error = 0;
    int length = sizeof(error);
    if (ready < 0 || getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
        error != 0) {
      out = Wait::kFailed;
    } else {
      out = Wait::kDone;
    }
    return true;
  });
  // Returning an empty Socket lets `s` close the unfinished connection on a time-out or stop.
  if (result != Wait::kDone) return Socket();
  return s;
}

Socket Listen(const std::string& address, uint16 port) {
  sockaddr_in local;
  std::memset(&local, 0, sizeof(local));
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (address.empty()) {
    local.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    return Socket();
  }
  Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.Valid()) return Socket();
  // No other program may take the port over while the node holds it.
  BOOL exclusive = TRUE;
  setsockopt(s.Get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof(exclusive));
  if (bind(s.Get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(s.Get(), 4) != 0 ||
      !SetNonBlocking(s.Get())) {
    return Socket();
  }
  return s;
}

uint16 BoundPort(SOCKET s) {
  sockaddr_in address;
  int length = sizeof(address);
  // For a socket bound with port 0 this yields the port the system picked, in host byte order.
  if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

Wait SendAll(SOCKET s, const std::string& data, uint32 timeoutMs, const std::atomic<bool>& stop) {
  // Kept outside the step, because one send may take only part of the data and the next slice goes
  // on from there. After a time-out or stop, a part may already have gone out.
  size_t sent = 0;
  if (data.empty()) return Wait::kDone;
  return Sliced(timeoutMs, stop, [&](uint32 slice, Wait& out) {
    int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      if (sent < data.size()) return false;
      out = Wait::kDone;
      return true;
    }
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
      // Send is tried first, and only a full send buffer leads to waiting; ready or not, the next
      // round tries again.
      if (Ready(s, true, slice) >= 0) return false;
    }
    out = Wait::kFailed;
    return true;
  });
}

// With "OK\nPI" buffered it hands out "OK" and keeps "PI" as the start of the next line.
bool LineReader::TakeBuffered(std::string& line) {
  size_t end = m_buffer.find('\n');
  if (end == std::string::npos) return false;
  line.assign(m_buffer, 0, end);
  m_buffer.erase(0, end + 1);
  return true;
}

bool LineReader::Pump(SOCKET s) {
  // What follows a complete line stays in the socket until it is taken.
  while (!m_tooLong && m_buffer.find('\n') == std::string::npos) {
    char chunk[kChunk];
    int n = recv(s, chunk, sizeof(chunk), 0);
    if (n > 0) {
      m_buffer.append(chunk, static_cast<size_t>(n));
      // An unfinished line holds at most m_maxLine bytes before a read of at most kChunk, which
      // gives the bound of MaxBuffered. An overlong line whose end has arrived is left for
      // ReadLine to refuse.
      if (m_buffer.size() > m_maxLine && m_buffer.find('\n') == std::string::npos) {
        m_tooLong = true;
        std::string().swap(m_buffer);
      }
      continue;
    }
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return true;
    return false;
  }
  return true;
}

Wait LineReader::ReadLine(SOCKET s, std::string& line, uint32 timeoutMs, const std::atomic<bool>& stop) {
  // The 1 counts the line end: with a maximum of 10, nine characters pass and ten do not. A
  // buffered line is returned even when stop is raised or the time-out is 0.
  if (TakeBuffered(line)) return line.size() + 1 > m_maxLine ? Wait::kTooLong : Wait::kDone;
  if (m_tooLong) return Wait::kTooLong;
  return Sliced(timeoutMs, stop, [&](uint32 slice, Wait& out) {
    int ready = Ready(s, false, slice);
    if (ready == 0) return false;
    bool open = ready > 0 && Pump(s);
    if (TakeBuffered(line)) {
      out = line.size() + 1 > m_maxLine ? Wait::kTooLong : Wait::kDone;
    } else if (m_tooLong) {
      out = Wait::kTooLong;
    } else if (open) {
      return false;
    } else {
      // A line cut off by the close is not handed out; its bytes stay in the buffer.
      out = ready < 0 ? Wait::kFailed : Wait::kClosed;
    }
    return true;
  });
}

}  // namespace net
