// The node's line reader over a loopback connection: the lines as they
// come, and never more held than a line may take, whatever the peer sends.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "line_protocol.h"
#include "socket_io.h"

namespace {

// Constant false, so the calls below that take it end through data, an error or their own time
// limit.
const std::atomic<bool> kNever{false};

// Both ends of a loopback connection; the reading end is non-blocking.
struct Connection {
  net::Socket reading, writing;
};

// The unused parameter makes the caller hold a started Winsock. If a step fails, the socket
// concerned stays invalid, so callers check both ends before use.
Connection Connect(const net::WinsockScope&) {
  Connection connection;
  net::Socket listener = net::Listen("127.0.0.1", 0);
  if (!listener.Valid()) return connection;
  // The listener was bound to port 0, so its real port has to be read back. One thread can do both
  // ends because the system completes the handshake before accept is called.
  connection.reading = net::Connect("127.0.0.1", net::BoundPort(listener.Get()), 2000, kNever);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener.Get(), &readable);
  timeval tv = {2, 0};
  // Waiting at most two seconds for a pending connection keeps a failed connect from hanging the
  // test in accept.
  if (select(0, &readable, nullptr, nullptr, &tv) == 1) connection.writing = net::Socket(accept(listener.Get(), nullptr, nullptr));
  return connection;
}

struct Read {
  net::Wait wait;
  std::string line;
};

TEST(LineReader, LinesAsTheyComeAndNoMoreHeldThanALine) {
  net::WinsockScope winsock;
  // The limit counts the line end: kMaxLine - 1 letters and "\n" just fit, and one letter more
  // gives kTooLong.
  const std::string longest(net::kMaxLine - 1, 'L');
  struct Case {
    const char* what;
    std::string sent;
    std::vector<Read> reads;
  } cases[] = {
      {"two lines in one piece", "PONG\nKICK code=5\n", {{net::Wait::kDone, "PONG"}, {net::Wait::kDone, "KICK code=5"}}},
      {"the longest line", longest + "\n", {{net::Wait::kDone, longest}}},
      {"a line one byte too long", longest + "L\n", {{net::Wait::kTooLong, ""}}},
      {"a line, then a stream without a line end",
       "PONG\n" + std::string(20000, 'A'),
       {{net::Wait::kDone, "PONG"}, {net::Wait::kTooLong, ""}, {net::Wait::kTooLong, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connection connection = Connect(winsock);
    ASSERT_TRUE(connection.reading.Valid() && connection.writing.Valid());
    ASSERT_EQ(net::SendAll(connection.writing.Get(), c.sent, 2000, kNever), net::Wait::kDone);
    // Everything has arrived before the first read.
    Sleep(100);
    net::LineReader reader(net::kMaxLine);
    for (const Read& expected : c.reads) {
      std::string line;
      net::Wait wait = reader.ReadLine(connection.reading.Get(), line, 2000, kNever);
      EXPECT_EQ(wait, expected.wait);
      if (wait == net::Wait::kDone) {
        EXPECT_EQ(line, expected.line);
      }
      EXPECT_LE(reader.Buffered(), net::LineReader::MaxBuffered(net::kMaxLine));
      // An overlong line is dropped, not kept for the next call. That is why the stream of 20000
      // letters gives kTooLong twice in a row.
      if (wait == net::Wait::kTooLong) {
        EXPECT_EQ(reader.Buffered(), 0u);
      }
    }
  }
}

}  // namespace
