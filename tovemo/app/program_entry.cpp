#include "program_entry.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app_log.h"
#include "application.h"
#include "first_paint_log.h"
#include "application_module.h"
#include "framework.h"
#include "kelhelpers/errors.h"
#include "resource_module.h"
#include "single_instance.h"
#include "winkit/ax_host.h"
#include "winkit/common_controls.h"
#include "winkit/window_boundary.h"
#include "winkit/window_module.h"

namespace tovemo {
namespace {

// Each piece that was started is taken down again, in reverse order, on
// every way out of the entry.
class ResourceModuleScope {
 public:
  explicit ResourceModuleScope(HMODULE module) : m_module(module) { winkit::WindowModule().SetResourceInstance(module); }
  ~ResourceModuleScope() {
    winkit::WindowModule().SetResourceInstance(nullptr);
    FreeLibrary(m_module);
  }
  ResourceModuleScope(const ResourceModuleScope&) = delete;
  ResourceModuleScope& operator=(const ResourceModuleScope&) = delete;

 private:
  HMODULE m_module;
};

class FrameworkScope {
 public:
  explicit FrameworkScope(qvIServiceManager* services) : m_services(services) {}
  ~FrameworkScope() {
    if (m_services) KEL_Shutdown(m_services);
  }
  FrameworkScope(const FrameworkScope&) = delete;
  FrameworkScope& operator=(const FrameworkScope&) = delete;

 private:
  qvIServiceManager* m_services;
};

class ComScope {
 public:
  ComScope() : m_initialised(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (m_initialised) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool m_initialised;
};

class ModuleScope {
 public:
  ModuleScope() : m_result(InitializeModule()) {}
  ~ModuleScope() {
    if (SUCCEEDED(m_result)) TerminateModule();
  }
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;
  bool Ready() const { return SUCCEEDED(m_result) && AppModule().m_application; }

 private:
  HRESULT m_result;
};

}  // namespace

int ProgramEntry(int showState) {
  if (AppLogOn(kLogDebug)) KEL_LogPrint("entry: %ld ms after the process started", FirstPaintLog::SinceProcessStart());
  if (!IsFirstInstance()) {
    BringRunningInstanceForward();
    return 0;
  }

  HMODULE resources = LoadFromProgramFolder(kResourceModuleName);
  if (!resources) {
    ShowMissingResourceModule();
    return 1;
  }
  ResourceModuleScope resourceScope(resources);

  qvIServiceManager* services = nullptr;
  try {
    services = StartFramework();
  } catch (...) {
    // Nothing is shown: the framework's failure leaves no reliable strings.
    // Its log went with it: the debugger's output has the line.
    winkit::ReportCaughtFailure(L"tovemo: starting the framework");
    return 1;
  }
  FrameworkScope frameworkScope(services);
  if (AppLogOn(kLogDebug)) KEL_LogPrint("framework: started %ld ms after the process started", FirstPaintLog::SinceProcessStart());

  ComScope com;
  DefWindowProcW(nullptr, WM_NULL, 0, 0);
  // Every class the templates use (hot key, list view, extended combo,
  // date picker, progress bar), not only the bars.
  winkit::InitCommonControlClasses();
  // The view controls' host windows; a failure shows when a view is made.
  winkit::RegisterAxHostClasses();

  ModuleScope module;
  if (!module.Ready()) return 1;
  return AppModule().m_application->Run(showState);
}

}  // namespace tovemo
