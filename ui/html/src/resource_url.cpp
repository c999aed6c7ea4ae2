#include "html/resource_url.h"

#include <urlmon.h>
#include <winhttp.h>

#include "html/text.h"

namespace html {

namespace {

bool IsNameOfType(const std::wstring& segment) {
  if (segment.empty()) return false;
  for (wchar_t c : segment) {
    if (c == '.' || c == '\\' || c == ':' || c == '/') return false;
  }
  return true;
}

// A resource name or type: a number below 65536 is an ordinal.
LPCWSTR ResourceId(const std::wstring& text) {
  // More than five characters cannot be a plain ordinal, and the bound keeps the sum from
  // overflowing. "23" becomes ordinal 23, while "0" and "70000" stay names. For a name the result
  // points into the given string, which must outlive its use.
  if (text.empty() || text.size() > 5) return text.c_str();
  unsigned long value = 0;
  for (wchar_t c : text) {
    if (c < '0' || c > '9') return text.c_str();
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value > 0 && value < 65536 ? MAKEINTRESOURCEW(value) : text.c_str();
}

class LibraryHold {
 public:
  // Mapped as data, the module gives access to its resources without running its code. A failed
  // load leaves null, which callers must test through Get.
  explicit LibraryHold(const std::wstring& path)
      : m_module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~LibraryHold() {
    if (m_module) FreeLibrary(m_module);
  }
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
  HMODULE Get() const { return m_module; }

 private:
  HMODULE m_module;
};

// Owns one WinHTTP handle and closes it on destruction. Copying is disabled because two owners
// would close the same handle twice.
class Internet {
 public:
  explicit Internet(HINTERNET handle) : m_handle(handle) {}
  ~Internet() {
    if (m_handle) WinHttpCloseHandle(m_handle);
  }
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  HINTERNET Get() const { return m_handle; }
  HINTERNET Release() {
    HINTERNET handle = m_handle;
    m_handle = nullptr;
    return handle;
  }

 private:
  HINTERNET m_handle;
};

HRESULT LastError() {
  DWORD error = GetLastError();
  // An error code of zero would convert to a success value, so it is replaced by E_FAIL.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

bool HasScheme(const std::wstring& url, const wchar_t* scheme) {
  return StartsWithIgnoreCase(url, scheme) && url.size() > wcslen(scheme) && url[wcslen(scheme)] == ':';
}

bool ParseResUrl(const std::wstring& url, ResUrl* out) {
  if (!StartsWithIgnoreCase(url, L"res://")) return false;
  std::wstring rest = url.substr(6);
  size_t slash = rest.rfind(L'/');
  if (slash == std::wstring::npos || slash + 1 >= rest.size() || slash == 0) return false;
  out->name = rest.substr(slash + 1);
  out->module = rest.substr(0, slash);
  out->type.clear();
  size_t typeSlash = out->module.rfind(L'/');
  if (typeSlash != std::wstring::npos && IsNameOfType(out->module.substr(typeSlash + 1))) {
    out->type = out->module.substr(typeSlash + 1);
    out->module = out->module.substr(0, typeSlash);
  }
  return !out->module.empty();
}

std::wstring ResolveUrl(const std::wstring& base, const std::wstring& relative) {
  // A scheme is two or more letters before ':' (one letter is a drive).
  size_t colon = relative.find(L':');
  if (colon != std::wstring::npos && colon >= 2) {
    bool scheme = true;
    for (size_t i = 0; i < colon; ++i) {
      wchar_t c = AsciiLower(relative[i]);
      if (!((c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) {
        scheme = false;
      }
    }
    if (scheme) return relative;
  }
  ResUrl res;
  if (ParseResUrl(base, &res)) return L"res://" + res.module + L"/" + relative;
  if (!relative.empty() && relative[0] == '/') {
    size_t start = base.find(L"://");
    size_t host = start == std::wstring::npos ? std::wstring::npos : base.find(L'/', start + 3);
    return host == std::wstring::npos ? base + relative : base.substr(0, host) + relative;
  }
  // Other references replace what follows the last slash of the base. Segments such as ".." are
  // joined as they stand.
  size_t folder = base.rfind(L'/');
  return folder == std::wstring::npos ? relative : base.substr(0, folder + 1) + relative;
}

HRESULT LoadResource(const std::wstring& url, size_t limit, std::string* bytes) {
  ResUrl res;
  if (!ParseResUrl(url, &res)) return INET_E_INVALID_URL;
  LibraryHold library(res.module);
  if (!library.Get()) return INET_E_RESOURCE_NOT_FOUND;
  LPCWSTR type = res.type.empty() ? MAKEINTRESOURCEW(23) : ResourceId(res.type);
  HRSRC found = FindResourceW(library.Get(), ResourceId(res.name), type);
  if (!found) return INET_E_RESOURCE_NOT_FOUND;
  DWORD size = SizeofResource(library.Get(), found);
  if (size > limit) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  // The leading colons select the Windows function; without them the name would mean this
  // function.
  HGLOBAL loaded = ::LoadResource(library.Get(), found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return INET_E_RESOURCE_NOT_FOUND;
  // The data lies in the mapped module, which is released when library goes out of scope, so it
  // has to be copied. The explicit size keeps embedded zero bytes.
  bytes->assign(static_cast<const char*>(data), size);
  return S_OK;
}

bool IsLoopbackHost(const std::wstring& host) {
  std::wstring name = ToLower(host);
  if (name == L"localhost" || name == L"[::1]" || name == L"::1") return true;
  // 127.x.y.z written as four decimal parts.
  if (name.compare(0, 4, L"127.") != 0) return false;
  int dots = 0, digits = 0;
  for (wchar_t c : name) {
    if (c == '.') {
      if (!digits) return false;
      ++dots;
      digits = 0;
    } else if (c >= '0' && c <= '9' && ++digits <= 3) {
    } else {
      return false;
    }
  }
  return dots == 3 && digits > 0;
}

bool IsLoopbackHttp(const std::wstring& url) {
  if (!StartsWithIgnoreCase(url, L"http://")) return false;
  size_t start = 7;
  size_t end = url.find_first_of(L"/?#\\", start);
  std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  // User information could name another host than the one checked here.
  if (authority.empty() || authority.find(L'@') != std::wstring::npos) return false;
  std::wstring host;
  if (authority[0] == '[') {
    size_t close = authority.find(L']');
    if (close == std::wstring::npos) return false;
    // The brackets stay on, since IsLoopbackHost knows the form [::1]; the colons inside must not
    // be taken for a port separator.
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(L':'));
  }
  return IsLoopbackHost(host);
}

FetchCancel::FetchCancel() { InitializeCriticalSection(&m_lock); }

FetchCancel::~FetchCancel() { DeleteCriticalSection(&m_lock); }

void FetchCancel::Cancel() {
  EnterCriticalSection(&m_lock);
  // Flag and handle change under one lock, so Track cannot store a request in between. Clearing
  // the pointer keeps a second Cancel from closing the handle again.
  m_cancelled = true;
  // Closing the handle of a running synchronous request ends it.
  if (m_request) WinHttpCloseHandle(m_request);
  m_request = nullptr;
  LeaveCriticalSection(&m_lock);
}

bool FetchCancel::Cancelled() {
  EnterCriticalSection(&m_lock);
  bool cancelled = m_cancelled;
  LeaveCriticalSection(&m_lock);
  return cancelled;
}

// Registers the request that Cancel may close, or takes it back when given null. False means
// Cancel came first: the new pointer is not stored, and the caller has to act on that.
bool FetchCancel::Track(void* request) {
  EnterCriticalSection(&m_lock);
  bool ok = !m_cancelled;
  if (ok) m_request = request;
  LeaveCriticalSection(&m_lock);
  return ok;
}

HRESULT FetchHttp(const std::wstring& url, size_t limit, FetchCancel* cancel, std::string* bytes) {
  if (!IsLoopbackHttp(url)) return E_ACCESSDENIED;
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof(parts);
  wchar_t host[256], path[2048];
  // The lengths go in as buffer sizes and come back as the lengths found. A part too long for its
  // buffer makes the call fail.
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  wchar_t extra[1024];
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 1024;
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return INET_E_INVALID_URL;
  // The host the request goes to is checked as well, as the library read it.
  if (!IsLoopbackHost(std::wstring(host, parts.dwHostNameLength))) return E_ACCESSDENIED;
  std::wstring object = std::wstring(path, parts.dwUrlPathLength) + std::wstring(extra, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  Internet session(WinHttpOpen(L"Tovemo", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.Get()) return LastError();
  // In milliseconds: two seconds each to resolve and connect, five each to send and receive.
  WinHttpSetTimeouts(session.Get(), 2000, 2000, 5000, 5000);
  Internet connection(WinHttpConnect(session.Get(), std::wstring(host, parts.dwHostNameLength).c_str(),
                                     parts.nPort, 0));
  if (!connection.Get()) return LastError();
  // This handle is kept raw rather than in an Internet object because Cancel may close it first.
  HINTERNET request = WinHttpOpenRequest(connection.Get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
  if (!request) return LastError();
  if (cancel && !cancel->Track(request)) {
    WinHttpCloseHandle(request);
    return E_ABORT;
  }
  HRESULT hr = S_OK;
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request, nullptr)) {
    hr = LastError();
  }
  if (SUCCEEDED(hr)) {
    DWORD status = 0, size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      hr = LastError();
    } else if (status != 200) {
      hr = INET_E_RESOURCE_NOT_FOUND;
    }
  }
  bytes->clear();
  while (SUCCEEDED(hr)) {
    char buffer[16384];
    DWORD read = 0;
    if (!WinHttpReadData(request, buffer, sizeof(buffer), &read)) {
      hr = LastError();
      break;
    }
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) break;
    // Tested before appending, so the buffer never grows beyond the limit. With a limit of 100000,
    // 98304 bytes held and 16384 read, the fetch stops.
    if (bytes->size() + read > limit) {
      hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
      break;
    }
    bytes->append(buffer, read);
  }
  // Cancel may have closed the handle already.
  bool cancelled = false;
  if (cancel) {
    // Taking the handle back settles ownership: after a true result Cancel no longer finds it and
    // it must be closed here, while false means Cancel has run and closed it.
    cancelled = !cancel->Track(nullptr);
    if (!cancelled) WinHttpCloseHandle(request);
  } else {
    WinHttpCloseHandle(request);
  }
  if (cancelled) return E_ABORT;
  // A failed fetch must not hand out part of a body.
  if (FAILED(hr)) bytes->clear();
  return hr;
}

}  // namespace html
