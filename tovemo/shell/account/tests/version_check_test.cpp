// The version check: the service's "/version" read into a packed version,
// the runner's message, cancelling through the monitor and from the frame,
// the time-outs of a stalled host, no cached answers, the temporary file
// removed on every path, and the two dialogs.
#include <winsock2.h>

#include <atomic>
#include <thread>

#include "account_rules.h"
#include "account_test_support.h"
#include "kel/interface_ptr.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/threads.h"
#include "running_service.h"
#include "skinpak/account_ids.h"
#include "version_check.h"
#include "winkit/window.h"

namespace {

using namespace accounttest;
using namespace testsupport;

// An HTTP host of the test's own: answers "/version" with the next of its
// bodies, or a 404, or never answers (a stall), and counts the requests.
class TinyHost {
 public:
  // kStall keeps each accepted client open without a reply until the host is destroyed, so a
  // request ends there only by the job's own time-out or cancel.
  enum Mode { kAnswer, kNotFound, kStall };
  // Mode kAnswer needs at least one version, because Serve picks a body with a remainder by the
  // list's size. The other two modes never look at the list.
  explicit TinyHost(Mode mode, std::vector<std::string> versions = {}) : m_mode(mode), m_versions(versions) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    // The port stays zero from the initialiser, so bind lets the system choose a free one and
    // parallel tests do not collide. getsockname then reads back the chosen port for UrlFor.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_listener, 4);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, since Serve uses the listener from its first line and the tests read the port
    // as soon as the constructor returns.
    m_thread = std::thread([this] { Serve(); });
  }
  // The order matters: the flag ends a stall loop, closing the listener makes a blocked accept
  // fail, and only then can the join return. The members Serve uses must outlive the thread.
  ~TinyHost() {
    m_stop = true;
    closesocket(m_listener);
    m_thread.join();
    WSACleanup();
  }
  unsigned short Port() const { return m_port; }
  int Requests() const { return m_requests; }

 private:
  void Serve() {
    while (!m_stop) {
      SOCKET client = accept(m_listener, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      char buffer[2048];
      // The request's text is not examined, so whatever path is asked for gets the mode's answer.
      recv(client, buffer, sizeof(buffer), 0);
      // Counted before any answer goes out, so a test that sees Requests() leave zero knows the
      // job is already waiting on this host. The old count picks the body: with two versions,
      // requests 0 and 1 get the first and second, and request 2 starts over.
      int index = m_requests++;
      if (m_mode == kStall) {
        while (!m_stop) Sleep(20);
      } else {
        std::string body = m_mode == kNotFound ? "no" : "[tovemo]\r\nversion=" + m_versions[index % m_versions.size()] + "\r\n";
        // The one-hour max-age invites caching on purpose; EveryCheckAsksTheHost relies on it to
        // show that the job goes back to the host all the same.
        std::string head = std::string(m_mode == kNotFound ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                           "\r\nContent-Type: text/plain\r\nCache-Control: max-age=3600\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        std::string all = head + body;
        send(client, all.data(), static_cast<int>(all.size()), 0);
      }
      shutdown(client, SD_BOTH);
      closesocket(client);
    }
  }
  Mode m_mode;
  std::vector<std::string> m_versions;
  SOCKET m_listener = INVALID_SOCKET;
  unsigned short m_port = 0;
  std::atomic<int> m_requests{0};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

std::wstring UrlFor(unsigned short port) { return L"http://127.0.0.1:" + std::to_wstring(port) + L"/version"; }

// A temporary folder of this test process, so parallel tests do not see
// each other's files.
struct PrivateTemp : ::testing::Environment {
  void SetUp() override {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring mine = std::wstring(folder) + L"vct" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(mine.c_str(), nullptr);
    // GetTempPathW looks at TMP before TEMP. With both set, the job under test and
    // TemporaryFiles() agree on this folder.
    SetEnvironmentVariableW(L"TMP", mine.c_str());
    SetEnvironmentVariableW(L"TEMP", mine.c_str());
    m_folder = mine;
  }
  void TearDown() override { RemoveDirectoryW(m_folder.c_str()); }
  std::wstring m_folder;
};
::testing::Environment* const g_temp = ::testing::AddGlobalTestEnvironment(new PrivateTemp);

// Files "tvr*.tmp" in the temporary folder now.
int TemporaryFiles() {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  WIN32_FIND_DATAW found;
  // The pattern matches the "tvr" prefix that VersionCheckJob::Run gives to GetTempFileNameW, so
  // the two must change together.
  HANDLE search = FindFirstFileW((std::wstring(folder) + L"tvr*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do ++count;
  while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

// Runs a job on this thread; its version or the failure code.
struct Outcome {
  qvresult code = KEL_OK;
  uint32 version = 0;
};
Outcome RunJob(tovemo::VersionCheckJob* job, IProgressMonitor* monitor = nullptr) {
  Outcome outcome;
  outcome.code = job->Execute(monitor);
  // Asked for after a failure too: the version stays 0 only if the failed run left no result
  // behind, which is what the failure tests check.
  kelcore::InterfacePtr<IVersion> version = job->GetResult();
  if (version) version->GetValue(&outcome.version);
  return outcome;
}

// The caller gets one reference and must release it. The same time-out serves for connecting and
// receiving, and OverTime adds the two, so the default allows 15000 + 15000 ms, or 30 s, for the
// whole download.
tovemo::VersionCheckJob* NewJob(const std::wstring& url, DWORD timeout = 15000) {
  auto* job = new tovemo::VersionCheckJob(url);
  job->AddRef();
  job->SetTimeouts({timeout, timeout});
  return job;
}

// A monitor that asks for a cancel once the download has begun (5 units).
class CancellingMonitor final : public IProgressMonitor {
 public:
  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = this;
    return KEL_OK;
  }
  // The monitor lives on a test's stack, so the counts are fixed and no Release may delete it.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD GetCancelRequested(int32* out) override {
    *out = m_cancel;
    return KEL_OK;
  }
  KEL_METHOD SetCancelRequested(int32 cancel) override {
    m_cancel = cancel;
    return KEL_OK;
  }
  KEL_METHOD StartTask(const qvStringContainer*, int32 total) override {
    m_total = total;
    return KEL_OK;
  }
  KEL_METHOD SetTaskLabel(const qvStringContainer*) override { return KEL_OK; }
  KEL_METHOD SetStepLabel(const qvStringContainer*) override { return KEL_OK; }
  KEL_METHOD AddProgress(int32 units) override {
    m_units.push_back(units);
    APTTYPEQUALIFIER qualifier;
    // Five units are what DownloadCallback reports when data begins to arrive. The call comes on
    // the thread that runs the binding, so the apartment asked for here is the download's.
    if (units == 5 && FAILED(CoGetApartmentType(&m_apartment, &qualifier))) m_apartment = kNoApartment;
    if (units == 5 && m_cancelOnDownload) m_cancel = 1;
    return KEL_OK;
  }
  KEL_METHOD FinishTask() override {
    ++m_finished;
    return KEL_OK;
  }
  // Outside the values APTTYPE defines, so "no COM on this thread" cannot be confused with a real
  // apartment type.
  static constexpr APTTYPE kNoApartment = static_cast<APTTYPE>(-2);
  bool m_cancelOnDownload = false;
  // The apartment of the thread the download reported its start from.
  APTTYPE m_apartment = kNoApartment;
  int32 m_cancel = 0;
  int32 m_total = 0;
  int m_finished = 0;
  std::vector<int32> m_units;
};

TEST(VersionCheck, ServiceVersionIsReadAndTheTemporaryFileRemoved) {
  RunningService service("--service-version 0.7.12");
  ASSERT_TRUE(service.Ready()) << service.Problem();
  int before = TemporaryFiles();
  tovemo::VersionCheckJob* job = NewJob(UrlFor(service.RegistrationPort()));
  CancellingMonitor monitor;
  Outcome outcome = RunJob(job, &monitor);
  EXPECT_EQ(outcome.code, KEL_OK);
  // The major and minor numbers take a byte each and the last number the low 16 bits: 0, 7 and 12
  // give 00, 07 and 000C.
  EXPECT_EQ(outcome.version, 0x0007000Cu);
  EXPECT_EQ(monitor.m_total, -1);
  // One unit once the temporary file exists, one once the callback is made, and five when the
  // download begins.
  EXPECT_EQ(monitor.m_units, (std::vector<int32>{1, 1, 5}));
  EXPECT_EQ(monitor.m_finished, 1);
  EXPECT_EQ(TemporaryFiles(), before);
  job->Release();
}

TEST(VersionCheck, FailuresAndCancelsLeaveNoFile) {
  int before = TemporaryFiles();
  {
    TinyHost host(TinyHost::kNotFound);
    tovemo::VersionCheckJob* job = NewJob(UrlFor(host.Port()));
    Outcome outcome = RunJob(job);
    // Failure codes are negative. The 404 ends the job before any body is written or parsed.
    EXPECT_LT(outcome.code, 0);
    EXPECT_EQ(outcome.version, 0u);
    job->Release();
  }
  {
    TinyHost host(TinyHost::kAnswer, {"not a version"});
    tovemo::VersionCheckJob* job = NewJob(UrlFor(host.Port()));
    // The download itself succeeds here; the refusal is the invalid-argument code that comes out
    // of parsing the text in ReadVersionFile.
    EXPECT_EQ(RunJob(job).code, static_cast<qvresult>(0x80070057));
    EXPECT_FALSE(job->GetResult());
    job->Release();
  }
  {
    // A cancel asked for during the download: the callback answers E_ABORT
    // and the job ends as cancelled.
    TinyHost host(TinyHost::kAnswer, {"9.9.9"});
    tovemo::VersionCheckJob* job = NewJob(UrlFor(host.Port()));
    CancellingMonitor monitor;
    // The monitor raises its cancel flag while it is being told of the five units, so OnProgress
    // sees it in the same call.
    monitor.m_cancelOnDownload = true;
    Outcome outcome = RunJob(job, &monitor);
    EXPECT_EQ(outcome.code, KEL_E_CANCELLED);
    EXPECT_EQ(outcome.version, 0u);
    job->Release();
  }
  EXPECT_EQ(TemporaryFiles(), before);
}

// One job is run twice on purpose: Run drops the earlier result first, so the second number can
// only come from the second answer.
TEST(VersionCheck, EveryCheckAsksTheHost) {
  TinyHost host(TinyHost::kAnswer, {"1.2.3", "1.2.4"});
  tovemo::VersionCheckJob* job = NewJob(UrlFor(host.Port()));
  EXPECT_EQ(RunJob(job).version, 0x01020003u);
  // The host allows caching for an hour; the second check still asks it.
  EXPECT_EQ(RunJob(job).version, 0x01020004u);
  EXPECT_EQ(host.Requests(), 2);
  job->Release();
}

TEST(VersionCheck, StalledHostTimesOut) {
  TinyHost host(TinyHost::kStall);
  int before = TemporaryFiles();
  // With 1500 ms for each part the job is over its time after 3000 ms. The 12 s bound below leaves
  // room for a slow machine and is still far from the default 30 s.
  tovemo::VersionCheckJob* job = NewJob(UrlFor(host.Port()), 1500);
  DWORD started = GetTickCount();
  Outcome outcome = RunJob(job);
  DWORD took = GetTickCount() - started;
  EXPECT_LT(outcome.code, 0);
  EXPECT_LT(took, 12000u);
  EXPECT_EQ(TemporaryFiles(), before);
  job->Release();
}

// The on-demand check runs the job on a worker that never initialised COM,
// and the frame cancels it from its own thread.
TEST(VersionCheck, AJobOnAThreadWithoutComBindsInItsOwnApartmentAndIsAbortedThere) {
  {
    TinyHost host(TinyHost::kAnswer, {"1.2.3"});
    tovemo::VersionCheckJob* job = NewJob(UrlFor(host.Port()));
    CancellingMonitor monitor;
    Outcome outcome;
    HRESULT afterwards = E_FAIL;
    std::thread worker([&] {
      outcome = RunJob(job, &monitor);
      // COM is left as the thread had it: not initialised.
      afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      // Balanced only on success, since a failed CoInitializeEx must not be paired with
      // CoUninitialize.
      if (SUCCEEDED(afterwards)) CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(outcome.version, 0x01020003u);
    // The worker had no apartment, so the single-threaded one seen during the download is the one
    // Run entered for itself.
    EXPECT_EQ(monitor.m_apartment, APTTYPE_STA);
    // S_OK, and not S_FALSE or a changed-mode error, proves that the job's own initialisation was
    // undone before Execute returned.
    EXPECT_EQ(afterwards, S_OK);
    job->Release();
  }
  {
    TinyHost host(TinyHost::kStall);
    tovemo::VersionCheckJob* job = NewJob(UrlFor(host.Port()));
    Outcome outcome;
    std::thread worker([&] { outcome = RunJob(job); });
    // Waits up to 10 s for the request to reach the host, so that the cancel meets a download in
    // progress and not a job that has yet to start.
    const DWORD asked = GetTickCount();
    while (host.Requests() == 0 && GetTickCount() - asked < 10000) Sleep(20);
    const DWORD cancelled = GetTickCount();
    // Called from this thread, while the binding is aborted by the worker: RunDownload notices the
    // cancel between its waits of at most 100 ms.
    job->Cancel();
    worker.join();
    EXPECT_EQ(outcome.code, KEL_E_CANCELLED);
    // Well inside the 30 s the download is given.
    EXPECT_LT(GetTickCount() - cancelled, 5000u);
    job->Release();
  }
}

// The runner as the frame starts it: on a framework thread, posting to a window.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A message-only window is enough to receive the posted result. It belongs to the test's
    // thread, so TakeResult must peek from that same thread.
    m_window = CreateWindowW(L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
  }
  void TearDown() override { DestroyWindow(m_window); }
  // The posted result, if one came.
  bool TakeResult(MSG& message) {
    return PeekMessageW(&message, m_window, tovemo::kVersionCheckResultMessage, tovemo::kVersionCheckResultMessage,
                        PM_REMOVE) != FALSE;
  }
  HWND m_window = nullptr;
};

TEST_F(RunnerTest, PostsTheVersionFromItsOwnThread) {
  RunningService service("--service-version 0.6.5");
  ASSERT_TRUE(service.Ready()) << service.Problem();
  auto* runner = new tovemo::VersionCheckRunner(m_window, UrlFor(service.RegistrationPort()));
  runner->AddRef();
  qvIThread* thread = KEL::StartJoinableThread(runner);
  ASSERT_NE(thread, nullptr);
  // Run posts before it returns, so after the join the message is already in the queue and needs
  // no waiting.
  EXPECT_EQ(thread->Join(), KEL_OK);
  thread->Release();
  MSG message;
  ASSERT_TRUE(TakeResult(message));
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(static_cast<uint32>(message.lParam), 0x00060005u);
  runner->Release();
}

TEST_F(RunnerTest, CancelledBeforeTheJoinPostsNothing) {
  TinyHost host(TinyHost::kStall);
  auto* runner = new tovemo::VersionCheckRunner(m_window, UrlFor(host.Port()));
  runner->AddRef();
  // Set before the thread starts, because the job reads its time-outs while it runs.
  runner->Job()->SetTimeouts({1500, 1500});
  qvIThread* thread = KEL::StartJoinableThread(runner);
  ASSERT_NE(thread, nullptr);
  // Gives the runner time to get into the stalled download before it is cancelled.
  Sleep(300);
  DWORD started = GetTickCount();
  runner->Cancel();
  EXPECT_EQ(thread->Join(), KEL_OK);
  EXPECT_LT(GetTickCount() - started, 12000u);
  thread->Release();
  MSG message;
  // Looked for only after the join, when the runner can no longer post.
  EXPECT_FALSE(TakeResult(message));
  runner->Release();
}

TEST(VersionDialogs, UpdateOfferedOnlyForANewerVersion) {
  TestHost host;
  host.m_settings.m_auto_check_updates = true;
  const uint32 own = 0x00060005;
  std::wstring text;
  int dialogs = 0;
  ModalDriver script(15000);
  script.Then("the update dialog", [&] {
    HWND dialog = FindDialogWith(IDC_DOWNLOAD);
    if (!dialog) return false;
    ++dialogs;
    text = ItemText(dialog, IDC_VERSION_TEXT);
    CheckDlgButton(dialog, IDC_AUTO_CHECK, BST_UNCHECKED);
    // Posted and not sent, so the step returns before the dialog handles OK and closes.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  // The same version and an older one show nothing; no version neither.
  tovemo::OnVersionCheckResult(host, nullptr, 1, own, own);
  tovemo::OnVersionCheckResult(host, nullptr, 1, 0x00050009, own);
  tovemo::OnVersionCheckResult(host, nullptr, 0, 0x00070000, own);
  // The step is still waiting, which shows that none of the three calls above opened the dialog.
  // The third carries a newer number, 0.7.0, but its wParam of 0 says there is no version.
  EXPECT_FALSE(script.Finished());
  tovemo::OnVersionCheckResult(host, nullptr, 1, 0x00060006, own);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(text, tovemo::FormatOne(winkit::LoadResourceString(IDS_UPDATE_AVAILABLE), L"0.6.6"));
  EXPECT_FALSE(host.m_settings.m_auto_check_updates);
  // OK writes the cleared box to the ini file as well as to the settings in memory.
  EXPECT_EQ(host.IniValue(L"general", L"auto_check_updates"), L"0");
}

TEST(VersionDialogs, NoUpdateDialogCancelStoresNothing) {
  TestHost host;
  host.m_settings.m_auto_check_updates = true;
  bool ticked = false;
  ModalDriver script(15000);
  script.Then("the no-update dialog", [&] {
    HWND dialog = FindDialogWith(IDC_AUTO_CHECK);
    if (!dialog) return false;
    ticked = IsDlgButtonChecked(dialog, IDC_AUTO_CHECK) == BST_CHECKED;
    CheckDlgButton(dialog, IDC_AUTO_CHECK, BST_UNCHECKED);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(tovemo::RunNoUpdateDialog(host, nullptr), IDCANCEL);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  // The box starts from the stored setting. Clearing it and then cancelling must leave both the
  // setting and the ini file as they were.
  EXPECT_TRUE(ticked);
  EXPECT_TRUE(host.m_settings.m_auto_check_updates);
  EXPECT_EQ(host.IniValue(L"general", L"auto_check_updates"), L"<none>");
}

}  // namespace

namespace {

class OnDemandTest : public ::testing::Test {
 protected:
  // The second port is the one VersionUrl() uses. The ASSERT leaves only this helper, so callers
  // wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void Point(unsigned short registrationPort) {
    m_ini = WriteServiceIni(80, registrationPort);
    ASSERT_TRUE(m_host.m_service.Load(m_ini));
  }
  void TearDown() override { DeleteFileW(m_ini.c_str()); }
  TestHost m_host;
  std::wstring m_ini;
};

TEST_F(OnDemandTest, SameVersionSaysSoAndANewerOneIsOffered) {
  RunningService service("--service-version 0.6.5");
  ASSERT_TRUE(service.Ready()) << service.Problem();
  ASSERT_NO_FATAL_FAILURE(Point(service.RegistrationPort()));
  bool progressSeen = false, updateSeen = false;
  ModalDriver script(20000);
  script.Then("the no-update dialog", [&] {
    progressSeen = progressSeen || FindDialogWith(1012, L"msctls_progress32") != nullptr;
    updateSeen = updateSeen || FindDialogWith(IDC_DOWNLOAD) != nullptr;
    HWND dialog = FindDialogWith(IDC_AUTO_CHECK);
    // Both result dialogs have the auto-check box, but only the update dialog has the download
    // button, so that button rules it out here.
    if (!dialog || FindDialogWith(IDC_DOWNLOAD)) return false;
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  tovemo::RunVersionCheckNow(m_host, nullptr, 0x00060005);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_FALSE(updateSeen);
  // OK stores the box even when it was not changed.
  EXPECT_EQ(m_host.IniValue(L"general", L"auto_check_updates"), L"1");

  std::wstring text;
  ModalDriver offer(20000);
  offer.Then("the update dialog", [&] {
    HWND dialog = FindDialogWith(IDC_DOWNLOAD);
    if (!dialog) return false;
    text = ItemText(dialog, IDC_VERSION_TEXT);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  // The same service now answers a program one step older, 0.6.4 against 0.6.5, so the offer must
  // come.
  tovemo::RunVersionCheckNow(m_host, nullptr, 0x00060004);
  ASSERT_TRUE(offer.Finished()) << offer.Failure();
  EXPECT_NE(text.find(L"0.6.5"), std::wstring::npos) << text;
  (void)progressSeen;
}

TEST_F(OnDemandTest, CancelOfTheProgressDialogAbortsAStalledDownload) {
  TinyHost host(TinyHost::kStall);
  ASSERT_NO_FATAL_FAILURE(Point(host.Port()));
  bool other = false;
  DWORD cancelled = 0;
  ModalDriver script(20000);
  script.Then("the progress dialog", [&] {
    HWND dialog = FindDialogWith(1012, L"msctls_progress32");
    // Cancelling waits for the request to arrive, so that it aborts a stalled download and not one
    // still starting.
    if (!dialog || host.Requests() == 0) return false;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    cancelled = GetTickCount();
    return true;
  });
  DWORD started = GetTickCount();
  tovemo::RunVersionCheckNow(m_host, nullptr, 0x00060005);
  DWORD ended = GetTickCount();
  // A cancelled check ends without a word: neither result dialog nor an error box may be left once
  // the call returns.
  other = FindDialogWith(IDC_AUTO_CHECK) != nullptr || FindMessageBox() != nullptr;
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_FALSE(other);
  // Well inside the 30 s the download would otherwise be given.
  EXPECT_LT(ended - cancelled, 5000u);
  EXPECT_LT(ended - started, 15000u);
}

}  // namespace
