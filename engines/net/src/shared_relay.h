// The node's side of the personal page: the requests the service sends on
// the signed-in session's link (ASK) are answered from the shared view on
// two worker threads of their own, so the session's thread only reads and
// queues and its pings keep going. Answers and the session's own lines are
// written under one lock, so they never interleave on the link.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework_thread.h"
#include "line_protocol.h"
#include "monitor.h"
#include "shared_view.h"
#include "socket_io.h"

namespace net {

// Requests queued or worked on at once; more are answered 503 at once.
inline constexpr size_t kMaxRelayedAsks = 8;
// The largest answer body, and how long an answer may take to be written.
inline constexpr size_t kMaxAnswerBody = 4 * 1024 * 1024;
inline constexpr uint32 kAnswerSendTimeout = 10000;

class SharedRelay {
 public:
  // Starts the workers; a failed start is thrown.
  explicit SharedRelay(repos::IRepository* repository);
  ~SharedRelay();
  SharedRelay(const SharedRelay&) = delete;
  SharedRelay& operator=(const SharedRelay&) = delete;

  // Answers go to `link` from now on.
  void Attach(SOCKET link);
  // The link is gone: queued requests are dropped, and when this returns
  // nothing more is written to it.
  void Detach();
  // Queues one ASK of the service; one without a usable id is dropped.
  void Take(const Message& ask);
  // Writes a line of the session's own on the link, between answers.
  Wait Send(SOCKET link, const std::string& data, uint32 timeoutMs, const std::atomic<bool>& stop);

 private:
  struct Ask {
    uint64 generation;
    std::string id;
    Message message;
  };

  void Work();
  void Answer(uint64 generation, const std::string& id, int status, const std::string& body);

  SharedView m_view;
  Monitor m_queue;  // guards what follows up to m_sending
  std::deque<Ask> m_asks;
  size_t m_working = 0;
  SOCKET m_link = INVALID_SOCKET;
  uint64 m_generation = 0;
  bool m_stopping = false;
  Monitor m_sending;  // held while anything is written on the link
  const std::atomic<bool> m_never{false};
  std::vector<std::unique_ptr<FrameworkThread>> m_workers;
};

}  // namespace net
