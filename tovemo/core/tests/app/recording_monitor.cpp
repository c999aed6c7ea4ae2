/*
 * Turns each progress call into one line of text and keeps the lines in a list behind a mutex, so
 * calls may come from a worker thread. AddProgress also keeps the bare units and uses their count
 * to raise the cancel flag that GetCancelRequested reports. Readers get copies.
 */
#include "recording_monitor.h"

namespace apptest {
namespace {

// Copies by length, so the label needs no terminating zero; a missing label or missing data gives
// "<null>".
std::string Text(const qvStringContainer* label) {
  if (!label || !label->m_data) return "<null>";
  return std::string(label->m_data, label->m_length);
}

}  // namespace

qvresult RecordingMonitor::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != IProgressMonitor::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  *out = this;
  AddRef();
  return KEL_OK;
}

void RecordingMonitor::Record(const std::string& event) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_events.push_back(event);
}

qvresult RecordingMonitor::GetCancelRequested(int32* out) {
  if (!out) return KEL_E_POINTER;
  std::lock_guard<std::mutex> hold(m_lock);
  *out = m_cancel ? 1 : 0;
  return KEL_OK;
}

qvresult RecordingMonitor::SetCancelRequested(int32 cancel) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_cancel = cancel != 0;
  return KEL_OK;
}

qvresult RecordingMonitor::StartTask(const qvStringContainer* label, int32 totalUnits) {
  Record("start " + Text(label) + " " + std::to_string(totalUnits));
  return KEL_OK;
}

qvresult RecordingMonitor::SetTaskLabel(const qvStringContainer* label) {
  Record("task " + Text(label));
  return KEL_OK;
}

qvresult RecordingMonitor::SetStepLabel(const qvStringContainer* label) {
  Record("step " + Text(label));
  return KEL_OK;
}

qvresult RecordingMonitor::AddProgress(int32 units) {
  // Record takes and frees m_lock itself, so it must run before the lock below: std::mutex can't
  // be locked twice by one thread.
  Record("add " + std::to_string(units));
  std::lock_guard<std::mutex> hold(m_lock);
  m_added.push_back(units);
  // With m_cancelAfter 2, the second call sets the flag; 0 sets it on the first.
  if (m_cancelAfter >= 0 && static_cast<int>(m_added.size()) >= m_cancelAfter) m_cancel = true;
  return KEL_OK;
}

qvresult RecordingMonitor::FinishTask() {
  Record("finish");
  return KEL_OK;
}

std::vector<std::string> RecordingMonitor::Events() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_events;
}

std::vector<int> RecordingMonitor::Added() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_added;
}

}  // namespace apptest
