#include "local_connection.h"

#include "bounded_http_server.h"
#include "connection_queue.h"
#include "framework_thread.h"
#include "image_responder.h"
#include "kelhelpers/errors.h"
#include "local_access.h"
#include "monitor.h"
#include "net_log.h"

namespace net {

namespace {

constexpr size_t kServingThreads = 4;
// Connections accepted and waiting for a serving thread.
constexpr size_t kQueuedConnections = 16;
// Answers being built (images decoded and scaled) at once; the others wait.
constexpr size_t kBuildsAtOnce = 2;
// What a slow or idle client can hold a serving thread for, and with it Stop.
constexpr RequestLimits kLimits = {2000, 5000, 30000, 16 * 1024};
constexpr time_t kKeepAliveSeconds = 1;
// Beside the four that cpp-httplib adds (the addresses and ports).
constexpr size_t kMaxHeaders = 32;
constexpr size_t kAddedHeaders = 4;
// Originals are read and sent in pieces of this size.
constexpr size_t kFilePiece = 64 * 1024;

// At most kBuildsAtOnce holders at a time.
class BuildSlot {
 public:
  BuildSlot(Monitor& monitor, size_t& building) : m_monitor(monitor), m_building(building) {
    Monitor::Hold hold(m_monitor);
    while (m_building >= kBuildsAtOnce) m_monitor.Wait(1000);
    ++m_building;
  }
  ~BuildSlot() {
    Monitor::Hold hold(m_monitor);
    --m_building;
    m_monitor.NotifyAll();
  }
  BuildSlot(const BuildSlot&) = delete;
  BuildSlot& operator=(const BuildSlot&) = delete;

 private:
  Monitor& m_monitor;
  size_t& m_building;
};

void SendFile(const std::shared_ptr<OriginalFile>& file, httplib::Response& response) {
  response.set_content_provider(
      static_cast<size_t>(file->Size()), file->ContentType(),
      [file](size_t offset, size_t length, httplib::DataSink& sink) {
        std::string piece(length < kFilePiece ? length : kFilePiece, '\0');
        return file->Read(offset, &piece[0], piece.size()) && sink.write(piece.data(), piece.size());
      });
}

}  // namespace

class LocalConnection::Server {
 public:
  explicit Server(repos::IRepository* repository) : m_responder(repository), m_http(kLimits) {
    m_http.new_task_queue = [] { return new ConnectionQueue(kServingThreads, kQueuedConnections); };
    m_http.set_read_timeout(kLimits.idleMs / 1000, 0);
    m_http.set_write_timeout(kLimits.idleMs / 1000, 0);
    m_http.set_keep_alive_timeout(kKeepAliveSeconds);
    m_http.set_payload_max_length(0);
    // Every request is answered before routing: the raw target is parsed,
    // not the decoded path, so escapes cannot smuggle separators, dots or
    // line breaks past the parser.
    m_http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      try {
        response.status = Answer(request, response);
      } catch (...) {
        KEL::ResultFromException();
        response.body.clear();
        response.status = 500;
      }
      return httplib::Server::HandlerResponse::Handled;
    });
  }

  int Bind(const std::string& address, uint16 port) {
    int bound = port == 0 ? m_http.bind_to_any_port(address) : (m_http.bind_to_port(address, port) ? port : -1);
    if (bound > 0) m_port = static_cast<uint16>(bound);
    return bound;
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

  const std::string& Secret() const { return m_access.Secret(); }

 private:
  // Refusals come first and say nothing: no body, nothing looked up.
  int Answer(const httplib::Request& request, httplib::Response& response) {
    if (request.headers.size() > kMaxHeaders + kAddedHeaders) return 431;
    if (request.headers.count("Host") != 1 || !LocalAccess::IsOwnHost(request.get_header_value("Host"), m_port)) {
      NET_LOG(NET_LOG_DEBUG, "net: a request for another host was refused");
      return 400;
    }
    std::string target;
    if (!m_access.Admits(request.target, target)) {
      NET_LOG(NET_LOG_DEBUG, "net: a request without the local connection's secret was refused");
      return 404;
    }
    if (request.method != "GET" && request.method != "HEAD") return 405;
    ImageAnswer answer;
    int status;
    {
      BuildSlot slot(m_buildMonitor, m_building);
      status = m_responder.Respond(target, answer);
    }
    if (status != 200) return status;
    if (answer.file) {
      SendFile(answer.file, response);
    } else {
      response.body = std::move(answer.body);
      response.set_header("Content-Type", answer.contentType);
    }
    return 200;
  }

  LocalAccess m_access;
  ImageResponder m_responder;
  Monitor m_buildMonitor;
  size_t m_building = 0;
  BoundedHttpServer m_http;
  uint16 m_port = 0;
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

std::string LocalConnection::Host() const {
  return m_address + ":" + std::to_string(m_port) + "/" + m_server->Secret();
}

void LocalConnection::Stop() {
  if (m_server) m_server->Stop();
}

}  // namespace net
