/*
 * Keeps one shell-link object for the process and uses it through two interfaces: one loads the
 * shortcut file, the other reads the target from what was loaded. Because a load replaces the
 * object's state, ResolveShortcut holds the lock over both steps. The lock does not cover
 * g_resolver itself, so InitShortcutResolver must finish before the first resolution and
 * ShutdownShortcutResolver must wait until the last has returned.
 */
#include "files/shortcut_resolver.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <wchar.h>

#include <new>

#include "files/file_system_layer.h"
#include "kel/runtime.h"
#include "runtime/mutex_hold.h"

namespace kelcore {
namespace {

// Owns the lock and one counted reference for each interface.
struct ShortcutResolver {
  KEL_Mutex* lock = nullptr;
  IPersistFile* persistFile = nullptr;
  IUnknown* shellLink = nullptr;  // IShellLinkW, or IShellLinkA before NT
  bool comInitialized = false;
};

ShortcutResolver* g_resolver = nullptr;

constexpr DWORD kMaxTarget = 260;

// The casts rely on InitShortcutResolver having asked for the interface by the same platform test.
HRESULT TargetOf(IUnknown* shellLink, std::wstring& target) {
  wchar_t path[kMaxTarget];
  // If GetPath succeeds without storing a path, the text stays empty and the last line turns that
  // into a failure.
  path[0] = 0;
  if (IsNTPlatform()) {
    IShellLinkW* link = static_cast<IShellLinkW*>(shellLink);
    HRESULT hr = link->Resolve(nullptr, SLR_NO_UI);
    if (FAILED(hr)) return hr;
    hr = link->GetPath(path, kMaxTarget, nullptr, SLGP_UNCPRIORITY);
    if (FAILED(hr)) return hr;
    // A "?" cannot be in a path: the shell kept only an ANSI copy of it
    // (Wine does), while the item list has every character.
    if (wcschr(path, L'?')) {
      PIDLIST_ABSOLUTE items = nullptr;
      wchar_t full[MAX_PATH];
      if (SUCCEEDED(link->GetIDList(&items)) && items &&
          FileSystem().pathFromIDList(items, full))
        lstrcpynW(path, full, kMaxTarget);
      CoTaskMemFree(items);
    }
  } else {
    IShellLinkA* link = static_cast<IShellLinkA*>(shellLink);
    HRESULT hr = link->Resolve(nullptr, SLR_NO_UI);
    if (FAILED(hr)) return hr;
    char ansi[kMaxTarget];
    ansi[0] = 0;
    hr = link->GetPath(ansi, kMaxTarget, nullptr, SLGP_UNCPRIORITY);
    if (FAILED(hr)) return hr;
    // The length of -1 converts the terminator too, so even an empty path gives 1 and only a
    // failed conversion gives 0.
    if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, path, kMaxTarget) <= 0) return E_FAIL;
  }
  path[kMaxTarget - 1] = 0;
  target.assign(path);
  return target.empty() ? E_FAIL : S_OK;
}

}  // namespace

qvresult InitShortcutResolver() {
  if (g_resolver) return g_resolver->persistFile ? KEL_OK : KEL_E_FAIL;
  ShortcutResolver* resolver = new (std::nothrow) ShortcutResolver;
  if (!resolver) return KEL_E_OUTOFMEMORY;
  // S_FALSE, for COM already initialised on this thread, counts as success and also needs its
  // CoUninitialize.
  resolver->comInitialized = SUCCEEDED(CoInitialize(nullptr));
  resolver->lock = KEL_MutexCreate();
  const IID& linkInterface = IsNTPlatform() ? IID_IShellLinkW : IID_IShellLinkA;
  void* link = nullptr;
  if (resolver->lock && SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr,
                                                   CLSCTX_INPROC_SERVER, linkInterface, &link))) {
    resolver->shellLink = static_cast<IUnknown*>(link);
    void* persist = nullptr;
    if (SUCCEEDED(resolver->shellLink->QueryInterface(IID_IPersistFile, &persist)))
      resolver->persistFile = static_cast<IPersistFile*>(persist);
  }
  // Stored even when incomplete, so later calls report the failure without trying again.
  g_resolver = resolver;
  return resolver->persistFile ? KEL_OK : KEL_E_FAIL;
}

void ShutdownShortcutResolver() {
  ShortcutResolver* resolver = g_resolver;
  if (!resolver) return;
  g_resolver = nullptr;
  if (resolver->lock) KEL_MutexDestroy(resolver->lock);
  if (resolver->persistFile) resolver->persistFile->Release();
  if (resolver->shellLink) resolver->shellLink->Release();
  // Must follow the releases, since COM may unload the object's server here, and must run on the
  // thread that initialised it.
  if (resolver->comInitialized) CoUninitialize();
  delete resolver;
}

qvresult ResolveShortcut(const std::wstring& shortcut, std::wstring& target) {
  ShortcutResolver* resolver = g_resolver;
  if (!resolver || !resolver->persistFile || !resolver->shellLink) return KEL_E_FAIL;
  target.reserve(kMaxTarget);
  MutexHold hold(resolver->lock);
  if (FAILED(resolver->persistFile->Load(shortcut.c_str(), STGM_READ))) return KEL_E_FAIL;
  // A separate string keeps the caller's text unchanged when the resolution fails.
  std::wstring found;
  if (FAILED(TargetOf(resolver->shellLink, found))) return KEL_E_FAIL;
  target.swap(found);
  return KEL_OK;
}

}  // namespace kelcore
