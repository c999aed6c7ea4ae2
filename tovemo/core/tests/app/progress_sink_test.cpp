// The progress sink and its bridge on real windows: the three kinds of
// start, the busy pair, a second start refused, statuses for success,
// failure and cancel, a finish that never came, a refused repository
// operation, forged progress messages, and a sink window destroyed while
// its worker is blocked sending to it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_environment.h"
#include "kelaux/status.h"
#include "one_call_operations.h"
#include "progress_sink.h"
#include "pump.h"
#include "shell_messages.h"
#include "test_operations.h"
#include "test_repository.h"
#include "winkit/message_map.h"
#include "winkit/window_impl.h"

namespace {

using apptest::ScriptedOperation;
using StringList = std::vector<std::string>;

// The application window: records WM_OPERATIONBUSY.
class AppWindow : public winkit::WindowImpl<AppWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoTestApplicationWindow"}; }
  bool ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
    // Returning false leaves every other message unhandled here.
    if (message != tovemo::WM_OPERATIONBUSY) return false;
    // The values are 0 when an operation starts and 1 when it has ended, so each complete
    // operation adds the pair 0, 1.
    m_busy.push_back(static_cast<int>(wParam));
    result = 0;
    return true;
  }
  std::vector<int> m_busy;
};

// Joins a window and a sink: the window hands its messages to ProcessProgressMessage, which calls
// the hooks below on the window's own thread. A worker's reports therefore arrive only while that
// thread handles messages.
class TestSink : public winkit::WindowImpl<TestSink>, public tovemo::ProgressSink {
 public:
  TestSink() : ProgressSink(apptest::Host()) {}
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoTestProgressSink"}; }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    return ProcessProgressMessage(window, message, wParam, lParam, result);
  }
  HWND GetWindow() override { return Handle(); }
  void Reset() override { m_events.push_back("reset"); }
  void StartTask(int total) override { m_events.push_back("start " + std::to_string(total)); }
  void AddProgress(int units) override { m_events.push_back("add " + std::to_string(units)); }
  void FinishTask() override {
    m_events.push_back("finish");
    // Counts over the sink's whole life and is not reset between operations, so waits for a second
    // or third operation pass 2 or 3.
    ++m_finished;
  }
  void LabelsChanged() override {
    // Copies each wide character into a char, which is enough for the plain ASCII labels used
    // here.
    std::string task(TaskLabel().begin(), TaskLabel().end()), step(StepLabel().begin(), StepLabel().end());
    m_events.push_back("labels " + task + "|" + step);
  }
  StringList m_events;
  int m_finished = 0;
};

class ProgressSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message-only windows: they are never visible but receive sent and posted messages like
    // others.
    ASSERT_NE(m_app.Create(HWND_MESSAGE, nullptr, L"", 0), nullptr);
    // The host must know the application window before any start, or the busy messages would have
    // nowhere to go.
    apptest::Host().SetApplicationWindow(m_app.Handle());
    ASSERT_NE(m_sink.Create(HWND_MESSAGE, nullptr, L"", 0), nullptr);
  }
  void TearDown() override {
    // One test destroys the sink's window itself. Otherwise it goes first, while the host still
    // has the application window to notify.
    if (m_sink.IsWindow()) DestroyWindow(m_sink.Handle());
    apptest::Host().SetApplicationWindow(nullptr);
    DestroyWindow(m_app.Handle());
  }
  bool WaitFinished(int count = 1) {
    // Both conditions are needed: a finish may be reported while the operation is still running,
    // and a new start would be refused until it has ended. The limit is 10 seconds.
    return testsupport::PumpUntil([&] { return m_sink.m_finished >= count && !m_sink.IsRunning(); }, 10000);
  }
  // Gives -1 when there is no status; the code is fetched only if the caller passes a place for
  // it.
  int32 ResultSeverity(qvresult* code = nullptr) {
    kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(m_sink.GetResultStatus());
    if (!status) return -1;
    int32 severity = -1;
    status->GetSeverity(&severity);
    if (code) status->GetCode(code);
    return severity;
  }

  AppWindow m_app;
  TestSink m_sink;
};

TEST_F(ProgressSinkTest, ThreadedOperationReportsOnTheWindowThreadAndEndsOk) {
  kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(3, ScriptedOperation::kFinish));
  // Closed before the start, the operation stops after its first three events, the task start and
  // two label changes, until Open. That holds it in a known state for the refused start and the
  // forged messages.
  operation->Close();
  ASSERT_TRUE(m_sink.StartThreaded(operation.Get()));
  EXPECT_TRUE(m_sink.IsRunning());
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0}));
  // A second start while one runs: refused, and no busy message.
  kelcore::InterfacePtr<ScriptedOperation> second(new ScriptedOperation(1, ScriptedOperation::kFinish));
  EXPECT_FALSE(m_sink.StartThreaded(second.Get()));
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0}));

  ASSERT_TRUE(testsupport::PumpUntil([&] { return m_sink.m_events.size() >= 3; }, 10000));
  // Forged progress messages from another sender: the finish is not this
  // sink's bridge's, the label carries a pointer it never reads.
  PostMessageW(m_sink.Handle(), tovemo::WM_PROGRESSFINISH, 0, 0);
  SendMessageW(m_sink.Handle(), tovemo::WM_PROGRESSSTEPLABEL, 0, 0x10);
  // The posted finish only sits in the queue until messages are handled, so the loop runs for 100
  // ms with a condition that is never met. Without this the checks below would prove nothing.
  testsupport::PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(m_sink.IsRunning());
  EXPECT_EQ(m_sink.m_finished, 0);

  operation->Open();
  ASSERT_TRUE(WaitFinished());
  EXPECT_NE(operation->m_thread, GetCurrentThreadId());
  // The exact list also shows that the forged finish and label left no event: there is one finish,
  // after the third unit.
  EXPECT_EQ(m_sink.m_events, (StringList{"start 3", "labels Copying|", "labels Copying|file 1", "add 1", "add 1",
                                         "add 1", "finish"}));
  EXPECT_EQ(ResultSeverity(), KEL_STATUS_OK);
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0, 1}));
  // The labels are cleared at the end, so the next operation does not begin with old text.
  EXPECT_TRUE(m_sink.TaskLabel().empty());
  // Idle again: another operation may start.
  ASSERT_TRUE(m_sink.StartThreaded(second.Get()));
  ASSERT_TRUE(WaitFinished(2));
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(ProgressSinkTest, FailureCancelAndAMissingFinishEachEndTheOperation) {
  struct Case {
    ScriptedOperation::End end;
    bool cancel;
    int32 severity;
    qvresult code;
  } cases[] = {
      {ScriptedOperation::kFail, false, KEL_STATUS_ERROR, KEL_E_FAIL},
      {ScriptedOperation::kUntilCancelled, true, KEL_STATUS_CANCEL, KEL_E_CANCELLED},
      // No FinishTask from the body: the bridge finishes after the status.
      {ScriptedOperation::kNoFinish, false, KEL_STATUS_OK, KEL_OK},
  };
  int finished = 0;
  for (const Case& c : cases) {
    kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(2, c.end));
    ASSERT_TRUE(m_sink.StartThreaded(operation.Get()));
    if (c.cancel) {
      ASSERT_TRUE(testsupport::PumpUntil([&] { return operation->m_done >= 0 && m_sink.m_events.size() > 4; }, 10000));
      // Only a request: the operation ends when it next asks its monitor, so the wait below is
      // still needed.
      m_sink.RequestCancel();
      EXPECT_TRUE(m_sink.IsCancelRequested());
    }
    // Raised for each case because m_finished keeps counting across them.
    ASSERT_TRUE(WaitFinished(++finished)) << c.end;
    qvresult code = 1;
    EXPECT_EQ(ResultSeverity(&code), c.severity) << c.end;
    if (c.severity == KEL_STATUS_ERROR) {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(operation->m_sawCancel, c.cancel);
  }
  // One pair for each case: the application window is released after a failure, a cancel and a
  // missing finish alike.
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(ProgressSinkTest, SynchronousOperationHasItsStatusWhenTheStartReturns) {
  kelcore::InterfacePtr<ScriptedOperation> ok(new ScriptedOperation(2, ScriptedOperation::kFinish));
  // Everything runs inside this call on the calling thread, so the checks that follow need no
  // message loop.
  ASSERT_TRUE(m_sink.StartSynchronous(ok.Get()));
  EXPECT_EQ(ok->m_thread, GetCurrentThreadId());
  EXPECT_FALSE(m_sink.IsRunning());
  EXPECT_EQ(m_sink.m_finished, 1);
  EXPECT_EQ(ResultSeverity(), KEL_STATUS_OK) << "set again after the operation returned";

  kelcore::InterfacePtr<ScriptedOperation> failing(new ScriptedOperation(2, ScriptedOperation::kFail));
  // True says that the operation was started, not that it succeeded; the failure is in the status.
  ASSERT_TRUE(m_sink.StartSynchronous(failing.Get()));
  qvresult code = 0;
  EXPECT_EQ(ResultSeverity(&code), KEL_STATUS_ERROR);
  EXPECT_EQ(code, KEL_E_FAIL);
  kelcore::InterfacePtr<ScriptedOperation> silent(new ScriptedOperation(2, ScriptedOperation::kNoFinish));
  ASSERT_TRUE(m_sink.StartSynchronous(silent.Get()));
  // The third finish belongs to an operation that never reported one itself.
  EXPECT_EQ(m_sink.m_finished, 3);
  EXPECT_FALSE(m_sink.IsRunning());
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(ProgressSinkTest, RepositoryOperationsRunAndARefusalStillFinishes) {
  apptest::TestRepository repository;
  size_t before = repository.CategoryCount();
  kelcore::InterfacePtr<IRepositoryOperation> create(
      new tovemo::CreateCategoryOperation(repository.Get(), repository.CategoryInfo("Trips").Get()));
  ASSERT_TRUE(m_sink.StartRepositoryOperation(repository.Get(), create.Get()));
  ASSERT_TRUE(WaitFinished(1));
  EXPECT_EQ(ResultSeverity(), KEL_STATUS_OK);
  EXPECT_EQ(repository.CategoryCount(), before + 1);

  // The repository refuses a null operation; the sink must not wait for ever.
  ASSERT_TRUE(m_sink.StartRepositoryOperation(repository.Get(), nullptr));
  ASSERT_TRUE(WaitFinished(2));
  // Only the severity is checked, as the code is the repository's choice; with no repository the
  // code is fixed.
  EXPECT_EQ(ResultSeverity(), KEL_STATUS_ERROR);
  // No repository at all: the same.
  ASSERT_TRUE(m_sink.StartRepositoryOperation(nullptr, create.Get()));
  ASSERT_TRUE(WaitFinished(3));
  qvresult code = 0;
  EXPECT_EQ(ResultSeverity(&code), KEL_STATUS_ERROR);
  EXPECT_EQ(code, KEL_E_POINTER);
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(ProgressSinkTest, DestroyingTheSinkMidOperationCancelsAndJoinsWithoutDeadlock) {
  kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(1, ScriptedOperation::kUntilCancelled));
  ASSERT_TRUE(m_sink.StartThreaded(operation.Get()));
  // More than the start and two labels must have arrived, so the worker is already in its
  // reporting loop.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return m_sink.m_events.size() > 4; }, 10000));
  // The worker sends progress every few milliseconds: without handling
  // messages for a while this thread is sure to have one waiting, and a
  // plain join would deadlock against it.
  Sleep(100);
  DWORD started = GetTickCount();
  // Has to cancel the operation, keep answering the worker's sent messages and wait for its end,
  // all before it returns.
  DestroyWindow(m_sink.Handle());
  // Unsigned subtraction gives the right span even if the tick counter wraps in between.
  EXPECT_LT(GetTickCount() - started, 5000u);
  EXPECT_FALSE(m_sink.IsRunning());
  EXPECT_TRUE(operation->m_sawCancel);
  // Nothing handles queued messages after the destruction, so the closing 1 must have been
  // delivered during it.
  EXPECT_EQ(m_app.m_busy, (std::vector<int>{0, 1}));
}

}  // namespace
