/*
 * Runs single calls on a repository, category or album as operations, and turns whatever they
 * throw into a result code. A labelled Run first starts and labels a task on the monitor, then
 * gives the wrapped call a sub-monitor of that same monitor. Failing codes leave through
 * CheckResult, and Guarded brings them back as the value of Run.
 */
#include "one_call_operations.h"

#include "framework_glue.h"
#include "kelaux/path.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/strings.h"
#include "skinpak/progress_ids.h"
#include "string_helpers.h"

namespace tovemo {
namespace {

constexpr UINT kSynchronizeText = IDS_TASK_SYNCHRONIZE;
constexpr UINT kCategoryViewText = IDS_TASK_UPDATE_CATEGORY;
constexpr UINT kAlbumLocationText = IDS_TASK_CHECK_ALBUM_FOLDER;
constexpr UINT kAlbumRelocateText = IDS_TASK_MOVE_ALBUM;

// The label steps: a 100-unit task on the monitor (or a null one) labelled
// with `step`; the monitor is released without FinishTask.
void LabelTask(IProgressMonitor* monitor, const qvStringContainer& step) {
  kelcore::InterfacePtr<IProgressMonitor> labelled = MonitorOrNull(monitor);
  KEL::LocalString empty("");
  // The task has to be started before its step is labelled. Its 100 units are the ones Run then
  // gives to the sub-monitor, so the wrapped call accounts for the whole task.
  KEL::CheckResult(labelled->StartTask(&empty.Get(), 100));
  KEL::CheckResult(labelled->SetStepLabel(&step));
}

void LabelTask(IProgressMonitor* monitor, UINT textId) {
  KEL::LocalString step;
  LoadKelString(step.Get(), textId);
  LabelTask(monitor, step.Get());
}

// The text `textId` formatted with the resource's name.
void LabelTaskWithName(IProgressMonitor* monitor, UINT textId, repos::IResource* target) {
  KEL::LocalString name;
  KEL_StringSetNull(name.Ptr(), 1);
  // This check also serves the Run methods that use m_target directly after this call, so the
  // labelling must stay ahead of their own call.
  KEL::CheckResult(KEL::CheckedDeref(target)->GetName(name.Ptr()));
  KEL::LocalString format, step;
  LoadKelString(format.Get(), textId);
  // A null Data() is replaced by an empty text, for the format as for the name. The resource text
  // must fit exactly one string argument.
  KEL::FormatString(step.Get(), format.Data() ? format.Data() : "", name.Data() ? name.Data() : "");
  LabelTask(monitor, step.Get());
}

}  // namespace

qvresult OneCallOperation::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // IOperation has the same shape: both IDs answer the one interface.
  if (iid != IRepositoryOperation::kIID && iid != IOperation::kIID && iid != qvIBase::kIID)
    return KEL_E_NOINTERFACE;
  *out = static_cast<IRepositoryOperation*>(this);
  // The caller receives its own reference and has to release it.
  AddRef();
  return KEL_OK;
}

qvresult SynchronizeOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    // The target is checked before the label step, so a null repository fails without starting a
    // task.
    repos::IRepository* target = KEL::CheckedDeref(m_target.Get());
    LabelTask(monitor, kSynchronizeText);
    KEL::CheckResult(target->StartWithSynchronize(CreateSubMonitor(monitor, 100, 1).Get()));
  });
}

qvresult CategoryViewOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    LabelTaskWithName(monitor, kCategoryViewText, m_target.Get());
    KEL::CheckResult(m_target->RunViewTask(CreateSubMonitor(monitor, 100, 1).Get()));
  });
}

qvresult AlbumLocationOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    LabelTaskWithName(monitor, kAlbumLocationText, m_target.Get());
    KEL::CheckResult(m_target->RunLocationTask(CreateSubMonitor(monitor, 100, 1).Get()));
  });
}

qvresult AlbumRelocateOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    LabelTaskWithName(monitor, kAlbumRelocateText, m_target.Get());
    // The location is passed on as it was given to the constructor; only the album is checked, in
    // LabelTaskWithName.
    KEL::CheckResult(m_target->Relocate(m_location.Get(), CreateSubMonitor(monitor, 100, 1).Get()));
  });
}

qvresult CreateCategoryOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    // The new category is not handed to the caller: this reference ends with the block, and only
    // the result code goes back.
    kelcore::InterfacePtr<repos::ICategory> created;
    KEL::CheckResult(KEL::CheckedDeref(m_target.Get())->CreateCategory(m_info.Get(), monitor, created.Receive()));
  });
}

qvresult DeleteCategoryOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] { KEL::CheckResult(KEL::CheckedDeref(m_target.Get())->Delete(1, 0, 0, monitor)); });
}

qvresult CreateAlbumOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    // As with a new category, the album's reference ends here and the caller learns only the
    // result code.
    kelcore::InterfacePtr<repos::IAlbum> created;
    KEL::CheckResult(KEL::CheckedDeref(m_target.Get())->CreateAlbum(m_info.Get(), monitor, created.Receive()));
  });
}

qvresult DeleteAlbumOperation::Run(IProgressMonitor* monitor) {
  return KEL::Guarded([&] { KEL::CheckResult(KEL::CheckedDeref(m_target.Get())->Delete(monitor)); });
}

}  // namespace tovemo
