/*
 * Carries requests from the session's thread to worker threads and their answers back onto one
 * socket. Take queues an ask stamped with the current generation, Work has the view answer it, and
 * Answer writes the frame between BeginWrite and EndWrite, which Send uses as well. Attach and
 * Detach each start a new generation, so an answer worked out for an earlier link is dropped
 * instead of reaching the next one. The monitor guards the queue and the writer flag but is not
 * held during socket writes.
 */
#include "shared_relay.h"

#include <utility>

#include "kelhelpers/errors.h"
#include "net_log.h"

namespace net {

namespace {

constexpr size_t kWorkers = 2;

}  // namespace

SharedRelay::SharedRelay(repos::IRepository* repository, std::string user, std::shared_ptr<CategoryUnlocks> unlocks)
    : m_view(repository, std::move(user), std::move(unlocks)) {
  // The destructor does not run when a constructor throws, so workers already started are told to
  // stop here, before their objects are destroyed.
  try {
    for (size_t i = 0; i < kWorkers; ++i) m_workers.emplace_back(new FrameworkThread([this] { Work(); }));
  } catch (...) {
    {
      Monitor::Hold hold(m_queue);
      m_stopping = true;
      m_queue.NotifyAll();
    }
    m_workers.clear();
    throw;
  }
}

SharedRelay::~SharedRelay() {
  // Ends a running write first, so that no worker is still busy with the link when the joins below
  // wait for it.
  Detach();
  {
    Monitor::Hold hold(m_queue);
    m_stopping = true;
    m_queue.NotifyAll();
  }
  for (auto& worker : m_workers) worker->Join();
}

void SharedRelay::Attach(SOCKET link) {
  Monitor::Hold hold(m_queue);
  ++m_generation;
  m_link = link;
  m_asks.clear();
  m_broken = false;
  m_interrupt = false;
}

bool SharedRelay::Detach() {
  Monitor::Hold hold(m_queue);
  ++m_generation;
  m_link = INVALID_SOCKET;
  m_asks.clear();
  // An answer being written stops within a slice; later ones see the new generation.
  m_interrupt = true;
  while (m_writing) m_queue.Wait(kStopSlice);
  m_interrupt = false;
  // Read after the wait, because the interrupted writer marks the link broken in EndWrite.
  // Clearing it afterwards lets the next link start unmarked.
  const bool whole = !m_broken;
  m_broken = false;
  return whole;
}

void SharedRelay::Take(const Message& ask, const std::atomic<bool>& stop) {
  int64 number = 0;
  if (!FieldNumber(ask, "id", 1, 2147483647, number)) {
    NET_LOG(NET_LOG_WARNING, "net: a request for the personal page without an id is dropped");
    return;
  }
  uint64 generation;
  {
    Monitor::Hold hold(m_queue);
    generation = m_generation;
    // Running asks count too: with six queued and two being worked on, the next is refused with
    // 503, written on the caller's own thread.
    if (m_asks.size() + m_working < kMaxRelayedAsks) {
      m_asks.push_back({generation, std::to_string(number), ask});
      m_queue.NotifyAll();
      return;
    }
  }
  Answer(generation, std::to_string(number), 503, std::string(), stop);
}

Wait SharedRelay::Send(SOCKET link, const std::string& data, uint32 timeoutMs, const std::atomic<bool>& stop) {
  {
    Monitor::Hold hold(m_queue);
    if (!BeginWrite(nullptr, stop)) return m_broken ? Wait::kFailed : Wait::kStopped;
  }
  Wait result = SendAll(link, data, timeoutMs, stop);
  EndWrite(link, result);
  return result;
}

bool SharedRelay::BeginWrite(const uint64* generation, const std::atomic<bool>& stop) {
  // Runs with m_queue held. The conditions are tested again after each wait, since the link may
  // have broken or been detached meanwhile. A null generation stands for a line of the session's
  // own.
  for (;;) {
    if (m_broken || stop || m_interrupt) return false;
    if (generation && (*generation != m_generation || m_link == INVALID_SOCKET)) return false;
    if (!m_writing) break;
    m_queue.Wait(kStopSlice);
  }
  m_writing = true;
  return true;
}

// The order matters: the broken mark is set before m_writing is cleared, so the next writer finds
// it, and the socket is shut down while Detach is still waiting, so its owner has not closed it
// yet.
void SharedRelay::EndWrite(SOCKET link, Wait result) {
  if (result != Wait::kDone) {
    // Part of a frame may be out: nothing else may follow it on this link.
    m_broken = true;
    shutdown(link, SD_BOTH);
  }
  Monitor::Hold hold(m_queue);
  m_writing = false;
  m_queue.NotifyAll();
}

void SharedRelay::Work() {
  for (;;) {
    Ask ask;
    {
      Monitor::Hold hold(m_queue);
      while (m_asks.empty() && !m_stopping) m_queue.Wait(1000);
      if (m_stopping) return;
      ask = std::move(m_asks.front());
      m_asks.pop_front();
      // Counted under the same hold as the removal, so the sum that Take checks does not dip in
      // between.
      ++m_working;
    }
    std::string body;
    int status = m_view.Answer(ask.message, body);
    if (body.size() > kMaxAnswerBody) {
      NET_LOG(NET_LOG_WARNING, "net: an answer of %u bytes for the personal page is too large",
              static_cast<unsigned>(body.size()));
      status = 500;
      body.clear();
    }
    {
      // Free before the answer is written: the service sends its next
      // request as soon as it has this answer.
      Monitor::Hold hold(m_queue);
      --m_working;
    }
    try {
      Answer(ask.generation, ask.id, status, body, m_interrupt);
    } catch (...) {
      NET_LOG(NET_LOG_WARNING, "net: an answer for the personal page was not sent (0x%08x)",
              static_cast<unsigned>(KEL::ResultFromException()));
    }
  }
}

void SharedRelay::Answer(uint64 generation, const std::string& id, int status, const std::string& body,
                         const std::atomic<bool>& stop) {
  // The size counts the body's bytes, which tells the reader where the body ends and the next line
  // begins.
  std::string frame = EncodeLine("ANSWER", {{"id", id},
                                            {"status", std::to_string(status)},
                                            {"size", std::to_string(body.size())}});
  frame += body;
  SOCKET link;
  {
    Monitor::Hold hold(m_queue);
    if (!BeginWrite(&generation, stop)) return;
    link = m_link;
  }
  Wait result = Wait::kDone;
  // A frame of 200000 bytes goes out as three pieces of 65536 and one of 3392, each with its own
  // timeout.
  for (size_t at = 0; at < frame.size() && result == Wait::kDone; at += kAnswerPiece) {
    result = SendAll(link, frame.substr(at, kAnswerPiece), kAnswerSendTimeout, stop);
    // Detach interrupts an answer that another thread's Take writes too.
    if (result == Wait::kDone && m_interrupt) result = Wait::kStopped;
  }
  if (result != Wait::kDone) {
    NET_LOG(NET_LOG_WARNING, "net: an answer of %u bytes for the personal page could not be written whole; "
            "the link ends", static_cast<unsigned>(frame.size()));
  }
  EndWrite(link, result);
}

}  // namespace net
