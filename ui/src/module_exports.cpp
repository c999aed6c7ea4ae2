// The module object of ui.dll and its COM server exports.
#include <windows.h>
#include <objbase.h>

#include <winkit/com_module.h>

#include "class_table.h"
#include "message_window.h"
#include "object_pools.h"
#include "resource_ids.h"
#include "ui.h"

namespace {

const wchar_t kAppId[] = L"{E1D16F2D-0CB2-42C2-9BDF-3AA3DC42562F}";

// Registration runs in the system default locale and restores the thread's own.
class ThreadLocaleScope {
 public:
  explicit ThreadLocaleScope(LCID locale) : m_previous(GetThreadLocale()) { SetThreadLocale(locale); }
  ~ThreadLocaleScope() { SetThreadLocale(m_previous); }
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  LCID m_previous;
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      winkit::ModuleInfo info = {instance, &LIBID_ui, ui::ClassTable(), ui::ClassCount(), IDR_UI, kAppId};
      return SUCCEEDED(winkit::Module().Init(info));
    }
    case DLL_PROCESS_DETACH:
      // A null `reserved` means FreeLibrary: the other libraries are still
      // there, and what waits in the pools is freed; at process exit the
      // process takes it.
      if (!reserved) {
        ui::EmptyObjectPools();
        ui::UnregisterMessageWindowClasses();
      }
      winkit::Module().Term(reserved != nullptr);
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() { return winkit::Module().CanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  return winkit::Module().GetClassObject(clsid, iid, out);
}

STDAPI DllRegisterServer() {
  ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
  return winkit::Module().RegisterServer();
}

STDAPI DllUnregisterServer() {
  ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
  return winkit::Module().UnregisterServer();
}
