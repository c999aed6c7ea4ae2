// A mixin that lets a window follow the repository's changes: it is the
// repository listener, hands each change from the repository's thread to
// the window's own thread as a posted WM_REPOSITORYDELTA (winkit's
// posted-record channel, so a message forged by another sender carries
// nothing), and registers and unregisters itself with the host's
// repository as the window is created and destroyed.
//
//   class CategoryFrame : public winkit::WindowImpl<CategoryFrame>, public RepositoryChangeListener {
//     explicit CategoryFrame(ProgramHost& host) : RepositoryChangeListener(host) {}
//     HWND GetWindow() override { return Handle(); }
//     void HandleRepositoryChange(repos::IRepositoryDelta* delta) override;
//     // first entry of the map:
//     winkit::Chain(&CategoryFrame::ProcessRepositoryChange),
//   };
//
// The listener lives exactly as long as its window object (AddRef and
// Release count nothing). The window must be a winkit window: winkit frees
// the deltas still queued when the window goes.
#pragma once

#include <windows.h>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "program_host.h"
#include "repos/repository.h"

namespace tovemo {

class RepositoryChangeListener : public repos::IRepositoryListener {
 public:
  explicit RepositoryChangeListener(ProgramHost& host) : m_host(host) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  // Any thread: posts the change to GetWindow() with a reference of its own.
  KEL_METHOD OnRepositoryChange(repos::IRepositoryDelta* delta) override;
  virtual ~RepositoryChangeListener();

  // The window that receives the changes; null receives nothing.
  virtual HWND GetWindow() = 0;
  // On the window's thread.
  virtual void HandleRepositoryChange(repos::IRepositoryDelta* delta) = 0;

  // The chain entry of the derived window's map (its first entry):
  // WM_CREATE and WM_INITDIALOG register, WM_DESTROY unregisters (each then
  // passed on), WM_REPOSITORYDELTA is handled here.
  bool ProcessRepositoryChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  ProgramHost& Host() { return m_host; }

 private:
  void StartListening();
  void StopListening();

  ProgramHost& m_host;
  // The repository registered with, so that the same one is left.
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  bool m_destroyed = false;
};

}  // namespace tovemo
