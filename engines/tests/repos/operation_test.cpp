// RunOperation: the repository takes the operation over and runs it on a
// worker of its own; the listener learns the status, and only then does the
// caller's monitor finish; a refused operation calls nothing; Close asks a
// running operation to stop and waits for it; a cancelled creation leaves
// nothing behind.
#include <windows.h>

#include <atomic>

#include "kelaux/status.h"
#include "repository_fixture.h"

namespace {

using namespace enginetest;
using namespace repos;

// Reports on the monitor it is given, then ends with a chosen result; it
// can wait for a go, or run until asked to cancel.
class ScriptedOperation final : public IRepositoryOperation {
 public:
  ScriptedOperation() : m_go(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~ScriptedOperation() { CloseHandle(m_go); }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (iid != IRepositoryOperation::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return InterlockedIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override { return InterlockedDecrement(&m_refs); }
  KEL_METHOD Run(IProgressMonitor* monitor) override {
    m_thread = GetCurrentThreadId();
    ++m_runs;
    WaitForSingleObject(m_go, 20000);
    KEL::LocalString label("");
    monitor->StartTask(&label.Get(), 10);
    monitor->AddProgress(5);
    if (m_untilCancelled) {
      int32 cancel = 0;
      for (int i = 0; i < 2000 && !cancel; ++i) {
        Sleep(10);
        monitor->GetCancelRequested(&cancel);
      }
      m_sawCancel = cancel != 0;
      monitor->FinishTask();
      return cancel ? KEL_E_CANCELLED : KEL_OK;
    }
    monitor->FinishTask();  // the worker, not the operation, ends the caller's task
    return m_result;
  }

  LONG m_refs = 1;
  HANDLE m_go;
  qvresult m_result = KEL_OK;
  bool m_untilCancelled = false;
  std::atomic<DWORD> m_thread{0};
  std::atomic<int> m_runs{0};
  std::atomic<bool> m_sawCancel{false};
};

// Writes the status it gets into the monitor's log, so the order shows.
class StatusListener final : public IOperationListener {
 public:
  explicit StatusListener(RecordingMonitor& log) : m_log(log) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (iid != IOperationListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return InterlockedIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override { return InterlockedDecrement(&m_refs); }
  KEL_METHOD OnDone(IStatus* status) override {
    int32 severity = -1;
    qvresult code = 0;
    status->GetSeverity(&severity);
    status->GetCode(&code);
    char text[64];
    snprintf(text, sizeof text, "done %d %08x", severity, static_cast<unsigned>(code));
    m_log.Record(text);
    return KEL_OK;
  }
  LONG m_refs = 1;

 private:
  RecordingMonitor& m_log;
};

using OperationTest = RepositoryTest;

TEST_F(OperationTest, RunsOnItsOwnWorkerThenTellsTheListenerThenFinishes) {
  struct Case {
    qvresult result;
    const char* done;
  };
  const Case cases[] = {
      {KEL_OK, "done 0 00000000"},
      {KEL_E_CANCELLED, "done 4 80460065"},
      {KEL_RESULT(0x80520012), "done 3 80520012"},
  };
  for (const Case& c : cases) {
    ScriptedOperation operation;
    operation.m_result = c.result;
    ResetEvent(operation.m_go);
    RecordingMonitor monitor;
    StatusListener listener(monitor);
    ASSERT_EQ(m_repository->RunOperation(&operation, &monitor, &listener), KEL_OK);
    // Taken over: the call came back before the operation could run.
    EXPECT_TRUE(monitor.Events().empty());
    SetEvent(operation.m_go);
    ASSERT_TRUE(monitor.WaitFor("finish"));
    EXPECT_EQ(monitor.Events(), (std::vector<std::string>{"start 10", "add 5", c.done, "finish"}));
    EXPECT_NE(operation.m_thread.load(), GetCurrentThreadId());
    EXPECT_NE(operation.m_thread.load(), 0u);
    // Every reference the repository took is given back once it is done.
    for (int i = 0; i < 200 && (operation.m_refs != 1 || monitor.m_refs != 1 || listener.m_refs != 1); ++i) Sleep(10);
    EXPECT_EQ(operation.m_refs, 1);
    EXPECT_EQ(monitor.m_refs, 1);
    EXPECT_EQ(listener.m_refs, 1);
  }
}

TEST_F(OperationTest, RefusedOperationCallsNothing) {
  ScriptedOperation operation;
  RecordingMonitor monitor;
  StatusListener listener(monitor);
  EXPECT_EQ(m_repository->RunOperation(nullptr, &monitor, &listener), KEL_E_POINTER);
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  EXPECT_EQ(m_repository->RunOperation(&operation, &monitor, &listener), REPOS_E_NOT_OPEN);
  Sleep(100);
  EXPECT_EQ(operation.m_runs.load(), 0);
  EXPECT_TRUE(monitor.Events().empty());
  m_repository = OpenRepository();
}

TEST_F(OperationTest, CloseAsksARunningOperationToStopAndWaitsForIt) {
  ScriptedOperation operation;
  operation.m_untilCancelled = true;
  RecordingMonitor monitor;
  StatusListener listener(monitor);
  ASSERT_EQ(m_repository->RunOperation(&operation, &monitor, &listener), KEL_OK);
  ASSERT_TRUE(monitor.WaitFor("add 5"));
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  // Close came back only after the operation had ended.
  EXPECT_TRUE(operation.m_sawCancel.load());
  EXPECT_EQ(monitor.Events().back(), "finish");
  m_repository = OpenRepository();
}

TEST_F(OperationTest, CancelledCreationLeavesNothingBehind) {
  for (int i = 0; i < 5; ++i) WriteJpeg(L"p" + std::to_wstring(i) + L".jpg", 16, 16, Bgra(5, 5, 5));
  RecordingMonitor monitor;
  monitor.m_cancel = true;
  auto info = Create<IAlbumInfo>(kAlbumInfoCid);
  ASSERT_EQ(info->SetLocation(PathOf(m_pictures.Path()).Get()), KEL_OK);
  kelcore::InterfacePtr<IAlbum> album;
  EXPECT_EQ(m_repository->CreateAlbum(info.Get(), &monitor, album.Receive()), KEL_E_CANCELLED);
  EXPECT_FALSE(album);
  uint32 count = 9;
  EXPECT_EQ(m_repository->GetAlbumCount(&count), KEL_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(monitor.Events().back(), "finish");
}

}  // namespace
