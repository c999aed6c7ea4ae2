#include "local_connection.h"

#include <httplib.h>

#include <deque>
#include <vector>

#include "framework_thread.h"
#include "image_responder.h"
#include "kelhelpers/errors.h"
#include "monitor.h"
#include "net_log.h"

namespace net {

namespace {

constexpr size_t kServingThreads = 4;
// What a slow or idle client can hold a serving thread for, and with it Stop.
constexpr time_t kReadTimeoutSeconds = 2;
constexpr time_t kKeepAliveSeconds = 1;

// The server's connections are handled on framework threads.
class FrameworkTaskQueue final : public httplib::TaskQueue {
 public:
  FrameworkTaskQueue() {
    for (size_t i = 0; i < kServingThreads; ++i) {
      m_threads.emplace_back(new FrameworkThread([this] { Work(); }));
    }
  }
  ~FrameworkTaskQueue() override { shutdown(); }

  void enqueue(std::function<void()> task) override {
    Monitor::Hold hold(m_monitor);
    m_tasks.push_back(std::move(task));
    m_monitor.NotifyAll();
  }

  // Every queued connection is still served (and so closed) before the
  // threads end.
  void shutdown() override {
    {
      Monitor::Hold hold(m_monitor);
      m_shutdown = true;
      m_monitor.NotifyAll();
    }
    for (auto& thread : m_threads) thread->Join();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        Monitor::Hold hold(m_monitor);
        while (m_tasks.empty() && !m_shutdown) m_monitor.Wait(1000);
        if (m_tasks.empty()) return;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
      }
      task();
    }
  }

  Monitor m_monitor;
  std::deque<std::function<void()>> m_tasks;
  bool m_shutdown = false;
  std::vector<std::unique_ptr<FrameworkThread>> m_threads;
};

}  // namespace

class LocalConnection::Server {
 public:
  explicit Server(repos::IRepository* repository) : m_responder(repository) {
    m_http.new_task_queue = [] { return new FrameworkTaskQueue; };
    m_http.set_read_timeout(kReadTimeoutSeconds, 0);
    m_http.set_write_timeout(kReadTimeoutSeconds, 0);
    m_http.set_keep_alive_timeout(kKeepAliveSeconds);
    m_http.set_payload_max_length(0);
    // Every request is answered before routing: the raw target is parsed,
    // not the decoded path, so escapes cannot smuggle separators, dots or
    // line breaks past the parser.
    m_http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
      } else {
        std::string body;
        response.status = m_responder.Respond(request.target, body);
        if (response.status == 200) response.set_content(body, "image/bmp");
      }
      return httplib::Server::HandlerResponse::Handled;
    });
  }

  int Bind(const std::string& address, uint16 port) {
    if (port == 0) return m_http.bind_to_any_port(address);
    return m_http.bind_to_port(address, port) ? port : -1;
  }

  void Start() {
    m_listener.reset(new FrameworkThread([this] { m_http.listen_after_bind(); }));
    // The server only stops once it runs.
    DWORD started = GetTickCount();
    while (!m_http.is_running() && !m_listener->Finished()) {
      if (GetTickCount() - started > 5000) KEL::ThrowComError(KEL_E_FAIL);
      Sleep(1);
    }
  }

  void Stop() {
    if (!m_listener) return;
    m_http.stop();
    m_listener->Join();
    m_listener.reset();
  }

 private:
  ImageResponder m_responder;
  httplib::Server m_http;
  std::unique_ptr<FrameworkThread> m_listener;
};

LocalConnection::LocalConnection(repos::IRepository* repository, const std::string& address, uint16 port)
    : m_server(new Server(repository)), m_address(address.empty() ? "127.0.0.1" : address) {
  int bound = m_server->Bind(m_address, port);
  if (bound <= 0) {
    NET_LOG(NET_LOG_WARNING, "net: the local connection cannot bind %s:%u", m_address.c_str(), port);
    KEL::ThrowComError(HRESULT_FROM_WIN32(WSAEADDRNOTAVAIL));
  }
  m_port = static_cast<uint16>(bound);
  m_server->Start();
}

LocalConnection::~LocalConnection() { Stop(); }

void LocalConnection::Stop() {
  if (m_server) m_server->Stop();
}

}  // namespace net
