// How the frames run what their commands start: a repository operation
// through their host's services (ViewServices::RunRepositoryOperation), or,
// where the host has none, under the program's ProgressDialog against the
// host's repository.
#pragma once

#include <windows.h>

#include "program_host.h"
#include "repos/repository.h"

namespace tovemo {

// The operation on the host's repository under a progress dialog that
// reports errors: what runs when the host has no services.
void RunUnderProgressDialog(ProgramHost& host, IRepositoryOperation* operation, HWND owner);

// Makes the operation and runs it; false without a target.
bool RunCategoryViewOperation(ProgramHost& host, repos::ICategory* category, HWND owner);
bool RunAlbumLocationOperation(ProgramHost& host, repos::IAlbum* album, HWND owner);
// A failure while preparing is thrown as KEL::ComError.
void RunAlbumRelocateOperation(ProgramHost& host, repos::IAlbum* album, IPath* folder, HWND owner);

}  // namespace tovemo
