/*
 * Runs the program from start-up to exit code and holds the objects that the windows reach through
 * the services. Run registers the message loop, publishes the view wiring, makes the frame and
 * calls StartUp, which runs the start-up job under the splash and hands back its status. That
 * status decides between running the loop and closing the frame's window with exit code 1. Each of
 * these paths, and a start-up that threw, ends in the same teardown.
 */
#include "application.h"

#include <cstdio>
#include <cwchar>

#include "first_paint_log.h"
#include "app_log.h"
#include "framework.h"
#include "main_frame_window.h"
#include "progress_sink.h"
#include "kelaux/component_ids.h"
#include "kelaux/status.h"
#include "kelaux/version.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "repos/repository.h"
#include "resource_module.h"
#include "settings.h"
#include "skinpak/resource_ids.h"
#include "application_services.h"
#include "splash_window.h"
#include "startup_job.h"
#include "string_helpers.h"
#include "view_wiring.h"
#include "winkit/com_ptr.h"
#include "winkit/message_loop.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace tovemo {
namespace {

void ShowError(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), winkit::LoadResourceString(IDS_PROGRAM_TITLE).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

std::wstring FormatWith(const std::wstring& format, const std::wstring& text, unsigned number) {
  std::wstring result = format;
  size_t at = result.find(L"%s");
  if (at != std::wstring::npos) {
    result.replace(at, 2, text);
    // The search for "%u" goes on behind the inserted text, so a "%u" inside `text` stays as it
    // is. "%s build %u" with "abc" and 7 gives "abc build 7". A "%u" in front of the "%s" is not
    // filled.
    at += text.size();
  } else {
    at = 0;
  }
  const size_t u = result.find(L"%u", at);
  if (u != std::wstring::npos) result.replace(u, 2, std::to_wstring(number));
  return result;
}

std::wstring FormatCode(const std::wstring& format, uint32_t code) {
  wchar_t buffer[512] = {};
  // The limit leaves the last element zero, so a result of exactly 511 characters is still
  // terminated. A longer one returns a negative value, and the unfilled format is used instead.
  const int written = _snwprintf(buffer, 511, format.c_str(), static_cast<unsigned>(code));
  return written < 0 ? format : std::wstring(buffer);
}

// Members are made in the order the class declares them, so m_services must stay declared before
// m_splash, which takes a reference to it.
Application::Application()
    : m_settings(new Settings()), m_services(new ApplicationServices(*this)), m_splash(new SplashWindow(*m_services)) {}

Application::~Application() {
  m_viewWiring.reset();
  m_services.reset();
  m_splash.reset();
  m_settings.reset();
  m_node.Reset();
  // Shutdown does not free this text, so it is released here.
  SysFreeString(m_localConnectionHost);
  m_localConnectionHost = nullptr;
  m_repositoryDispatch.Reset();
  m_repository.Reset();
}

HWND Application::SplashHandle() const { return m_splash->Handle(); }

void Application::SetRepository(repos::IRepository* repository) {
  m_repository = kelcore::InterfacePtr<repos::IRepository>(repository);
}
void Application::SetRepositoryDispatch(IRepositoryDispatch* dispatch) {
  m_repositoryDispatch = winkit::ComPtr<IRepositoryDispatch>(dispatch);
}
void Application::SetNode(INodeDispatch* node) {
  m_node = winkit::ComPtr<INodeDispatch>(node);
}
void Application::SetApplicationWindow(HWND window) {
  m_applicationWindow = window;
}
void Application::SetLocalConnectionHost(BSTR host) {
  // The earlier text is freed and `host` is kept without a copy, so the caller must not free it
  // afterwards.
  SysFreeString(m_localConnectionHost);
  m_localConnectionHost = host;
}

BSTR Application::GetResourceUrl(UINT resourceId) const {
  const std::wstring url = L"res://" + m_resourceModulePath + L"/" + std::to_wstring(resourceId);
  BSTR text = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  if (!text) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  return text;
}

int Application::Run(int showState) {
  winkit::MessageLoop loop;
  {
    // The lock covers only the change to the loop map and is released before the frame is made and
    // the loop runs.
    winkit::ModuleLockScope lock;
    winkit::WindowModule().AddMessageLoop(&loop);
  }
  int result = 1;
  kelcore::InterfacePtr<IStatus> status;
  bool started = true;
  // The services the frame's views take are the host's before the frame exists.
  PublishViewWiring();
  std::unique_ptr<MainFrameWindow> frame(new MainFrameWindow(*m_services));
  // Both handlers leave `result` at 1 and go on to the teardown below, so a start-up that throws
  // still unregisters the loop and shuts down.
  try {
    StartUp(status.Receive(), *frame, showState);
  } catch (const KEL::ComError& error) {
    ShowError(FormatCode(winkit::LoadResourceString(IDS_STARTUP_EXCEPTION), static_cast<uint32_t>(error.Code())));
    CloseOnFailure(*frame);
    started = false;
  } catch (...) {
    KEL::ReportException("tovemo", "the start-up");
    ShowError(winkit::LoadResourceString(IDS_UNEXPECTED_FAILURE));
    CloseOnFailure(*frame);
    started = false;
  }
  if (started) {
    // Preset to success, so a null status also leads into the message loop.
    int32 success = 1;
    if (status) status->IsSuccess(&success);
    if (success) {
      // The frame's filters and idle handlers are in the loop; its
      // destruction posts WM_QUIT.
      FirstPaintLog firstPaint(frame->Handle());
      if (AppLogOn(kLogDebug)) loop.AddIdleHandler(&firstPaint);
      result = loop.Run();
      // The loop was given a pointer to a local object, which must be out of it before this scope
      // ends.
      loop.RemoveIdleHandler(&firstPaint);
    } else {
      int32 severity = 0;
      status->GetSeverity(&severity);
      // A failure of severity 4 ends the program without a message; others show their code.
      if (severity != 4) {
        qvresult code = 0;
        status->GetCode(&code);
        ShowError(FormatCode(winkit::LoadResourceString(IDS_STARTUP_FAILED), static_cast<uint32_t>(code)));
      }
      // The window may not have been made yet, or may be gone already.
      if (frame->Handle() && ::IsWindow(frame->Handle())) DestroyWindow(frame->Handle());
      result = 1;
    }
  }
  {
    winkit::ModuleLockScope lock;
    winkit::WindowModule().RemoveMessageLoop();
  }
  // Released by hand because both would otherwise live until Run returns, after Shutdown. The
  // frame goes before the wiring is withdrawn, since its views take the published services.
  status.Reset();
  frame.reset();
  WithdrawViewWiring();
  Shutdown();
  return result;
}

void Application::PublishViewWiring() {
  if (!m_viewWiring) m_viewWiring.reset(new ViewWiring(*m_services));
  m_viewWiring->Publish();
}

void Application::WithdrawViewWiring() {
  if (m_viewWiring) m_viewWiring->Withdraw();
  m_viewWiring.reset();
}

void Application::PrepareVersionTexts() {
  try {
    static const qvID kVersionCid = KEL_VERSION_CID;
    kelcore::InterfacePtr<IVersionInit> init;
    KEL::CreateByCid(kVersionCid, init.Receive());
    KEL::CheckResult(KEL::CheckedDeref(init.Get())->SetValue(kVersion));
    kelcore::InterfacePtr<IVersion> version;
    KEL::CheckResult(init->QueryInterface(IVersion::kIID, version.ReceiveVoid()));
    qvStringContainer text;
    KEL::CheckResult(KEL_StringAlloc(&text, nullptr, 0, 0));
    const qvresult rv = KEL::CheckedDeref(version.Get())->Format('.', &text);
    std::wstring wide;
    // The outcome is kept in a flag so that the string is freed on both paths; on failure both
    // version texts stay empty.
    const bool converted = KEL_SUCCEEDED(rv) && KelStringToCString(wide, text);
    KEL_StringFree(&text);
    if (!converted) return;
    m_versionText = wide;
    m_longVersionText = FormatWith(winkit::LoadResourceString(IDS_VERSION_WITH_BUILD), m_versionText, kBuild);
  } catch (...) {
    // The texts stay empty; the start-up goes on.
    KEL::ReportException("tovemo", "making the version texts");
  }
}

void Application::PrepareSplash() {
  m_splash->Create(winkit::LoadResourceString(IDS_SPLASH_TITLE));
  m_splash->SetBitmap();
  m_splash->PlaceControls(winkit::LoadResourceString(IDS_SPLASH_NAME), FormatWith(winkit::LoadResourceString(IDS_ABOUT_VERSION), m_longVersionText),
                          winkit::LoadResourceString(IDS_ABOUT_COPYRIGHT));
}

void Application::StartUp(IStatus** status, MainFrameWindow& mainFrame, int showState) {
  *status = nullptr;
  m_services->LoadServiceAddress();
  // Must come before PrepareSplash, which puts the long version text on the splash.
  PrepareVersionTexts();
  try {
    kelcore::InterfacePtr<qvIFile> file = DirectoryFile("CurProcD");
    qvStringContainer name;
    KEL::CheckResult(KEL_StringAlloc(&name, "skinpak.dll", KEL_STRING_MEASURE, 0));
    // The result is checked only after the string is freed, because CheckResult throws; GetPath
    // below is handled the same way.
    const qvresult appended = file->AppendNative(&name);
    KEL_StringFree(&name);
    KEL::CheckResult(appended);
    qvWStringContainer path;
    KEL::CheckResult(KEL_WStringAlloc(&path, nullptr, 0, 0));
    const qvresult rv = file->GetPath(&path);
    std::wstring wide(reinterpret_cast<const wchar_t*>(KEL_WStringGetBuffer(&path)), KEL_WStringGetLength(&path));
    KEL_WStringFree(&path);
    KEL::CheckResult(rv);
    m_resourceModulePath = wide;
  } catch (...) {
    KEL::ReportException("tovemo", "finding the resource module's path");
    // Without a full path the bare module name is used, so GetResourceUrl still has something to
    // build from.
    m_resourceModulePath = kResourceModuleName;
  }
  PrepareSplash();

  // The job runs on this thread with the splash as its progress sink.
  kelcore::InterfacePtr<StartupJob> job(new StartupJob(*this, mainFrame, showState));
  m_splash->Run(job.Get());
  job.Reset();
  *status = m_splash->GetResultStatus();
}

void Application::CloseOnFailure(MainFrameWindow& mainFrame) {
  // A reference of its own keeps the node alive through Cleanup, even if m_node is reset
  // meanwhile.
  winkit::ComPtr<INodeDispatch> node = m_node;
  if (node) node->Cleanup();
  HWND window = mainFrame.Handle();
  if (window && ::IsWindow(window)) DestroyWindow(window);
}

void Application::EndSession() {
  if (m_sessionEnded) return;
  // Set before the work, so a call that arrives while the node or the repository is closing
  // returns at once.
  m_sessionEnded = true;
  // Operations still running are asked to stop; the repository's Close
  // joins its workers, so nothing of theirs outlives the framework.
  ProgressSink::CancelRunningOperations();
  if (m_node) m_node->Shutdown();
  if (m_repository) m_repository->Close(0);
  m_settings->Save();  // only a loaded record is written
}

void Application::Shutdown() {
  // Needs the node and repository pointers, so it comes before the resets; it does nothing when
  // the session has already ended.
  EndSession();
  m_applicationWindow = nullptr;
  m_repository.Reset();
  m_repositoryDispatch.Reset();
  m_node.Reset();
}

}  // namespace tovemo
