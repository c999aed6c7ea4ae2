// The URLs a page loads from: "res://<module path>/[<type>/]<name>" for
// resources of a module file, and http:// on a loopback host for images.
#pragma once

#include <windows.h>

#include <string>

namespace html {

struct ResUrl {
  std::wstring module;  // the module file as written
  std::wstring type;    // empty for RT_HTML
  std::wstring name;
};

bool ParseResUrl(const std::wstring& url, ResUrl* out);
// `relative` against the page at `base`: absolute URLs stay as they are;
// others join the base's folder (for res://, the module).
std::wstring ResolveUrl(const std::wstring& base, const std::wstring& relative);
bool HasScheme(const std::wstring& url, const wchar_t* scheme);

// The bytes of a res:// URL, at most `limit` of them.
// INET_E_INVALID_URL, INET_E_RESOURCE_NOT_FOUND, or
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE).
HRESULT LoadResource(const std::wstring& url, size_t limit, std::string* bytes);

// Whether an http:// URL names a loopback host (127.0.0.0/8, localhost,
// [::1]) without user information.
bool IsLoopbackHttp(const std::wstring& url);
bool IsLoopbackHost(const std::wstring& host);

// Lets another thread end a running fetch at once.
class FetchCancel {
 public:
  FetchCancel();
  ~FetchCancel();
  FetchCancel(const FetchCancel&) = delete;
  FetchCancel& operator=(const FetchCancel&) = delete;
  // Ends the request in flight and every later one.
  void Cancel();
  bool Cancelled();
  // The request handle of the fetch in flight (null when it ends); false
  // when cancelled already.
  bool Track(void* request);

 private:
  CRITICAL_SECTION m_lock;
  void* m_request = nullptr;
  bool m_cancelled = false;
};

// GET of a loopback http:// URL with bounded waits; status 200 only, at
// most `limit` bytes. E_ACCESSDENIED for any other host, E_ABORT when
// cancelled, INET_E_RESOURCE_NOT_FOUND for another status, or the
// transfer's failure.
HRESULT FetchHttp(const std::wstring& url, size_t limit, FetchCancel* cancel, std::string* bytes);

}  // namespace html
