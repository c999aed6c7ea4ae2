/*
 * Builds a page's URL from the module's path, read into a growing buffer, and the decimal id.
 */
#include "page_url.h"

#include <stdio.h>

#include <string>

namespace tovemo {

BSTR MakePageUrl(HMODULE module, UINT pageId) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return nullptr;
    // A length equal to the buffer size means a truncated path, so 260 characters become 520 and
    // the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return nullptr;
    path.resize(path.size() * 2);
  }
  wchar_t id[16];
  swprintf(id, 16, L"/%u", pageId);
  std::wstring url = L"res://" + path + id;
  return SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
}

}  // namespace tovemo
