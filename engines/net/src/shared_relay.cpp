#include "shared_relay.h"

#include "kelhelpers/errors.h"
#include "net_log.h"

namespace net {

namespace {

constexpr size_t kWorkers = 2;

}  // namespace

SharedRelay::SharedRelay(repos::IRepository* repository) : m_view(repository) {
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
}

void SharedRelay::Detach() {
  {
    Monitor::Hold hold(m_queue);
    ++m_generation;
    m_link = INVALID_SOCKET;
    m_asks.clear();
  }
  // An answer being written is finished first; later ones see the new generation.
  Monitor::Hold sending(m_sending);
}

void SharedRelay::Take(const Message& ask) {
  int64 number = 0;
  if (!FieldNumber(ask, "id", 1, 2147483647, number)) {
    NET_LOG(NET_LOG_WARNING, "net: a request for the personal page without an id is dropped");
    return;
  }
  uint64 generation;
  {
    Monitor::Hold hold(m_queue);
    generation = m_generation;
    if (m_asks.size() + m_working < kMaxRelayedAsks) {
      m_asks.push_back({generation, std::to_string(number), ask});
      m_queue.NotifyAll();
      return;
    }
  }
  Answer(generation, std::to_string(number), 503, std::string());
}

Wait SharedRelay::Send(SOCKET link, const std::string& data, uint32 timeoutMs, const std::atomic<bool>& stop) {
  Monitor::Hold sending(m_sending);
  return SendAll(link, data, timeoutMs, stop);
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
      Answer(ask.generation, ask.id, status, body);
    } catch (...) {
      NET_LOG(NET_LOG_WARNING, "net: an answer for the personal page was not sent (0x%08x)",
              static_cast<unsigned>(KEL::ResultFromException()));
    }
  }
}

void SharedRelay::Answer(uint64 generation, const std::string& id, int status, const std::string& body) {
  std::string frame = EncodeLine("ANSWER", {{"id", id},
                                            {"status", std::to_string(status)},
                                            {"size", std::to_string(body.size())}});
  frame += body;
  Monitor::Hold sending(m_sending);
  SOCKET link;
  {
    Monitor::Hold hold(m_queue);
    if (generation != m_generation || m_link == INVALID_SOCKET) return;
    link = m_link;
  }
  if (SendAll(link, frame, kAnswerSendTimeout, m_never) != Wait::kDone) {
    NET_LOG(NET_LOG_WARNING, "net: an answer for the personal page could not be written");
  }
}

}  // namespace net
