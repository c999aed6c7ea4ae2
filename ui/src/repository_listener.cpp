/*
 * Carries repository changes from the thread that reports them to the thread that owns the window.
 * Post registers and posts a delta while a window is set, and the receiver claims it with Take.
 * Open, Close, Post and Take read or change the window and message under one lock.
 */
#include "repository_listener.h"

#include <new>

#include "winkit/posted_records.h"

namespace ui {

RepositoryListener* RepositoryListener::Create() { return new (std::nothrow) RepositoryListener(); }

RepositoryListener::RepositoryListener() { InitializeCriticalSection(&m_lock); }

RepositoryListener::~RepositoryListener() {
  Close();
  DeleteCriticalSection(&m_lock);
}

void RepositoryListener::Open(HWND window, UINT message) {
  EnterCriticalSection(&m_lock);
  m_window = window;
  m_message = message;
  LeaveCriticalSection(&m_lock);
}

void RepositoryListener::Close() {
  EnterCriticalSection(&m_lock);
  // A second Close, such as the destructor's, finds null here and drains nothing.
  HWND window = m_window;
  m_window = nullptr;
  LeaveCriticalSection(&m_lock);
  // No post can follow: what is registered for the window now is all there is.
  if (window) winkit::DrainPostedRecords(window);
}

bool RepositoryListener::Take(LPARAM lParam) {
  EnterCriticalSection(&m_lock);
  HWND window = m_window;
  UINT message = m_message;
  LeaveCriticalSection(&m_lock);
  return window && lParam && winkit::TakeReference<repos::IRepositoryDelta>(window, message, lParam);
}

bool RepositoryListener::Post(repos::IRepositoryDelta* delta) {
  bool posted = false;
  EnterCriticalSection(&m_lock);
  // The lock is held across the test and the post, so Close cannot clear the window between them
  // and then drain too early.
  if (delta && m_window && IsWindow(m_window)) posted = winkit::PostReference(m_window, m_message, 0, delta);
  LeaveCriticalSection(&m_lock);
  return posted;
}

qvresult __stdcall RepositoryListener::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != repos::IRepositoryListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  AddRef();
  *out = static_cast<repos::IRepositoryListener*>(this);
  return KEL_OK;
}

uint32 __stdcall RepositoryListener::AddRef() { return uint32(InterlockedIncrement(&m_refCount)); }

uint32 __stdcall RepositoryListener::Release() {
  // The count is kept in a local because the object may be gone after the delete.
  LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return uint32(count);
}

// A change with no delta has nothing to fire; a failed post is dropped.
qvresult __stdcall RepositoryListener::OnRepositoryChange(repos::IRepositoryDelta* delta) {
  Post(delta);
  return KEL_OK;
}

}  // namespace ui
