/*
 * Folds Windows error codes and C-runtime errno values into the smaller set of KEL results.
 * Several causes share one result, and a code without a case becomes KEL_E_FAIL, so the original
 * code cannot be recovered from the result.
 */
#include "files/file_errors.h"

#include <errno.h>
#include <windows.h>

namespace kelcore {

qvresult ResultFromWindowsError(uint32 error) {
  switch (error) {
    case 0: return KEL_OK;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return KEL_E_FILE_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_SAME_DEVICE: return KEL_E_FILE_ACCESS_DENIED;
    case ERROR_INVALID_HANDLE:
    case ERROR_ARENA_TRASHED:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_INVALID_BLOCK: return KEL_E_OUTOFMEMORY;
    case ERROR_CURRENT_DIRECTORY: return KEL_E_FILE_DIR_NOT_EMPTY;
    case ERROR_WRITE_PROTECT: return KEL_E_FILE_READ_ONLY;
    case ERROR_HANDLE_DISK_FULL: return KEL_E_FILE_TOO_BIG;
    case ERROR_FILE_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_ALREADY_EXISTS: return KEL_E_FILE_EXISTS;
    case ERROR_FILENAME_EXCED_RANGE: return KEL_E_FILE_NAME_TOO_LONG;
    default: return KEL_E_FAIL;
  }
}

// Call it directly after the failed call, since a later system call may replace the last error. A
// last error of 0 gives KEL_E_FAIL, so a failure is not reported as KEL_OK.
qvresult ResultFromLastWindowsError() {
  DWORD error = GetLastError();
  return error ? ResultFromWindowsError(error) : KEL_E_FAIL;
}

qvresult ResultFromRemoveErrno(int error) {
  switch (error) {
    case 0: return KEL_OK;
    case EPERM:
    case EACCES: return KEL_E_FILE_ACCESS_DENIED;
    // A missing name gives a different result here than ERROR_FILE_NOT_FOUND does in the Windows
    // mapping.
    case ENOENT: return KEL_E_FILE_NO_TARGET;
    case EEXIST: return KEL_E_FILE_EXISTS;
    case ENOTDIR: return KEL_E_FILE_DEST_NOT_DIR;
    default: return KEL_E_FAIL;
  }
}

}  // namespace kelcore
