/*
 * Carries out the start-up steps in a fixed order and reports each to an optional progress
 * monitor. The steps pass their results on through the application object: the data step stores
 * the repository and its dispatch, which the node step and the repository's start then use. Longer
 * steps report to a sub-monitor that stands for a share of the job's units. Errors travel as
 * exceptions, so a step that throws keeps the later ones from running.
 */
#include "startup_job.h"

#include <string>

#include "application.h"
#include "application_services.h"
#include "db/data_service.h"
#include "firewall.h"
#include "framework_glue.h"
#include "framework.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/component_ids.h"
#include "kelaux/progress_monitor.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/progress.h"
#include "main_frame_window.h"
#include "repos/repository.h"
#include "repository_navigator_window.h"
#include "service_address.h"
#include "settings.h"
#include "sign_up_quota.h"
#include "skinpak/startup_ids.h"
#include "startup_choice_dialog.h"
#include "string_helpers.h"
#include "ui/exports.h"
#include "winkit/bstr.h"
#include "winkit/com_ptr.h"
#include "winkit/dialog.h"

namespace tovemo {
namespace {

// A UTF-8 label from the resource module, freed with the scope.
class Label {
 public:
  explicit Label(UINT id) {
    KEL::CheckResult(KEL_StringAlloc(&m_text, nullptr, 0, 0));
    try {
      // Id 0 gives an empty label, which is how Run clears the step label.
      if (id) LoadKelString(m_text, id);
    } catch (...) {
      // The destructor does not run when the constructor throws, so the string has to be freed
      // here.
      KEL_StringFree(&m_text);
      throw;
    }
  }
  ~Label() { KEL_StringFree(&m_text); }
  Label(const Label&) = delete;
  Label& operator=(const Label&) = delete;
  const qvStringContainer* Get() const { return &m_text; }

 private:
  qvStringContainer m_text;
};

void AddUnits(IProgressMonitor* monitor, int units) {
  if (monitor) KEL::CheckResult(monitor->AddProgress(units));
}

void AppendName(qvIFile* folder, const char* name) {
  qvStringContainer text;
  KEL::CheckResult(KEL_StringAlloc(&text, name, KEL_STRING_MEASURE, 0));
  const qvresult rv = folder->AppendNative(&text);
  // The string is freed before the result is checked, because CheckResult may throw.
  KEL_StringFree(&text);
  KEL::CheckResult(rv);
}

// Reports of the job's steps; each is skipped without a monitor.
void StartTaskOn(IProgressMonitor* monitor, UINT labelId, int totalUnits) {
  if (!monitor) return;
  Label label(labelId);
  KEL::CheckResult(monitor->StartTask(label.Get(), totalUnits));
}

void SetStepLabelOn(IProgressMonitor* monitor, UINT labelId) {
  if (!monitor) return;
  Label label(labelId);
  KEL::CheckResult(monitor->SetStepLabel(label.Get()));
}

}  // namespace

bool StartsInTray(int showState) {
  return showState == SW_SHOWMINIMIZED || showState == SW_MINIMIZE || showState == SW_SHOWMINNOACTIVE;
}

StartupJob::StartupJob(Application& application, MainFrameWindow& frame, int showState)
    : m_application(application), m_frame(frame), m_showState(showState) {}

void StartupJob::Run() {
  IProgressMonitor* monitor = Monitor();
  // The shares must add up to kTotalUnits: 2 firewall, 4 modules, 2 settings, 10 data, 6 node, 8
  // frame, 10 repository start, 2 showing and 6 navigator make 50. A change to one share needs a
  // matching change elsewhere.
  StartTaskOn(monitor, IDS_STARTUP_TASK, kTotalUnits);

  SetStepLabelOn(monitor, 0);
  AuthorizeInFirewall();  // never stops the start-up
  Worked(2);

  SetStepLabelOn(monitor, IDS_STARTUP_STEP_MODULES);
  static const char* const kModules[] = {"db.dll", "image.dll", "repos.dll", "net.dll"};
  // Comes before DataStep, which creates the data service and the repository by component id.
  for (const char* name : kModules) RegisterProgramModule(name);
  Worked(4);

  SetStepLabelOn(monitor, IDS_STARTUP_STEP_SETTINGS);
  // The settings must be loaded before NodeStep reads the port and reconnect values and before the
  // choice of how the repository starts.
  m_application.GetSettings().Load();
  Worked(2);

  SetStepLabelOn(monitor, IDS_STARTUP_STEP_REPOSITORY);
  DataStep(monitor);

  SetStepLabelOn(monitor, IDS_STARTUP_STEP_NETWORK);
  NodeStep(monitor);

  SetStepLabelOn(monitor, 0);
  // The window must exist before ShowFrame uses its handle and NavigatorStep asks the frame for
  // its navigator.
  HWND window = m_frame.Create(m_showState);
  if (!window) KEL::ThrowComError(KEL_E_FAIL);
  m_application.SetApplicationWindow(window);
  Worked(8);

  SetStepLabelOn(monitor, m_application.GetSettings().m_synchronize ? IDS_STARTUP_STEP_SYNCHRONIZE : IDS_STARTUP_STEP_ALBUMS);
  RepositoryStartStep(monitor);

  ShowFrame();
  Worked(2);

  SetStepLabelOn(monitor, IDS_STARTUP_STEP_NAVIGATOR);
  NavigatorStep(monitor);

  if (monitor) monitor->FinishTask();  // its failure ignored
}

// The repository's own step labels stay off the splash (flags 1).
void StartupJob::RepositoryStartStep(IProgressMonitor* parent) {
  kelcore::InterfacePtr<IProgressMonitor> sub = CreateSubMonitor(parent, 10, 1);
  // OpenRepository has stored the repository by now; CheckedDeref guards against a null pointer.
  repos::IRepository* repository = KEL::CheckedDeref(m_application.Repository());
  if (m_application.GetSettings().m_synchronize) {
    KEL::CheckResult(repository->StartWithSynchronize(sub.Get()));
  } else {
    KEL::CheckResult(repository->StartWithoutSynchronize(sub.Get()));
  }
  FinishMonitor(sub);
}

// A minimised start goes to the tray: shown minimised, then hidden.
void StartupJob::ShowFrame() {
  HWND window = m_frame.Handle();
  if (StartsInTray(m_showState)) {
    ShowWindow(window, m_showState);
    // UpdateWindow is left out on this path, since a hidden window has nothing to paint.
    ShowWindow(window, SW_HIDE);
  } else {
    ShowWindow(window, m_showState);
    UpdateWindow(window);
  }
}

void StartupJob::NavigatorStep(IProgressMonitor* parent) {
  kelcore::InterfacePtr<IProgressMonitor> sub = CreateSubMonitor(parent, 6, 0);
  StartTaskOn(sub.Get(), IDS_STARTUP_STEP_NAVIGATOR, 6);
  // Both the navigator and its view are checked for null before the page is loaded.
  RepositoryNavigatorWindow* navigator = KEL::CheckedDeref(m_frame.Navigator());
  IRepositoryNavigatorView* view = KEL::CheckedDeref(navigator->View());
  KEL::CheckResult(view->Load());
  FinishMonitor(sub);
}

// The sub-monitors' own reports go straight to them, without the
// cancellation test; a step that throws leaves its sub-monitor unfinished.
void StartupJob::DataStep(IProgressMonitor* parent) {
  kelcore::InterfacePtr<IProgressMonitor> sub = CreateSubMonitor(parent, 10, 0);
  IProgressMonitor* s = sub.Get();
  // The 11 units are the sub-monitor's own scale, while its share of the parent is 10. The step
  // reports 2 + 4 + 4 = 10 of them and leaves the last to FinishMonitor.
  StartTaskOn(s, IDS_STARTUP_STEP_REPOSITORY, 11);

  kelcore::InterfacePtr<qvIFile> profile = DirectoryFile("AppData");
  AppendName(profile.Get(), "Tovemo");
  bool exists = false;
  KEL::CheckResult(profile->Exists(&exists));
  // Only a profile folder that does not exist yet is created; the data service and the repository
  // both work from this folder.
  if (!exists) KEL::CheckResult(profile->Create(1, 0x644));
  AddUnits(s, 2);

  SetStepLabelOn(s, IDS_STARTUP_STEP_DATABASE);
  OpenDataService(profile.Get());
  AddUnits(s, 4);

  SetStepLabelOn(s, IDS_STARTUP_STEP_OPEN_REPOSITORY);
  OpenRepository(profile.Get());
  AddUnits(s, 4);
  FinishMonitor(sub);
}

void StartupJob::OpenDataService(qvIFile* profileFolder) {
  kelcore::InterfacePtr<db::IDataService> service;
  KEL::CreateByCid(db::kDataServiceCid, service.Receive());
  KEL::CheckedDeref(service.Get());
  KEL::CheckResult(service->Initialize(profileFolder));
  int32 state = 0, detail = 0;
  KEL::CheckResult(service->GetState(&state));
  KEL::CheckResult(service->GetStateDetail(&detail));
  // The user is asked only if the state is neither missing nor current and has a non-zero detail.
  // Damage to the image cache alone is exempt: kStateDamaged with kDamagedImageCache goes straight
  // to Start, while kStateDamaged with another non-zero detail opens the dialog.
  const bool decisionNeeded = state != db::kStateMissing && state != db::kStateCurrent && detail != 0 &&
                              !(state == db::kStateDamaged && detail == db::kDamagedImageCache);
  if (decisionNeeded) {
    HWND owner = winkit::ModalOwner(m_application.SplashHandle());
    StartupChoiceDialog dialog(service.Get());
    // Quitting leaves the job as an exception with KEL_E_CANCELLED, so Start is not called.
    // Otherwise the dialog has already given the chosen action and option to the service, ready
    // for Start.
    if (dialog.Run(owner) == StartupChoiceDialog::kChoiceQuit) KEL::ThrowComError(KEL_E_CANCELLED);
  }
  KEL::CheckResult(service->Start());
}

void StartupJob::OpenRepository(qvIFile* profileFolder) {
  kelcore::InterfacePtr<repos::IRepository> repository;
  KEL::CreateByCid(repos::kRepositoryCid, repository.Receive());
  KEL::CheckedDeref(repository.Get());
  // The application is given the repository before Open, so it is already set there if Open
  // throws.
  m_application.SetRepository(repository.Get());
  KEL::CheckResult(repository->Open(profileFolder, 0, 0));

  winkit::ComPtr<IRepositoryDispatch> dispatch;
  KEL::CheckResult(UICreateRepositoryDispatch(dispatch.Receive()));
  KEL::CheckResult(KEL::CheckedDeref(dispatch.Get())->put_Handle(repository.Get()));
  // NodeStep hands this dispatch to the node, so it has to be stored before that step runs.
  m_application.SetRepositoryDispatch(dispatch.Get());

  // A missing or unreadable daily sign-up record becomes today's, empty.
  RefreshSignUpQuota(repository.Get());
}

void StartupJob::NodeStep(IProgressMonitor* parent) {
  kelcore::InterfacePtr<IProgressMonitor> sub = CreateSubMonitor(parent, 6, 0);
  IProgressMonitor* s = sub.Get();
  // As in DataStep, one unit is left to FinishMonitor: 3 + 6 = 9 of 10 are reported.
  StartTaskOn(s, IDS_STARTUP_STEP_NETWORK, 10);

  winkit::ComPtr<INodeDispatch> node;
  KEL::CheckResult(UICreateNode(node.Receive()));
  KEL::CheckedDeref(node.Get());
  m_application.SetNode(node.Get());

  const Settings& settings = m_application.GetSettings();
  const ServiceAddress& service = m_application.Services().Service();
  // A random port is requested by passing 0, and m_localport is then ignored. This and the other
  // properties are set before Startup.
  KEL::CheckResult(node->put_LocalPort(settings.m_random_port ? 0 : settings.m_localport));
  KEL::CheckResult(node->put_AutoReconnect(settings.m_auto_reconnect ? VARIANT_TRUE : VARIANT_FALSE));
  winkit::Bstr host = NewBstr(service.RegistrationHost());
  KEL::CheckResult(node->put_RemoteAddress(host.Get()));
  KEL::CheckResult(node->put_RemotePort(static_cast<long>(service.NodePort())));
  KEL::CheckResult(node->put_Repository(m_application.RepositoryDispatch()));
  AddUnits(s, 3);
  KEL::CheckResult(node->Startup());
  AddUnits(s, 6);

  BSTR localHost = nullptr;
  // The local host is read only after Startup has succeeded.
  KEL::CheckResult(node->get_LocalConnectionHost(&localHost));
  m_application.SetLocalConnectionHost(localHost);
  FinishMonitor(sub);
}

}  // namespace tovemo
