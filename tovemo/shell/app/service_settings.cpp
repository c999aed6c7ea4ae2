/*
 * Reads the registration host and the node port with the Windows profile functions.
 */
#include "service_settings.h"

#include <windows.h>

#include "resource_module.h"

namespace tovemo {

ServiceSettings ServiceSettings::ReadFile(const std::wstring& path) {
  ServiceSettings settings;
  wchar_t host[256] = {};
  GetPrivateProfileStringW(L"service", L"registration_host", L"", host, 256, path.c_str());
  settings.m_registrationHost = host;
  const UINT port = GetPrivateProfileIntW(L"service", L"node_port", settings.m_nodePort, path.c_str());
  // Port 0 and values above 65535 keep the default; without the upper bound the cast would turn
  // 65617 into 81.
  if (port > 0 && port <= 0xFFFF) settings.m_nodePort = static_cast<unsigned short>(port);
  return settings;
}

ServiceSettings ServiceSettings::Read() {
  const std::wstring folder = ProgramFolder();
  if (folder.empty()) return ServiceSettings();
  return ReadFile(folder + L"tovemo-service.ini");
}

}  // namespace tovemo
