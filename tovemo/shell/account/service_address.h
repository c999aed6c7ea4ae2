// Where the Tovemo network service lives, as "tovemo-service.ini" beside the
// program says ([service]: registration_host, registration_port, node_port,
// web_host, web_port, web_domain), and the addresses the program builds from
// it.
#pragma once

#include <string>

namespace tovemo {

class ServiceAddress {
 public:
  // The shipped defaults.
  ServiceAddress();

  // Reads the file; missing keys keep their defaults. False when the file
  // does not exist.
  bool Load(const std::wstring& iniPath);
  // The file beside the running program.
  static std::wstring DefaultFile();

  const std::wstring& RegistrationHost() const { return m_registrationHost; }
  unsigned RegistrationPort() const { return m_registrationPort; }
  // The node server's port, on the registration host.
  unsigned NodePort() const { return m_nodePort; }
  const std::wstring& WebHost() const { return m_webHost; }
  unsigned WebPort() const { return m_webPort; }
  const std::wstring& WebDomain() const { return m_webDomain; }

  // "http://<registration host>[:port]/version".
  std::wstring VersionUrl() const;
  // "http://<web host>[:port]" + path ("/forgotpassword", "/downloads").
  std::wstring WebPage(const std::wstring& path) const;
  // "http://<name>.<web domain>[:port]" for a name that passes the user-name
  // rule; empty for any other name (so nothing of an unchecked name reaches
  // a link or the shell).
  std::wstring PersonalPage(const std::wstring& userName) const;

 private:
  std::wstring m_registrationHost;
  unsigned m_registrationPort;
  unsigned m_nodePort;
  std::wstring m_webHost;
  unsigned m_webPort;
  std::wstring m_webDomain;
};

}  // namespace tovemo
