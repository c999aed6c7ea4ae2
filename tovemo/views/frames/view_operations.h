// What the frames need of the program's progress machinery: running a
// repository operation under a progress dialog that reports errors, owned
// by the given window, against the application's repository
// (ProgressDialog::RunRepositoryOperation), and the modal cover picture
// dialog. The program publishes them here; with none published the
// commands that need them do nothing.
#pragma once

#include <windows.h>

#include "repos/repository.h"

namespace tovemo {

class ViewOperations {
 public:
  virtual ~ViewOperations() = default;
  virtual void RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) = 0;
  virtual void RunCoverPictureDialog(repos::IAlbum* album, HWND owner) = 0;
};

ViewOperations* PublishedViewOperations();
void SetViewOperations(ViewOperations* operations);

// Makes the operation and hands it to the published runner; false when
// none is published.
bool RunCategoryViewOperation(repos::ICategory* category, HWND owner);
bool RunAlbumLocationOperation(repos::IAlbum* album, HWND owner);
// A failure while preparing (no runner) is thrown as KEL::ComError.
void RunAlbumRelocateOperation(repos::IAlbum* album, IPath* folder, HWND owner);

}  // namespace tovemo
