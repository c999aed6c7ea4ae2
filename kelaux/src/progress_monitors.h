// The null progress monitor and the sub-monitor, and their constructors.
#pragma once

#include "kelaux/progress_monitor.h"
#include "kelhelpers/ref_count.h"
#include "kelhelpers/strings.h"

// Keeps only the cancel flag; reports go nowhere.
class NullProgressMonitor final : public IProgressMonitor {
  KEL_COMPONENT_REFCOUNT(NullProgressMonitor)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetCancelRequested(int32* out) override;
  KEL_METHOD SetCancelRequested(int32 cancel) override;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override { return KEL_OK; }
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override { return KEL_OK; }
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override { return KEL_OK; }
  KEL_METHOD AddProgress(int32 units) override { return KEL_OK; }
  KEL_METHOD FinishTask() override { return KEL_OK; }

 private:
  ~NullProgressMonitor() = default;
  int32 m_cancel = 0;
};

// Forwards a fixed share (parentUnits) of its parent's task while running a
// task of any size: each own unit is worth parentUnits / totalUnits parent
// units, fractions carried until they make a whole one. Nested tasks are
// absorbed; a finished task tops the parent up to the full share.
class SubProgressMonitor final : public ISubProgressMonitor, public ISubProgressMonitorInit {
  KEL_COMPONENT_REFCOUNT(SubProgressMonitor)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetCancelRequested(int32* out) override;
  KEL_METHOD SetCancelRequested(int32 cancel) override;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override;
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override;
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override;
  KEL_METHOD AddProgress(int32 units) override;
  KEL_METHOD FinishTask() override;
  // Both ISubProgressMonitor and ISubProgressMonitorInit.
  KEL_METHOD Attach(IProgressMonitor* parent, int32 parentUnits, int32 flags) override;
  KEL_METHOD GetFlags(int32* out) override;
  KEL_METHOD SetFlags(int32 flags) override;

 private:
  ~SubProgressMonitor();
  void SendStepLabel(const qvStringContainer& label);

  IProgressMonitor* m_parent = nullptr;
  int32 m_parentUnits = 0;
  int32 m_usedUnits = 0;
  double m_carry = 0;
  double m_scale = 0;
  int32 m_flags = 0;
  KEL::LocalString m_mainLabel;
  int32 m_depth = 0;
};

qvresult __cdecl NullProgressMonitorConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SubProgressMonitorConstructor(qvIBase* outer, const qvID& iid, void** out);
