// How the frames run what their commands start: a repository operation
// under a progress dialog that reports errors, owned by the given window,
// against the host's repository, and the modal cover picture dialog.
// Without a published runner the operations run under the program's
// ProgressDialog and the cover command does nothing; tests publish their
// own.
#pragma once

#include <windows.h>

#include "program_host.h"
#include "repos/repository.h"

namespace tovemo {

class ViewOperations {
 public:
  virtual ~ViewOperations() = default;
  virtual void RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) = 0;
  virtual void RunCoverPictureDialog(repos::IAlbum* album, HWND owner) = 0;
};

// The operation on the host's repository under a progress dialog that
// reports errors: what runs when no runner is published.
void RunUnderProgressDialog(ProgramHost& host, IRepositoryOperation* operation, HWND owner);

ViewOperations* PublishedViewOperations();
void SetViewOperations(ViewOperations* operations);

// Makes the operation and runs it; false without a target.
bool RunCategoryViewOperation(ProgramHost& host, repos::ICategory* category, HWND owner);
bool RunAlbumLocationOperation(ProgramHost& host, repos::IAlbum* album, HWND owner);
// A failure while preparing is thrown as KEL::ComError.
void RunAlbumRelocateOperation(ProgramHost& host, repos::IAlbum* album, IPath* folder, HWND owner);

}  // namespace tovemo
