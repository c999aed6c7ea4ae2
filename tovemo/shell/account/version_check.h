// The version check: the registration host's "/version" file downloaded into
// a temporary file (never from a cache, with connect and receive time-outs,
// the file deleted afterwards), its dotted version parsed, and the outcome
// offered to the user. The job runs on a framework thread in an apartment
// of its own, where the download is bound, run and aborted, and touches no
// window; the runner posts its result to the main frame.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include <atomic>
#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/progress_monitor.h"
#include "kelaux/version.h"
#include "kelhelpers/ref_count.h"
#include "operation_base.h"

namespace tovemo {

class AccountHost;

// WM_VERSIONCHECKRESULT: wParam 1 with the packed version in lParam, or 0/0.
constexpr UINT kVersionCheckResultMessage = WM_APP + 301;

class VersionCheckJob : public OperationBase {
 public:
  // Limits of one download (ms).
  struct Timeouts {
    DWORD connect = 15000;
    DWORD receive = 15000;
  };

  explicit VersionCheckJob(const std::wstring& url);

  void SetTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
  // The version read by the last run, AddRef'd, or null.
  kelcore::InterfacePtr<IVersion> GetResult();

  // Any thread: asks the running download to stop.
  void Cancel() { m_cancelled = true; }
  // The job's own cancel or the monitor's.
  bool CancelRequested();
  // Worked, with the job's own cancel as a cancellation point too.
  void Step(int32 units);
  // Whether the download has run longer than its limits allow.
  bool OverTime() const;
  // The running download's binding, kept so the job's thread can abort it.
  void SetBinding(IBinding* binding);
  // The thread that runs the job only: the binding belongs to its apartment.
  void AbortDownload();

 protected:
  ~VersionCheckJob() override;
  // The download and parse; a failure is thrown (a cancel as KEL_E_CANCELLED).
  void Run() override;

 private:
  std::wstring m_url;
  Timeouts m_timeouts;
  KEL_Mutex* m_lock;
  IVersion* m_result = nullptr;  // under m_lock
  std::atomic<bool> m_cancelled{false};
  std::atomic<DWORD> m_started{0};
  IBinding* m_binding = nullptr;  // under m_lock
};

// The automatic check's thread body: runs a fresh job without a monitor and
// posts the outcome to `target`; nothing is posted when the job fails or is
// cancelled.
class VersionCheckRunner final : public qvIRunnable {
  KEL_COMPONENT_REFCOUNT(VersionCheckRunner)

 public:
  VersionCheckRunner(HWND target, const std::wstring& url);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD Run() override;
  // The frame's cancel before it joins the thread.
  void Cancel();
  VersionCheckJob* Job() const { return m_job; }

 private:
  ~VersionCheckRunner();
  HWND m_target;
  VersionCheckJob* m_job;
  std::atomic<bool> m_cancelled{false};
};

// The on-demand check (command 32807): a job under the progress dialog as
// a threaded operation with error reports; then the update dialog for a
// version above `ownVersion`, the no-update dialog otherwise, nothing when
// the check failed or was cancelled.
void RunVersionCheckNow(AccountHost& host, HWND owner, uint32 ownVersion);

// The version in a downloaded version file (key "version" of section
// "[tovemo]"); a file without one throws 0x80070057.
kelcore::InterfacePtr<IVersion> ReadVersionFile(const std::wstring& path);

// The dotted text of a packed version ("1.2.3").
std::wstring DottedVersion(uint32 packed);

// The two dialogs: the update offer (template 402) and the no-update note
// (403). IDOK stores the check box into auto_check_updates and saves.
INT_PTR RunUpdateDialog(AccountHost& host, HWND owner, const std::wstring& dottedVersion);
INT_PTR RunNoUpdateDialog(AccountHost& host, HWND owner);

// The frame's answer to WM_VERSIONCHECKRESULT: the update dialog, owned by
// the thread's active window, else `frame`, when a version came and it is
// above `ownVersion`.
void OnVersionCheckResult(AccountHost& host, HWND frame, WPARAM wParam, LPARAM lParam, uint32 ownVersion);

}  // namespace tovemo
