/*
 * Puts a program on the authorised list of the current Windows Firewall profile unless an enabled
 * entry is already there. The overload without arguments supplies the running executable, the
 * program title and a log to standard output, and the other overload does the work: profile,
 * check, then add. Each helper logs its own failure and returns the HRESULT, so the first failure
 * ends the sequence. The path travels twice, as a Bstr for the COM calls and as a wide string for
 * the log lines.
 */
#include "firewall.h"

#include <io.h>
#include <netfw.h>
#include <objbase.h>

#include <cstdio>

#include "resource_module.h"
#include "skinpak/resource_ids.h"
#include "winkit/bstr.h"
#include "winkit/com_ptr.h"
#include "winkit/window.h"

namespace tovemo {
namespace {

// The firewall manager and a new authorised application, by class.
const CLSID kFirewallManagerClass = {0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
const IID kFirewallManagerIid = {0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};
const CLSID kAuthorizedApplicationClass = {0xEC9846B3, 0x2762, 0x4A6B, {0xA2, 0x14, 0x6A, 0xCB, 0x60, 0x34, 0x62, 0xD2}};
const IID kAuthorizedApplicationIid = {0xB5E64FFA, 0xC2C5, 0x444E, {0xA3, 0x01, 0xFB, 0x5E, 0x00, 0x01, 0x80, 0x50}};

// The code is printed as eight hex digits, so E_POINTER from get_LocalPolicy reads
// "get_LocalPolicy failed: 0x80004003". The buffer holds 95 characters and the terminator; a
// longer `what` is cut, and the newline goes with it.
std::string Code(const char* what, HRESULT hr) {
  char line[96];
  std::snprintf(line, sizeof(line), "%s failed: 0x%08lx\n", what, static_cast<unsigned long>(hr));
  return line;
}

// `format` must contain "%s": without it find returns npos and replace throws. The path is put in
// as text and not through printf, so percent signs in it stay as they are.
std::string Named(const char* format, const std::wstring& path) {
  std::string utf8;
  // The first call measures and the second converts. The length is passed explicitly, so no
  // terminator is counted or written.
  int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
  if (size > 0) {
    utf8.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), &utf8[0], size, nullptr, nullptr);
  }
  std::string line(format);
  line.replace(line.find("%s"), 2, utf8);
  return line;
}

// On S_OK the caller owns the reference in `*profile`. A success code that comes with a null
// pointer is turned into E_POINTER at every step, so callers need to test nothing but the HRESULT.
HRESULT CurrentProfile(INetFwProfile** profile, const FirewallLog& log) {
  winkit::ComPtr<INetFwMgr> manager;
  HRESULT hr = CoCreateInstance(kFirewallManagerClass, nullptr, CLSCTX_INPROC_SERVER, kFirewallManagerIid,
                                manager.ReceiveVoid());
  if (FAILED(hr) || !manager.Get()) {
    log(Code("CoCreateInstance", FAILED(hr) ? hr : E_POINTER));
    return FAILED(hr) ? hr : E_POINTER;
  }
  winkit::ComPtr<INetFwPolicy> policy;
  hr = manager->get_LocalPolicy(policy.Receive());
  if (FAILED(hr) || !policy.Get()) {
    log(Code("get_LocalPolicy", FAILED(hr) ? hr : E_POINTER));
    return FAILED(hr) ? hr : E_POINTER;
  }
  hr = policy->get_CurrentProfile(profile);
  if (FAILED(hr) || !*profile) {
    log(Code("get_CurrentProfile", FAILED(hr) ? hr : E_POINTER));
    return FAILED(hr) ? hr : E_POINTER;
  }
  return S_OK;
}

// S_OK with `enabled` false covers both a missing entry and one that is switched off; a failure
// code means that the state could not be read.
HRESULT IsEnabled(INetFwProfile* profile, const winkit::Bstr& path, const std::wstring& pathText, bool& enabled,
                  const FirewallLog& log) {
  enabled = false;
  winkit::ComPtr<INetFwAuthorizedApplications> applications;
  HRESULT hr = profile->get_AuthorizedApplications(applications.Receive());
  if (FAILED(hr) || !applications.Get()) {
    log(Code("get_AuthorizedApplications", FAILED(hr) ? hr : E_POINTER));
    return FAILED(hr) ? hr : E_POINTER;
  }
  winkit::ComPtr<INetFwAuthorizedApplication> application;
  // A failing lookup is how the collection reports an unlisted path, so it counts as an answer and
  // not as an error, and the caller goes on to Add.
  if (FAILED(applications->Item(path.Get(), application.Receive())) || !application.Get()) {
    log(Named("Authorized application %s is disabled in the firewall.\n", pathText));
    return S_OK;
  }
  VARIANT_BOOL on = VARIANT_FALSE;
  hr = application->get_Enabled(&on);
  if (FAILED(hr)) {
    log(Code("get_Enabled", hr));
    return hr;
  }
  // VARIANT_TRUE is -1, so the value is compared with VARIANT_FALSE and not with 1.
  enabled = on != VARIANT_FALSE;
  log(Named(enabled ? "Authorized application %s is enabled in the firewall.\n"
                    : "Authorized application %s is disabled in the firewall.\n",
            pathText));
  return S_OK;
}

HRESULT Add(INetFwProfile* profile, const winkit::Bstr& path, const winkit::Bstr& title, const std::wstring& pathText,
            const FirewallLog& log) {
  winkit::ComPtr<INetFwAuthorizedApplications> applications;
  HRESULT hr = profile->get_AuthorizedApplications(applications.Receive());
  if (FAILED(hr) || !applications.Get()) {
    log(Code("get_AuthorizedApplications", FAILED(hr) ? hr : E_POINTER));
    return FAILED(hr) ? hr : E_POINTER;
  }
  winkit::ComPtr<INetFwAuthorizedApplication> application;
  hr = CoCreateInstance(kAuthorizedApplicationClass, nullptr, CLSCTX_INPROC_SERVER, kAuthorizedApplicationIid,
                        application.ReceiveVoid());
  if (FAILED(hr) || !application.Get()) {
    log(Code("CoCreateInstance", FAILED(hr) ? hr : E_POINTER));
    return FAILED(hr) ? hr : E_POINTER;
  }
  // The entry is filled in before it joins the collection: the image path is the key under which
  // IsEnabled looks it up at the next start.
  if (FAILED(hr = application->put_ProcessImageFileName(path.Get()))) {
    log(Code("put_ProcessImageFileName", hr));
    return hr;
  }
  if (FAILED(hr = application->put_Name(title.Get()))) {
    log(Code("put_Name", hr));
    return hr;
  }
  if (FAILED(hr = applications->Add(application.Get()))) {
    log(Code("Add", hr));
    return hr;
  }
  log(Named("Authorized application %s is now enabled in the firewall.\n", pathText));
  return S_OK;
}

// Balances its own initialisation: the job's thread already runs COM.
class ComScope {
 public:
  // On a thread that already runs COM in the same mode this gives S_FALSE, which is a success and
  // needs its own CoUninitialize. RPC_E_CHANGED_MODE is a failure and must not be balanced.
  ComScope() : m_hr(CoInitialize(nullptr)) {}
  ~ComScope() {
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT m_hr;
};

}  // namespace

HRESULT AuthorizeInFirewall(const std::wstring& imagePath, const std::wstring& title, const FirewallLog& log) {
  try {
    // Declared first so that it is destroyed last, after the interface pointer below has been
    // released.
    ComScope com;
    // An empty path or title is refused like a failed allocation.
    winkit::Bstr path, name;
    if (imagePath.empty() || title.empty() || FAILED(path.Assign(imagePath)) || FAILED(name.Assign(title))) {
      log(Code("SysAllocString", E_OUTOFMEMORY));
      return E_OUTOFMEMORY;
    }
    winkit::ComPtr<INetFwProfile> profile;
    HRESULT hr = CurrentProfile(profile.Receive(), log);
    if (FAILED(hr)) return hr;
    bool enabled = false;
    hr = IsEnabled(profile.Get(), path, imagePath, enabled, log);
    if (FAILED(hr)) {
      log(Code("WindowsFirewallAppIsEnabled", hr));
      return hr;
    }
    if (enabled) return S_OK;
    return Add(profile.Get(), path, name, imagePath, log);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT AuthorizeInFirewall() {
  // A line in one write: the runtime writes an unbuffered stream (the
  // standard output on a character device) a character at a time, asking
  // Wine's server each time whether it is a console.
  const FirewallLog toStandardOutput = [](const std::string& line) {
    // _write goes past the stdio buffer, so text still waiting there is flushed first to keep the
    // lines in order.
    std::fflush(stdout);
    _write(_fileno(stdout), line.data(), static_cast<unsigned>(line.size()));
  };
  std::wstring path;
  if (!ModulePath(nullptr, path)) {
    toStandardOutput(Code("GetModuleFileName", HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)));
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  }
  return AuthorizeInFirewall(path, winkit::LoadResourceString(IDS_PROGRAM_TITLE), toStandardOutput);
}

}  // namespace tovemo
