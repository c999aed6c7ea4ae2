// The service stand-in run for one test under Wine: started through Wine's
// launching of host programs with free ports, an account store in memory,
// the test controls on and a bounded lifetime. It tells its ports over a
// connection of ours and stops as soon as that connection closes (the
// destructor, or this process ending).
#pragma once

#include <winsock2.h>

#include <string>

class RunningService {
 public:
  // `options` are appended to the service's command line.
  explicit RunningService(const std::string& options = std::string());
  ~RunningService();
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  // Whether it started and told its ports; `Problem` says why not.
  bool Ready() const { return m_nodePort != 0; }
  const std::string& Problem() const { return m_problem; }
  unsigned short NodePort() const { return m_nodePort; }
  unsigned short WebPort() const { return m_webPort; }
  unsigned short RegistrationPort() const { return m_registrationPort; }

  // A test control ("action=kick&user=alice&code=99"): the count it
  // answers, or -1.
  int Control(const std::string& fields) const;
  // One line to the node server and its answer line (without "\n").
  std::string Ask(const std::string& line) const;

 private:
  SOCKET m_announce = INVALID_SOCKET;
  unsigned short m_nodePort = 0, m_webPort = 0, m_registrationPort = 0;
  std::string m_problem;
};

// One raw HTTP request to 127.0.0.1:port (the whole request, closing the
// connection): the status (0 when no answer came), the status line with the
// headers, and the body. `source` (host order) is a loopback address to send
// from, 0 for the usual one.
int HttpExchange(unsigned short port, const std::string& request, std::string& head, std::string& body,
                 unsigned long source = 0);
// The value of a header in the head of HttpExchange, empty when absent.
std::string HeaderValue(const std::string& head, const std::string& name);
// An HTTP GET on 127.0.0.1:port with the raw target (and that Host); the
// status (0 when no answer came) and the body.
int HttpGet(unsigned short port, const std::string& target, std::string& body, std::string* contentType = nullptr);
// The same for a request given whole; the connection's end ends the answer.
int HttpRequest(unsigned short port, const std::string& request, std::string& body,
                std::string* contentType = nullptr);
