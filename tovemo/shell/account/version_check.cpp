/*
 * Fetches the service's version text, turns it into a packed number and offers an update when that
 * number is above the program's own. A job binds a URL moniker on the thread that runs it and
 * pumps messages there, while a callback collects the body; the body then goes through a temporary
 * file to the profile reader and the version component. Cancel and time limits are polled by both
 * the message loop and the callback. The binding and the result are shared under the job's lock. A
 * runner posts the number to a window, while the on-demand check runs the same job behind a
 * progress dialog.
 */
#include "version_check.h"

#include <urlmon.h>
#include <wininet.h>

#include <vector>

#include "account_host.h"
#include "foreground.h"
#include "open_url.h"
#include "progress_dialog.h"
#include "kelaux/component_ids.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "service_address.h"
#include "settings.h"
#include "skinpak/account_ids.h"
#include "string_helpers.h"
#include "winkit/com_ptr.h"
#include "winkit/dialog.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace tovemo {

namespace {

const qvID kVersionCid = KEL_VERSION_CID;

// Deletes the temporary file on every way out.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::wstring path) : m_path(std::move(path)) {}
  ~TemporaryFile() {
    if (!m_path.empty()) DeleteFileW(m_path.c_str());
  }
  // Not copyable, because two owners of one path would both delete it, the first while the other
  // still needs it.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::wstring& Path() const { return m_path; }

 private:
  std::wstring m_path;
};

// The download's status callback: paces the job, answers E_ABORT when the
// job is cancelled or over its time, collects the body, and never lets an
// exception reach the system's frames. It keeps the window module busy
// while it exists.
class DownloadCallback final : public IBindStatusCallback {
 public:
  // More than a version file ever holds.
  static constexpr size_t kMaxBody = 64 * 1024;

  // Holds the job because the system may keep the callback after RunDownload has given up on a
  // binding; a late call must still find a live job.
  explicit DownloadCallback(VersionCheckJob* job) : m_job(job) {
    m_job->AddRef();
    winkit::WindowModule().Lock();
  }

  bool Stopped() const { return m_stopped; }
  HRESULT Result() const { return m_result; }
  const std::string& Body() const { return m_body; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the callback interface is offered. The system asks for optional ones, such as those for
    // headers or sign-in, and uses its own behaviour when they are refused.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IBindStatusCallback)) return E_NOINTERFACE;
    *out = static_cast<IBindStatusCallback*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  STDMETHODIMP OnStartBinding(DWORD, IBinding* binding) override {
    // Kept so that AbortDownload has something to abort.
    m_job->SetBinding(binding);
    return S_OK;
  }
  STDMETHODIMP GetPriority(LONG* priority) override {
    if (priority) *priority = THREAD_PRIORITY_NORMAL;
    return S_OK;
  }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  STDMETHODIMP OnProgress(ULONG, ULONG, ULONG status, LPCWSTR) override {
    try {
      // Reported before the cancel check, so a cancel that the monitor raises while handling these
      // units is answered in this same call. Step throws when the job is cancelled, and the
      // handler below turns that into E_ABORT.
      if (status == BINDSTATUS_BEGINDOWNLOADDATA) m_job->Step(5);
      return m_job->CancelRequested() || m_job->OverTime() ? E_ABORT : S_OK;
    } catch (...) {
      KEL::ReportExceptionOnce("tovemo", "the version check's progress");
      return E_ABORT;
    }
  }
  STDMETHODIMP OnStopBinding(HRESULT result, LPCWSTR) override {
    m_result = result;
    // Ends the loop in RunDownload; Download then returns the result stored just above.
    m_stopped = true;
    m_job->SetBinding(nullptr);
    return S_OK;
  }
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override {
    // Asynchronous, so the job's own thread can abort it; the version file
    // is always fetched from the host.
    if (flags) {
      *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION |
               BINDF_NOWRITECACHE | BINDF_PRAGMA_NO_CACHE | BINDF_RESYNCHRONIZE;
    }
    if (info && info->cbSize >= sizeof(DWORD)) {
      // The caller's size is kept across the clearing, since it tells which version of the
      // structure was passed. The zeroed rest asks for a plain GET.
      DWORD size = info->cbSize;
      ZeroMemory(info, size);
      info->cbSize = size;
    }
    return S_OK;
  }
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) override {
    try {
      if (m_job->CancelRequested() || m_job->OverTime()) return E_ABORT;
      if (!medium || medium->tymed != TYMED_ISTREAM || !medium->pstm) return S_OK;
      // Pulled until the stream has nothing more for now.
      char chunk[1024];
      for (;;) {
        ULONG got = 0;
        HRESULT read = medium->pstm->Read(chunk, sizeof chunk, &got);
        // Bytes are taken before the status is looked at, because a read may deliver its last
        // bytes together with "pending" or "end". Pending is no error here: the next call goes on
        // from where this one stopped.
        if (got) {
          // Checked before appending, so the body never grows past the limit: with 65000 bytes
          // held, a further 1024 would make 66024, above 65536, and the download is aborted.
          if (m_body.size() + got > kMaxBody) return E_ABORT;
          m_body.append(chunk, got);
        }
        if (read != S_OK || got == 0) return S_OK;
      }
    } catch (...) {
      return E_ABORT;
    }
  }
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  // Private, so that only Release can destroy the object. The job goes first, while the module
  // still counts as busy.
  ~DownloadCallback() {
    m_job->Release();
    winkit::WindowModule().Unlock();
  }
  // Starts with the creator's reference, which Run hands to ComPtr::Adopt without another AddRef.
  LONG m_refs = 1;
  VersionCheckJob* m_job;
  bool m_stopped = false;
  HRESULT m_result = E_PENDING;
  std::string m_body;
};

void SetInternetTimeout(DWORD option, DWORD milliseconds) {
  // The null handle sets the defaults of the whole process, since the URL moniker opens its own
  // handles and gives none to set them on.
  InternetSetOptionW(nullptr, option, &milliseconds, sizeof(milliseconds));
}

// COM for the calling thread while it exists: the download's objects live
// in this thread's own apartment, whichever thread runs the job.
class ApartmentScope {
 public:
  ApartmentScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ApartmentScope() {
    // S_FALSE, for a thread already in such an apartment, counts as success and needs its own
    // CoUninitialize. A thread in another kind of apartment gives a failure, which must not be
    // balanced.
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  ApartmentScope(const ApartmentScope&) = delete;
  ApartmentScope& operator=(const ApartmentScope&) = delete;

 private:
  HRESULT m_result;
};

// Runs this thread's messages (the binding reports through them) until the
// download stops. A cancel or an overrun aborts the binding from here, the
// thread that owns it; a binding that does not stop after that is left.
void RunDownload(VersionCheckJob* job, DownloadCallback* callback) {
  constexpr DWORD kAfterAbortMs = 3000;
  DWORD aborted = 0;
  while (!callback->Stopped()) {
    if (!aborted && (job->CancelRequested() || job->OverTime())) {
      job->AbortDownload();
      aborted = GetTickCount() | 1;
    }
    if (aborted && GetTickCount() - aborted > kAfterAbortMs) return;
    // Wakes for a message or after 100 ms, so a cancel or an overrun is noticed even when the host
    // sends nothing at all.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    // Stopped() is checked again before each message, so those that arrive after the end stay in
    // the queue for the thread's own loop.
    while (!callback->Stopped() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// The URL moniker's download through `callback`, to its end; the result.
HRESULT Download(VersionCheckJob* job, const std::wstring& url, DownloadCallback* callback) {
  winkit::ComPtr<IMoniker> moniker;
  HRESULT hr = CreateURLMonikerEx(nullptr, url.c_str(), moniker.Receive(), URL_MK_UNIFORM);
  if (FAILED(hr)) return hr;
  winkit::ComPtr<IBindCtx> context;
  hr = CreateAsyncBindCtx(0, callback, nullptr, context.Receive());
  if (FAILED(hr)) return hr;
  winkit::ComPtr<IStream> stream;
  hr = moniker->BindToStorage(context.Get(), nullptr, IID_IStream, stream.ReceiveVoid());
  // The binding is asynchronous and the data comes through OnDataAvailable, so the stream returned
  // here is not needed.
  stream.Reset();
  if (SUCCEEDED(hr)) RunDownload(job, callback);
  // Undoes the registration made by CreateAsyncBindCtx, whether or not the bind succeeded.
  RevokeBindStatusCallback(context.Get(), callback);
  if (FAILED(hr)) return hr;
  // A binding that never reported its end has no result of its own, so it counts as aborted.
  return callback->Stopped() ? callback->Result() : E_ABORT;
}

// The body into the temporary file the version is read from.
void WriteBody(const std::wstring& path, const std::string& body) {
  // Replaces the empty file that GetTempFileNameW has already made under this name.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) KEL::ThrowFailure();
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
  // Closed before the check, so that TemporaryFile can delete the file after a failed write too.
  CloseHandle(file);
  if (!wrote || written != body.size()) KEL::ThrowFailure();
}

std::string NarrowText(const std::wstring& text) {
  std::string narrow;
  // One byte for each unit: characters outside ASCII become '?', so none of them can turn into a
  // digit or a dot when cut to a byte.
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

}  // namespace

VersionCheckJob::VersionCheckJob(const std::wstring& url) : m_url(url), m_lock(KEL_MutexCreate()) {
  if (!m_lock) KEL::ThrowFailure();
}

VersionCheckJob::~VersionCheckJob() {
  if (m_result) m_result->Release();
  if (m_binding) m_binding->Release();
  KEL_MutexDestroy(m_lock);
}

bool VersionCheckJob::CancelRequested() {
  if (m_cancelled) return true;
  int32 cancel = 0;
  // A failed query counts as "not cancelled".
  return KEL_SUCCEEDED(GetCancelRequested(&cancel)) && cancel != 0;
}

// Throws once the job's own flag is set, so a caller inside a system callback has to catch it, as
// OnProgress does. GetCancelRequested is not asked here.
void VersionCheckJob::Step(int32 units) {
  Worked(units);
  if (m_cancelled) KEL::ThrowComError(KEL_E_CANCELLED);
}

void VersionCheckJob::SetBinding(IBinding* binding) {
  // The new reference is taken before the swap and the old one dropped after the unlock, so no
  // foreign Release runs under the lock. Null just clears the field.
  if (binding) binding->AddRef();
  KEL_MutexLock(m_lock);
  IBinding* old = m_binding;
  m_binding = binding;
  KEL_MutexUnlock(m_lock);
  if (old) old->Release();
}

void VersionCheckJob::AbortDownload() {
  KEL_MutexLock(m_lock);
  IBinding* binding = m_binding;
  // An extra reference keeps the binding alive once the lock is released. Abort must run outside
  // the lock, because it can lead to OnStopBinding, whose SetBinding takes the same lock.
  if (binding) binding->AddRef();
  KEL_MutexUnlock(m_lock);
  if (binding) {
    binding->Abort();
    binding->Release();
  }
}

bool VersionCheckJob::OverTime() const {
  DWORD started = m_started;
  // Zero means that no download is being timed. The unsigned difference holds across the tick
  // counter's wrap: from 0xFFFFFF00 to 0x00000100 is 512 ms.
  return started && GetTickCount() - started > m_timeouts.connect + m_timeouts.receive;
}

kelcore::InterfacePtr<IVersion> VersionCheckJob::GetResult() {
  KEL_MutexLock(m_lock);
  // Made under the lock, so that Run cannot release the old result meanwhile. It is null until a
  // run has succeeded.
  kelcore::InterfacePtr<IVersion> result(m_result);
  KEL_MutexUnlock(m_lock);
  return result;
}

kelcore::InterfacePtr<IVersion> ReadVersionFile(const std::wstring& path) {
  wchar_t text[1024] = {};
  // A missing file, section or key gives an empty text, which is left for Parse to judge; at most
  // 1023 characters are read. The function returns a version or throws, never null.
  GetPrivateProfileStringW(L"tovemo", L"version", L"", text, 1024, path.c_str());
  kelcore::InterfacePtr<IVersion> version;
  KEL::CreateByCid(kVersionCid, version.Receive());
  KEL::LocalString narrow(NarrowText(text).c_str());
  KEL::CheckResult(version->Parse(narrow.Ptr(), '.'));
  return version;
}

void VersionCheckJob::Run() {
  // The earlier result goes first, so a run that fails or is cancelled cannot pass off the
  // previous version as its own.
  KEL_MutexLock(m_lock);
  IVersion* old = m_result;
  m_result = nullptr;
  KEL_MutexUnlock(m_lock);
  if (old) old->Release();

  IProgressMonitor* monitor = Monitor();
  FinishGuard finish(monitor);
  // Zeroes the start time on every way out, so OverTime() holds only while a run is being timed.
  struct StopClock {
    std::atomic<DWORD>& started;
    ~StopClock() { started = 0; }
  } stopClock{m_started};
  if (monitor) {
    KEL::LocalString label;
    LoadKelString(label.Get(), IDS_CHECKING_VERSION);
    KEL::CheckResult(monitor->StartTask(label.Ptr(), -1));
    KEL::LocalString empty("");
    KEL::CheckResult(monitor->SetStepLabel(empty.Ptr()));
  }

  std::vector<wchar_t> folder(4096), name(MAX_PATH + 1);
  if (!GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) ||
      !GetTempFileNameW(folder.data(), L"tvr", 0, name.data())) {
    KEL::ThrowFailure();
  }
  // GetTempFileNameW has already created the file, so its owner must exist before the first Step,
  // which can throw.
  TemporaryFile file(name.data());
  Step(1);
  // Declared before the callback, so the callback's reference is released while COM is still
  // initialised on this thread.
  ApartmentScope apartment;
  auto callback = winkit::ComPtr<DownloadCallback>::Adopt(new (std::nothrow) DownloadCallback(this));
  if (!callback) KEL::ThrowComError(E_OUTOFMEMORY);
  Step(1);

  SetInternetTimeout(INTERNET_OPTION_CONNECT_TIMEOUT, m_timeouts.connect);
  SetInternetTimeout(INTERNET_OPTION_RECEIVE_TIMEOUT, m_timeouts.receive);
  SetInternetTimeout(INTERNET_OPTION_SEND_TIMEOUT, m_timeouts.receive);
  // Removed before the download so that no stored copy can answer, and again after it so that none
  // stays behind.
  DeleteUrlCacheEntryW(m_url.c_str());
  DWORD now = GetTickCount();
  m_started = now ? now : 1;
  HRESULT hr = Download(this, m_url, callback.Get());
  // OnStopBinding normally did this already; a binding that was given up never called it, and its
  // reference has to go on this thread.
  SetBinding(nullptr);
  DeleteUrlCacheEntryW(m_url.c_str());

  // The order decides what is reported. Cancel comes first, whatever the binding returned. An
  // overrun also ends in E_ABORT but is a failure, so it is tested before that code is read as a
  // cancel; an answer that arrives past the limit fails as well.
  if (CancelRequested()) KEL::ThrowComError(KEL_E_CANCELLED);
  if (OverTime()) KEL::ThrowFailure();
  if (hr == E_ABORT) KEL::ThrowComError(KEL_E_CANCELLED);
  if (FAILED(hr)) KEL::ThrowFailure();
  WriteBody(file.Path(), callback->Body());

  kelcore::InterfacePtr<IVersion> version = ReadVersionFile(file.Path());
  KEL_MutexLock(m_lock);
  // The reference passes to the field, to be released by the next Run or the destructor.
  m_result = version.Detach();
  KEL_MutexUnlock(m_lock);
}

VersionCheckRunner::VersionCheckRunner(HWND target, const std::wstring& url)
    : m_target(target), m_job(new VersionCheckJob(url)) {
  m_job->AddRef();
}

VersionCheckRunner::~VersionCheckRunner() { m_job->Release(); }

qvresult VersionCheckRunner::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != qvIRunnable::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  *out = static_cast<qvIRunnable*>(this);
  AddRef();
  return KEL_OK;
}

void VersionCheckRunner::Cancel() {
  // Set before the job is cancelled, so a Run whose job has just finished still sees it and posts
  // nothing.
  m_cancelled = true;
  m_job->Cancel();
}

qvresult VersionCheckRunner::Run() {
  qvresult rv = KEL_OK;
  try {
    // Runs without a monitor. A failure or cancel throws past the posting, so the window hears
    // nothing and only the return code tells.
    KEL::CheckResult(m_job->Execute(nullptr));
    if (!m_cancelled) {
      kelcore::InterfacePtr<IVersion> version = m_job->GetResult();
      uint32 packed = 0;
      if (version && KEL_SUCCEEDED(version->GetValue(&packed))) {
        // For 0.6.5 the message carries 1 and 0x00060005; a wParam of 0 means there was no version
        // to read. Posting does not make this thread wait for the window.
        PostMessageW(m_target, kVersionCheckResultMessage, 1, static_cast<LPARAM>(packed));
      } else {
        PostMessageW(m_target, kVersionCheckResultMessage, 0, 0);
      }
    }
  } catch (...) {
    rv = KEL::ResultFromException();
  }
  return rv;
}

std::wstring DottedVersion(uint32 packed) {
  try {
    kelcore::InterfacePtr<IVersion> version;
    KEL::CreateByCid(kVersionCid, version.Receive());
    KEL::CheckResult(version->SetValue(packed));
    KEL::LocalString text;
    KEL::CheckResult(version->Format('.', text.Ptr()));
    return KelStringToNewCString(text.Get());
  } catch (...) {
    KEL::ReportException("tovemo", "formatting a version number");
    // Callers get an empty text on failure, and VersionDialog then leaves the template's own
    // wording in place.
    return std::wstring();
  }
}

namespace {

// Serves both templates: with a version it fills in the offer's text, and with an empty one it
// touches only the auto-check box.
class VersionDialog : public winkit::Dialog {
 public:
  // Posted to itself once it shows.
  static constexpr UINT kComeForward = WM_APP + 1;

  VersionDialog(AccountHost& host, const std::wstring& version) : m_host(host), m_version(version) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    static const winkit::MessageEntry<VersionDialog> map[] = {
        winkit::OnMessage(WM_INITDIALOG, &VersionDialog::OnInitDialog),
        winkit::OnMessage(kComeForward, &VersionDialog::OnComeForward),
        winkit::OnCommand(IDC_DOWNLOAD, BN_CLICKED, &VersionDialog::OnDownload),
        winkit::OnCommand(IDOK, &VersionDialog::OnOk),
        winkit::OnCommand(IDCANCEL, &VersionDialog::OnCancel),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
    if (!m_version.empty()) {
      std::wstring format = winkit::LoadResourceString(IDS_UPDATE_AVAILABLE);
      std::wstring text;
      size_t at = format.find(L"%s");
      // Joined by hand, so a resource without the placeholder is shown as it is. With "New: %s!"
      // and 0.6.6, the mark is at 5, the rest starts at 7, and the result is "New: 0.6.6!".
      text = at == std::wstring::npos ? format : format.substr(0, at) + m_version + format.substr(at + 2);
      SetDlgItemTextW(m_hwnd, IDC_VERSION_TEXT, text.c_str());
    }
    winkit::SetChecked(m_hwnd, IDC_AUTO_CHECK, m_host.AccountSettings().m_auto_check_updates);
    winkit::CenterWindow(m_hwnd);
    // The automatic check's offer comes while the user may be in another
    // program: it asks for attention there instead of hiding behind.
    PostMessageW(m_hwnd, kComeForward, 0, 0);
    return TRUE;
  }
  LRESULT OnComeForward(UINT, WPARAM, LPARAM, bool&) {
    BringForwardOrFlash(m_hwnd);
    return 0;
  }
  LRESULT OnDownload(WORD, WORD, HWND, bool&) {
    // The dialog stays open, and the auto-check box is still saved only by OK.
    ShellOpenUrl(m_host.Service().WebPage(L"/downloads").c_str());
    return 0;
  }
  LRESULT OnOk(WORD, WORD, HWND, bool&) {
    Settings& settings = m_host.AccountSettings();
    settings.m_auto_check_updates = winkit::IsChecked(m_hwnd, IDC_AUTO_CHECK);
    settings.Save();
    EndDialog(IDOK);
    return 0;
  }
  LRESULT OnCancel(WORD, WORD, HWND, bool&) {
    EndDialog(IDCANCEL);
    return 0;
  }

  AccountHost& m_host;
  std::wstring m_version;
};

}  // namespace

INT_PTR RunUpdateDialog(AccountHost& host, HWND owner, const std::wstring& dottedVersion) {
  VersionDialog dialog(host, dottedVersion);
  return dialog.DoModal(owner, IDD_UPDATE_AVAILABLE);
}

INT_PTR RunNoUpdateDialog(AccountHost& host, HWND owner) {
  VersionDialog dialog(host, std::wstring());
  return dialog.DoModal(owner, IDD_NO_UPDATE);
}

void RunVersionCheckNow(AccountHost& host, HWND owner, uint32 ownVersion) {
  kelcore::InterfacePtr<VersionCheckJob> job(new VersionCheckJob(host.Service().VersionUrl()));
  {
    ProgressDialog dialog(host, true);
    // On a worker thread, so the progress dialog can take a Cancel while the download stalls.
    dialog.SetOperation(static_cast<IOperation*>(job.Get()), ProgressDialog::kThreaded);
    dialog.Run(owner);
  }
  kelcore::InterfacePtr<IVersion> version = job->GetResult();
  uint32 packed = 0;
  // No result means that the check failed or was cancelled, so neither result dialog is shown.
  if (!version || KEL_FAILED(version->GetValue(&packed))) return;
  // Plain numbers compare as versions because the major number is in the highest byte: 0.6.6 is
  // 0x00060006, above 0x00060005, while 0.5.9 is 0x00050009, below it. An equal or older answer
  // gets the no-update dialog.
  if (packed > ownVersion) {
    RunUpdateDialog(host, owner, DottedVersion(packed));
  } else {
    RunNoUpdateDialog(host, owner);
  }
}

void OnVersionCheckResult(AccountHost& host, HWND frame, WPARAM wParam, LPARAM lParam, uint32 ownVersion) {
  uint32 packed = static_cast<uint32>(lParam);
  // The automatic check stays silent unless there is something newer, unlike RunVersionCheckNow,
  // which also tells the user that there is no update.
  if (wParam != 1 || packed <= ownVersion) return;
  RunUpdateDialog(host, winkit::ModalOwner(frame), DottedVersion(packed));
}

}  // namespace tovemo
