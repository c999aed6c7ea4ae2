#include "repository_change_listener.h"

#include <memory>

#include "kelhelpers/boundary.h"
#include "kelhelpers/errors.h"
#include "shell_messages.h"
#include "winkit/posted_records.h"

namespace tovemo {
namespace {

// What a WM_REPOSITORYDELTA carries: one reference to the delta. The same
// delta goes to every listening window, each in a record of its own.
struct DeltaRecord {
  explicit DeltaRecord(repos::IRepositoryDelta* delta) : m_delta(delta) {}
  kelcore::InterfacePtr<repos::IRepositoryDelta> m_delta;
};

}  // namespace

RepositoryChangeListener::~RepositoryChangeListener() {
  // A window object destroyed without its WM_DESTROY (creation failed
  // late) must not stay registered.
  StopListening();
}

qvresult RepositoryChangeListener::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != repos::IRepositoryListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  *out = static_cast<repos::IRepositoryListener*>(this);
  return KEL_OK;
}

qvresult RepositoryChangeListener::OnRepositoryChange(repos::IRepositoryDelta* delta) {
  try {
    HWND window = GetWindow();
    if (!window) return KEL_OK;
    if (!delta) {
      PostMessageW(window, WM_REPOSITORYDELTA, 0, 0);
      return KEL_OK;
    }
    winkit::PostRecord(window, WM_REPOSITORYDELTA, 0, std::make_unique<DeltaRecord>(delta));
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

void RepositoryChangeListener::StartListening() {
  if (m_repository) return;
  kelcore::InterfacePtr<repos::IRepository> repository(m_host.Repository());
  if (!repository) return;
  if (KEL_SUCCEEDED(repository->AddListener(this))) m_repository = repository;
}

void RepositoryChangeListener::StopListening() {
  if (!m_repository) return;
  kelcore::InterfacePtr<repos::IRepository> repository = m_repository;
  m_repository.Reset();
  repository->RemoveListener(this);
}

bool RepositoryChangeListener::ProcessRepositoryChange(HWND window, UINT message, WPARAM, LPARAM lParam,
                                                       LRESULT& result) {
  switch (message) {
    case WM_CREATE:
    case WM_INITDIALOG:
      m_destroyed = false;
      StartListening();
      return false;
    case WM_DESTROY:
      m_destroyed = true;
      StopListening();
      return false;
    case WM_REPOSITORYDELTA: {
      result = 0;
      // Only a delta this window was posted through the channel; anything
      // else in lParam is not ours to touch.
      std::unique_ptr<DeltaRecord> record = winkit::TakeRecord<DeltaRecord>(window, message, lParam);
      if (!record || !record->m_delta || m_destroyed) return true;
      try {
        HandleRepositoryChange(record->m_delta.Get());
      } catch (...) {
        KEL::ReportExceptionOnce("tovemo", "a window's repository change");
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tovemo
