// The node's side of the personal page: the requests the service sends on
// the signed-in session's link (ASK) are answered from the shared view on
// two worker threads of their own, so the session's thread only reads and
// queues and its pings keep going. One writer at a time uses the link, so
// answers and the session's own lines never interleave. A write that does
// not finish breaks the link: nothing more is written on it, the socket is
// shut down and the session's waits end, so the service never takes the
// next frame for the rest of a partial one.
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
// The largest answer body. An answer is written in pieces of
// kAnswerPiece bytes, each within kAnswerSendTimeout: the time allowed
// grows with the size, and a service that stops reading ends the link
// within that time.
inline constexpr size_t kMaxAnswerBody = 4 * 1024 * 1024;
inline constexpr size_t kAnswerPiece = 64 * 1024;
inline constexpr uint32 kAnswerSendTimeout = 10000;

class SharedRelay {
 public:
  // Starts the workers; a failed start is thrown. `user` and `unlocks`
  // are the shared view's (see shared_view.h).
  SharedRelay(repos::IRepository* repository, std::string user, std::shared_ptr<CategoryUnlocks> unlocks);
  ~SharedRelay();
  SharedRelay(const SharedRelay&) = delete;
  SharedRelay& operator=(const SharedRelay&) = delete;

  // Answers go to `link` from now on.
  void Attach(SOCKET link);
  // The link is gone: queued requests are dropped, an answer being written
  // is interrupted, and when this returns nothing more is written to it.
  // False when the link is broken (a write on it did not finish), so
  // nothing else may be written to it either.
  bool Detach();
  // Whether a write on the attached link did not finish; the session then
  // counts the link as lost.
  bool Broken() const { return m_broken; }
  // Queues one ASK of the service; one without a usable id is dropped.
  // One beyond the bound is answered 503 at once, unless `stop` is raised.
  void Take(const Message& ask, const std::atomic<bool>& stop);
  // Writes a line of the session's own on the link, between answers; one
  // that does not finish breaks the link.
  Wait Send(SOCKET link, const std::string& data, uint32 timeoutMs, const std::atomic<bool>& stop);

 private:
  struct Ask {
    uint64 generation;
    std::string id;
    Message message;
  };

  void Work();
  void Answer(uint64 generation, const std::string& id, int status, const std::string& body,
              const std::atomic<bool>& stop);
  // Waits (held m_queue) until no one writes, then takes the link; false
  // when the link is broken, `stop` is raised or (for an answer) its
  // generation is over.
  bool BeginWrite(const uint64* generation, const std::atomic<bool>& stop);
  void EndWrite(SOCKET link, Wait result);

  SharedView m_view;
  Monitor m_queue;  // guards what follows up to m_sending
  std::deque<Ask> m_asks;
  size_t m_working = 0;
  SOCKET m_link = INVALID_SOCKET;
  uint64 m_generation = 0;
  bool m_stopping = false;
  bool m_writing = false;                // someone writes on the link
  std::atomic<bool> m_broken{false};     // a write on the link did not finish
  std::atomic<bool> m_interrupt{false};  // ends an answer being written (Detach)
  std::vector<std::unique_ptr<FrameworkThread>> m_workers;
};

}  // namespace net
