/*
 * Holds the hosts, ports and domain of the service and builds the program's web addresses from
 * them. The constructor sets usable defaults, Load replaces those the ini file gives, and the URL
 * methods only join the stored parts.
 */
#include "service_address.h"

#include <windows.h>

#include <vector>

#include "account_rules.h"

namespace tovemo {

namespace {

// Port 80 is the default for http and is left out, as is 0; 8080 gives ":8080".
std::wstring PortPart(unsigned port) { return port == 80 || port == 0 ? std::wstring() : L":" + std::to_wstring(port); }

// A missing key and one holding only blanks both give the fallback.
std::wstring ReadText(const std::wstring& path, const wchar_t* key, const std::wstring& fallback) {
  wchar_t buffer[512];
  GetPrivateProfileStringW(L"service", key, fallback.c_str(), buffer, 512, path.c_str());
  std::wstring text = TrimText(buffer);
  return text.empty() ? fallback : text;
}

// A value outside 1 to 65535 gives the fallback: 0 or 70000 leaves the port as it was.
unsigned ReadPort(const std::wstring& path, const wchar_t* key, unsigned fallback) {
  UINT port = GetPrivateProfileIntW(L"service", key, static_cast<INT>(fallback), path.c_str());
  return port > 0 && port <= 65535 ? port : fallback;
}

}  // namespace

ServiceAddress::ServiceAddress()
    : m_registrationHost(L"127.0.0.1"), m_registrationPort(80), m_nodePort(81), m_webHost(L"127.0.0.1"), m_webPort(80),
      m_webDomain(L"tovemo.localhost") {}

bool ServiceAddress::Load(const std::wstring& iniPath) {
  // Checked first because the profile functions just return their fallback for a missing file.
  if (GetFileAttributesW(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // The current value serves as each key's fallback, so a second Load keeps what the first one
  // set.
  m_registrationHost = ReadText(iniPath, L"registration_host", m_registrationHost);
  m_registrationPort = ReadPort(iniPath, L"registration_port", m_registrationPort);
  m_nodePort = ReadPort(iniPath, L"node_port", m_nodePort);
  m_webHost = ReadText(iniPath, L"web_host", m_webHost);
  m_webPort = ReadPort(iniPath, L"web_port", m_webPort);
  m_webDomain = ReadText(iniPath, L"web_domain", m_webDomain);
  return true;
}

std::wstring ServiceAddress::DefaultFile() {
  std::vector<wchar_t> buffer(4096);
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A length equal to the buffer's size means the path was cut off, so no path is returned.
  if (length == 0 || length >= buffer.size()) return std::wstring();
  std::wstring path(buffer.data(), length);
  size_t slash = path.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"tovemo-service.ini";
}

std::wstring ServiceAddress::VersionUrl() const {
  return L"http://" + m_registrationHost + PortPart(m_registrationPort) + L"/version";
}

std::wstring ServiceAddress::WebPage(const std::wstring& path) const {
  return L"http://" + m_webHost + PortPart(m_webPort) + path;
}

std::wstring ServiceAddress::PersonalPage(const std::wstring& userName) const {
  if (!IsSignInName(userName)) return std::wstring();
  return L"http://" + userName + L"." + m_webDomain + PortPart(m_webPort);
}

}  // namespace tovemo
