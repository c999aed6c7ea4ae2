// The node's local connection: an HTTP server on the loopback interface
// that answers the views' image URLs from the repository, to the program
// only (see LocalAccess). It binds in its constructor, so its port is known
// at once, and serves on framework threads until Stop, which waits for them.
#pragma once

#include <memory>
#include <string>

#include "repos/repository.h"

namespace net {

class LocalConnection {
 public:
  // Binds address:port (port 0: a free one); a failure is thrown.
  LocalConnection(repos::IRepository* repository, const std::string& address, uint16 port);
  ~LocalConnection();
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;

  const std::string& Address() const { return m_address; }
  uint16 Port() const { return m_port; }
  // "<address>:<port>/<secret>", what the image URLs begin with after "http://".
  std::string Host() const;
  void Stop();

 private:
  class Server;
  std::unique_ptr<Server> m_server;
  std::string m_address;
  uint16 m_port = 0;
};

}  // namespace net
