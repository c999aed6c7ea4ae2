// The version check: the registration host's "/version" file downloaded into
// a temporary file (never from a cache, with connect and receive time-outs,
// the file deleted afterwards), its dotted version parsed, and the outcome
// offered to the user. The job runs on a framework thread and touches no
// window; the runner posts its result to the main frame.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include <atomic>
#include <string>

#include "kelaux/progress_monitor.h"
#include "kelaux/version.h"
#include "kelhelpers/com_ptr.h"
#include "kelhelpers/ref_count.h"

namespace tovemo {

class AccountHost;

// WM_VERSIONCHECKRESULT: wParam 1 with the packed version in lParam, or 0/0.
constexpr UINT kVersionCheckResultMessage = WM_APP + 301;

class VersionCheckJob {
 public:
  // Limits of one download (ms).
  struct Timeouts {
    DWORD connect = 15000;
    DWORD receive = 15000;
  };

  explicit VersionCheckJob(const std::wstring& url);

  uint32 AddRef() { return KEL::ComObjectAddRef(m_refCount); }
  uint32 Release() {
    return KEL::ComObjectRelease(m_refCount, [this] { delete this; });
  }

  void SetTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
  // The download and parse; a failure is thrown as KEL::ComError (a
  // cancellation as KEL_E_CANCELLED). `monitor` may be null.
  void Run(IProgressMonitor* monitor);
  // The version read by the last Run, AddRef'd, or null.
  KEL::ComPtr<IVersion> GetResult();

  // Any thread: asks the running download to stop.
  void Cancel() { m_cancelled = true; }
  bool CancelRequested();
  // Adds `units` on the monitor, then throws KEL_E_CANCELLED when a cancel
  // was asked for.
  void Worked(int32 units);
  // Whether the download has run longer than its limits allow.
  bool OverTime() const;
  // The running download's binding, kept so a watchdog can abort it.
  void SetBinding(IBinding* binding);

 private:
  ~VersionCheckJob();

  std::wstring m_url;
  Timeouts m_timeouts;
  int32 m_refCount = 0;
  KEL_Mutex* m_lock;
  IVersion* m_result = nullptr;
  IProgressMonitor* m_monitor = nullptr;  // only while Run runs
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

// The dotted text of a packed version ("1.2.3").
std::wstring DottedVersion(uint32 packed);

// The two dialogs: the update offer (template 402) and the no-update note
// (403). IDOK stores the check box into auto_check_updates and saves.
INT_PTR RunUpdateDialog(AccountHost& host, HWND owner, const std::wstring& dottedVersion);
INT_PTR RunNoUpdateDialog(AccountHost& host, HWND owner);

// The frame's answer to WM_VERSIONCHECKRESULT: the update dialog over the
// active window when a version came and it is above `ownVersion`.
void OnVersionCheckResult(AccountHost& host, WPARAM wParam, LPARAM lParam, uint32 ownVersion);

}  // namespace tovemo
