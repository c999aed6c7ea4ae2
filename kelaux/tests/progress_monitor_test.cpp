// The null monitor and the sub-monitor's forwarding arithmetic, nesting,
// labels and flags, against a parent that records what reaches it.
#include <string>
#include <vector>

#include "kelaux/progress_monitor.h"
#include "kelhelpers/strings.h"
#include "module_support.h"

namespace {

// Stands in for the parent and lives on the test's stack, so Release just counts and must not
// delete. Declare it before the sub-monitor: locals are destroyed in reverse order, and the
// sub-monitor holds a reference that it gives back at its end.
class RecordingMonitor final : public IProgressMonitor {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IProgressMonitor>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  KEL_METHOD GetCancelRequested(int32* out) override {
    *out = m_cancel;
    return KEL_OK;
  }
  KEL_METHOD SetCancelRequested(int32 cancel) override {
    // Stored as received, so a test can see whether the sub-monitor has turned another non-zero
    // value into 1.
    m_cancel = cancel;
    return KEL_OK;
  }
  KEL_METHOD StartTask(const qvStringContainer*, int32) override {
    ++m_starts;
    return KEL_OK;
  }
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override {
    m_taskLabels.push_back(Text(*label));
    return KEL_OK;
  }
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override {
    m_stepLabels.push_back(Text(*label));
    return KEL_OK;
  }
  KEL_METHOD AddProgress(int32 units) override {
    // Fails one call, records nothing for it and clears itself, so the following call succeeds.
    if (m_failNext) {
      m_failNext = false;
      return KEL_E_NOT_AVAILABLE;
    }
    m_units.push_back(units);
    return KEL_OK;
  }
  KEL_METHOD FinishTask() override {
    ++m_finishes;
    return KEL_OK;
  }

  int Total() const {
    int total = 0;
    for (int32 n : m_units) total += n;
    return total;
  }

  // The 1 stands for the stack variable itself; anything above it is held by a sub-monitor.
  uint32 m_refs = 1;
  int32 m_cancel = 0;
  int m_starts = 0;
  int m_finishes = 0;
  bool m_failNext = false;
  std::vector<int32> m_units;
  std::vector<std::string> m_taskLabels;
  std::vector<std::string> m_stepLabels;
};

class ProgressTest : public AuxModuleTest {
 protected:
  // Passing a null parent skips the attachment and returns the monitor unattached. The units are
  // the share of the parent's progress that one whole task of the sub-monitor is worth.
  static kelcore::InterfacePtr<ISubProgressMonitor> NewSub(IProgressMonitor* parent, int32 units, int32 flags = 0) {
    const qvID cid = KEL_SUB_PROGRESS_MONITOR_CID;
    kelcore::InterfacePtr<ISubProgressMonitor> sub = Create<ISubProgressMonitor>(cid);
    if (sub && parent) {
      EXPECT_EQ(sub->Attach(parent, units, flags), KEL_OK);
    }
    return sub;
  }
  static void Start(IProgressMonitor* monitor, const char* label, int32 units) {
    KEL::LocalString text(label);
    EXPECT_EQ(monitor->StartTask(text.Ptr(), units), KEL_OK);
  }
  static qvresult Step(IProgressMonitor* monitor, const char* label) {
    KEL::LocalString text(label);
    return monitor->SetStepLabel(text.Ptr());
  }
};

TEST_F(ProgressTest, NullMonitorKeepsOnlyTheCancelFlag) {
  const qvID cid = KEL_NULL_PROGRESS_MONITOR_CID;
  kelcore::InterfacePtr<IProgressMonitor> monitor = Create<IProgressMonitor>(cid);
  ASSERT_TRUE(monitor);
  int32 cancel = -1;
  EXPECT_EQ(monitor->GetCancelRequested(&cancel), KEL_OK);
  EXPECT_EQ(cancel, 0);
  // Any non-zero value sets the flag, but it is read back as 1.
  EXPECT_EQ(monitor->SetCancelRequested(7), KEL_OK);
  EXPECT_EQ(monitor->GetCancelRequested(&cancel), KEL_OK);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(monitor->GetCancelRequested(nullptr), KEL_E_POINTER);
  Start(monitor.Get(), "task", 5);
  EXPECT_EQ(monitor->AddProgress(3), KEL_OK);
  EXPECT_EQ(Step(monitor.Get(), "step"), KEL_OK);
  EXPECT_EQ(monitor->FinishTask(), KEL_OK);
}

// Each own unit is worth 10 / 3 parent units. Whole units are sent and the fraction is carried:
// 3.33 sends 3, 3.67 sends 3, and the third step reaches 4 and sends 4, so nothing is lost to
// rounding.
TEST_F(ProgressTest, TenParentUnitsOverThreeOwnUnits) {
  RecordingMonitor parent;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 10);
  Start(sub.Get(), "copy", 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sub->AddProgress(1), KEL_OK);
  EXPECT_EQ(parent.m_units, (std::vector<int32>{3, 3, 4}));
  // The full 10 have gone out already, so finishing adds nothing.
  EXPECT_EQ(sub->FinishTask(), KEL_OK);
  EXPECT_EQ(parent.m_units, (std::vector<int32>{3, 3, 4}));
  // Neither the task start nor the finish is the parent's business.
  EXPECT_EQ(parent.m_starts, 0);
  EXPECT_EQ(parent.m_finishes, 0);
}

TEST_F(ProgressTest, FinishTopsUpAndTheNextTaskGetsAFullShare) {
  RecordingMonitor parent;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 10);
  Start(sub.Get(), "scan", 4);
  sub->AddProgress(1);  // 2.5: sends 2, carries 0.5
  // Finishing sends what is still missing from the share, 10 - 2 = 8.
  EXPECT_EQ(sub->FinishTask(), KEL_OK);
  EXPECT_EQ(parent.m_units, (std::vector<int32>{2, 8}));
  parent.m_units.clear();
  Start(sub.Get(), "scan", 4);
  sub->AddProgress(1);  // the carry was reset
  // 20 * 2.5 plus the carried 0.5 is 50.5, of which 50 are sent. That takes the total to 52,
  // beyond the share of 10, so the later step and the finish send nothing.
  sub->AddProgress(20);  // not clamped, then nothing more
  sub->AddProgress(1);
  EXPECT_EQ(sub->FinishTask(), KEL_OK);
  EXPECT_EQ(parent.m_units, (std::vector<int32>{2, 50}));
}

// With 0 units there is no rate to convert by, so steps send nothing and the finish delivers the
// whole share of 6.
TEST_F(ProgressTest, ZeroUnitTaskForwardsEverythingAtFinish) {
  RecordingMonitor parent;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 6);
  Start(sub.Get(), "", 0);
  sub->AddProgress(5);
  EXPECT_TRUE(parent.m_units.empty());
  sub->FinishTask();
  EXPECT_EQ(parent.m_units, (std::vector<int32>{6}));
}

// Starts and finishes are paired by depth, and only the outermost task moves the parent. Ten units
// over a share of 10 map one to one: 2 and 3 are sent, the inner 50 are not, and the last finish
// adds the remaining 5.
TEST_F(ProgressTest, NestedTaskIsAbsorbedUntilItsFinish) {
  RecordingMonitor parent;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 10);
  Start(sub.Get(), "outer", 10);
  sub->AddProgress(2);
  Start(sub.Get(), "inner", 100);
  sub->AddProgress(50);  // lost
  // Closes just the inner task, so no top-up is sent yet.
  EXPECT_EQ(sub->FinishTask(), KEL_OK);
  EXPECT_EQ(parent.m_units, (std::vector<int32>{2}));
  sub->AddProgress(3);
  EXPECT_EQ(sub->FinishTask(), KEL_OK);
  EXPECT_EQ(parent.m_units, (std::vector<int32>{2, 3, 5}));
  // A finish without a start does nothing.
  EXPECT_EQ(sub->FinishTask(), KEL_OK);
  EXPECT_EQ(parent.m_units.size(), 3u);
}

// Checks that fractions add up across two levels. Each inner step is worth a quarter of an outer
// unit, and one outer unit is worth 5 root units.
TEST_F(ProgressTest, ChainOfSubMonitors) {
  RecordingMonitor root;
  kelcore::InterfacePtr<ISubProgressMonitor> outer = NewSub(&root, 10);
  Start(outer.Get(), "job", 2);  // 5 root units per outer unit
  kelcore::InterfacePtr<ISubProgressMonitor> inner = NewSub(outer.Get(), 1);
  Start(inner.Get(), "step", 4);  // a quarter outer unit per inner unit
  for (int i = 0; i < 3; ++i) inner->AddProgress(1);
  // Three quarters make no whole outer unit, and AddProgress takes integers, so nothing has gone
  // up so far; the fourth step completes the unit and sends 5.
  EXPECT_TRUE(root.m_units.empty());
  inner->AddProgress(1);
  EXPECT_EQ(root.m_units, (std::vector<int32>{5}));
  inner->FinishTask();
  outer->AddProgress(1);
  outer->FinishTask();
  EXPECT_EQ(root.m_units, (std::vector<int32>{5, 5}));
}

// Each row expects two labels: the step's own and an empty one sent by FinishTask to clear the
// display. The prefix is applied to both, so clearing arrives as "Import ", and
// KEL_SUBPROGRESS_NO_STEP_LABELS holds both back.
TEST_F(ProgressTest, StepLabelFlags) {
  struct Case {
    int32 flags;
    std::vector<std::string> expected;
  } cases[] = {
      {0, {"reading", ""}},
      {KEL_SUBPROGRESS_NO_STEP_LABELS, {}},
      {KEL_SUBPROGRESS_PREFIX_TASK, {"Import reading", "Import "}},
      // Other bits are ignored.
      {KEL_SUBPROGRESS_PREFIX_TASK | 8, {"Import reading", "Import "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    RecordingMonitor parent;
    kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 4, c.flags);
    int32 flags = -1;
    EXPECT_EQ(sub->GetFlags(&flags), KEL_OK);
    // The flags are read back as set, including the unknown bit 8.
    EXPECT_EQ(flags, c.flags);
    Start(sub.Get(), "Import", 2);
    EXPECT_EQ(Step(sub.Get(), "reading"), KEL_OK);
    EXPECT_EQ(sub->FinishTask(), KEL_OK);
    EXPECT_EQ(parent.m_stepLabels, c.expected);
    // The label given to StartTask is used for the prefix and is not passed on as a task label.
    EXPECT_TRUE(parent.m_taskLabels.empty());
  }
}

TEST_F(ProgressTest, PrefixNeedsATaskLabel) {
  RecordingMonitor parent;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 4, 0);
  // Flags can also be set after attaching; here they are set before the task starts.
  EXPECT_EQ(sub->SetFlags(KEL_SUBPROGRESS_PREFIX_TASK), KEL_OK);
  Start(sub.Get(), "", 2);
  Step(sub.Get(), "alone");
  KEL::LocalString task("Sync");
  EXPECT_EQ(sub->SetTaskLabel(task.Ptr()), KEL_OK);
  // An empty task label gives no prefix at all, not even the separating space. No finish follows,
  // so there is no clearing label in the list.
  EXPECT_EQ(parent.m_stepLabels, (std::vector<std::string>{"alone"}));
  EXPECT_EQ(parent.m_taskLabels, (std::vector<std::string>{"Sync"}));
}

TEST_F(ProgressTest, CancelGoesThroughTheParent) {
  RecordingMonitor parent;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 4);
  int32 cancel = -1;
  EXPECT_EQ(sub->GetCancelRequested(&cancel), KEL_OK);
  EXPECT_EQ(cancel, 0);
  EXPECT_EQ(sub->SetCancelRequested(9), KEL_OK);
  // The 9 arrives as 1, and since the parent stores what it gets, the sub-monitor did the
  // conversion.
  EXPECT_EQ(parent.m_cancel, 1);
  EXPECT_EQ(sub->GetCancelRequested(&cancel), KEL_OK);
  EXPECT_EQ(cancel, 1);
}

// Without a parent, starting a task and adding progress still succeed, while the label and cancel
// calls, which need the parent, return KEL_E_POINTER.
TEST_F(ProgressTest, UnattachedMonitor) {
  const qvID cid = KEL_SUB_PROGRESS_MONITOR_CID;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = Create<ISubProgressMonitor>(cid);
  Start(sub.Get(), "task", 3);
  EXPECT_EQ(sub->AddProgress(2), KEL_OK);
  EXPECT_EQ(Step(sub.Get(), "x"), KEL_E_POINTER);
  KEL::LocalString label("t");
  EXPECT_EQ(sub->SetTaskLabel(label.Ptr()), KEL_E_POINTER);
  int32 cancel = 0;
  EXPECT_EQ(sub->GetCancelRequested(&cancel), KEL_E_POINTER);
  EXPECT_EQ(sub->SetCancelRequested(1), KEL_E_POINTER);
}

// One own unit equals one parent unit here. The failed step must not count as sent: the second
// step sends 1 and the finish adds 4 - 1 = 3. Had the failure been counted, the finish would send
// just 2.
TEST_F(ProgressTest, ParentFailureLeavesTheCountersAlone) {
  RecordingMonitor parent;
  kelcore::InterfacePtr<ISubProgressMonitor> sub = NewSub(&parent, 4);
  Start(sub.Get(), "t", 4);
  parent.m_failNext = true;
  EXPECT_EQ(sub->AddProgress(1), KEL_E_NOT_AVAILABLE);
  EXPECT_EQ(sub->AddProgress(1), KEL_OK);
  EXPECT_EQ(sub->FinishTask(), KEL_OK);
  EXPECT_EQ(parent.m_units, (std::vector<int32>{1, 3}));
}

TEST_F(ProgressTest, AttachThroughTheInitInterfaceHoldsTheParent) {
  RecordingMonitor first, second;
  const qvID cid = KEL_SUB_PROGRESS_MONITOR_CID;
  kelcore::InterfacePtr<ISubProgressMonitorInit> init = Create<ISubProgressMonitorInit>(cid);
  ASSERT_TRUE(init);
  EXPECT_EQ(init->Attach(&first, 2, 0), KEL_OK);
  EXPECT_EQ(first.m_refs, 2u);
  // Attaching again replaces the parent: the new one gains a reference and the former one gets its
  // reference back.
  EXPECT_EQ(init->Attach(&second, 6, 0), KEL_OK);
  EXPECT_EQ(first.m_refs, 1u);
  EXPECT_EQ(second.m_refs, 2u);
  kelcore::InterfacePtr<IProgressMonitor> monitor;
  // A second interface of the same object, so the task started through it reports to the parent
  // attached through init.
  ASSERT_EQ(init->QueryInterface(IProgressMonitor::kIID, monitor.ReceiveVoid()), KEL_OK);
  Start(monitor.Get(), "t", 3);
  monitor->FinishTask();
  EXPECT_EQ(second.m_units, (std::vector<int32>{6}));
  // Both pointers must go before the object is destroyed and returns its hold on the parent,
  // bringing the count back to 1.
  monitor.Reset();
  init.Reset();
  EXPECT_EQ(second.m_refs, 1u);
}

}  // namespace
