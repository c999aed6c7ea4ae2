// The listener a RepositoryDispatch registers with its repository. The
// repository calls it on its own threads, so it is an object of its own,
// counted atomically and alive while anyone holds it, not a part of the
// dispatch object: a late call finds the window closed and does nothing.
// It crosses to the user-interface thread by posting WM_REPOSITORYCHANGE,
// whose lParam is the delta with one reference for the receiver, through
// winkit's posted-record channel: the window takes back only what was posted
// here, a failed post drops its reference, and Close releases what is still
// queued.
#pragma once

#include <windows.h>

#include "repos/repository.h"

namespace ui {

constexpr UINT WM_REPOSITORYCHANGE = WM_APP + 100;

class RepositoryListener final : public repos::IRepositoryListener {
 public:
  // With one reference; null when out of memory.
  static RepositoryListener* Create();
  RepositoryListener(const RepositoryListener&) = delete;
  RepositoryListener& operator=(const RepositoryListener&) = delete;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;
  // Any thread: posts the delta to the window, when there still is one.
  KEL_METHOD OnRepositoryChange(repos::IRepositoryDelta* delta) override;

  // The window's thread. Changes go to `window` as `message` from now on.
  void Open(HWND window, UINT message = WM_REPOSITORYCHANGE);
  // No change is posted any more; those still queued are released. Called
  // before the window is destroyed.
  void Close();
  // True when `lParam` is a delta this listener posted and the window did
  // not take yet; the delta's reference passes to the caller.
  bool Take(LPARAM lParam);
  // Any thread. Posts `delta` with a reference for the receiver; false, with
  // the delta untouched, when the window is gone or closed or the post fails.
  bool Post(repos::IRepositoryDelta* delta);

 private:
  RepositoryListener();
  ~RepositoryListener();

  CRITICAL_SECTION m_lock;
  HWND m_window = nullptr;
  UINT m_message = 0;
  volatile LONG m_refCount = 1;
};

}  // namespace ui
