// Where the program finds the network service: section [service] of
// "tovemo-service.ini" beside the program (the registration host and the
// node server's port).
#pragma once

#include <string>

namespace tovemo {

struct ServiceSettings {
  std::wstring m_registrationHost;  // empty when the file names none
  unsigned short m_nodePort = 81;

  // The file beside the program; missing keys keep the defaults.
  static ServiceSettings Read();
  static ServiceSettings ReadFile(const std::wstring& path);
};

}  // namespace tovemo
