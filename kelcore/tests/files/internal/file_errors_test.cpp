// The mapping of Windows and C-runtime errors to the file result codes.
#include <gtest/gtest.h>

#include <errno.h>
#include <windows.h>

#include "files/file_errors.h"

namespace {

// Pins the pairs that names alone would not suggest: an invalid handle maps to out of memory, and
// a different device to access denied. The two disk-full errors part ways, with
// ERROR_HANDLE_DISK_FULL too big and ERROR_DISK_FULL a general failure.
TEST(FileErrors, WindowsErrorsMapToFileCodes) {
  const struct {
    DWORD error;
    qvresult result;
  } cases[] = {
      {0, KEL_OK},
      {ERROR_FILE_NOT_FOUND, KEL_E_FILE_NOT_FOUND},
      {ERROR_PATH_NOT_FOUND, KEL_E_FILE_NOT_FOUND},
      {ERROR_INVALID_DRIVE, KEL_E_FILE_NOT_FOUND},
      {ERROR_ACCESS_DENIED, KEL_E_FILE_ACCESS_DENIED},
      {ERROR_NOT_SAME_DEVICE, KEL_E_FILE_ACCESS_DENIED},
      {ERROR_INVALID_HANDLE, KEL_E_OUTOFMEMORY},
      {ERROR_ARENA_TRASHED, KEL_E_OUTOFMEMORY},
      {ERROR_NOT_ENOUGH_MEMORY, KEL_E_OUTOFMEMORY},
      {ERROR_INVALID_BLOCK, KEL_E_OUTOFMEMORY},
      {ERROR_CURRENT_DIRECTORY, KEL_E_FILE_DIR_NOT_EMPTY},
      {ERROR_WRITE_PROTECT, KEL_E_FILE_READ_ONLY},
      {ERROR_HANDLE_DISK_FULL, KEL_E_FILE_TOO_BIG},
      {ERROR_FILE_EXISTS, KEL_E_FILE_EXISTS},
      {ERROR_CANNOT_MAKE, KEL_E_FILE_EXISTS},
      {ERROR_ALREADY_EXISTS, KEL_E_FILE_EXISTS},
      {ERROR_FILENAME_EXCED_RANGE, KEL_E_FILE_NAME_TOO_LONG},
      {ERROR_SHARING_VIOLATION, KEL_E_FAIL},
      {ERROR_DISK_FULL, KEL_E_FAIL},
  };
  // The error number is printed on a mismatch, since the loop gives every case the same source
  // line.
  for (const auto& c : cases) EXPECT_EQ(kelcore::ResultFromWindowsError(c.error), c.result) << c.error;
}

// Zero maps to KEL_OK in the direct mapping, but here the caller already knows that a call failed,
// so a last error of zero must become KEL_E_FAIL.
TEST(FileErrors, TheLastErrorOfAFailedCallIsNeverSuccess) {
  SetLastError(0);
  EXPECT_EQ(kelcore::ResultFromLastWindowsError(), KEL_E_FAIL);
  SetLastError(ERROR_FILE_EXISTS);
  EXPECT_EQ(kelcore::ResultFromLastWindowsError(), KEL_E_FILE_EXISTS);
}

// Removal has its own table: ENOENT becomes no target, where the Windows mapping says not found,
// and ENOTEMPTY has no code of its own.
TEST(FileErrors, RemovalErrnoMapsToFileCodes) {
  const struct {
    int error;
    qvresult result;
  } cases[] = {
      {0, KEL_OK},
      {EPERM, KEL_E_FILE_ACCESS_DENIED},
      {EACCES, KEL_E_FILE_ACCESS_DENIED},
      {ENOENT, KEL_E_FILE_NO_TARGET},
      {EEXIST, KEL_E_FILE_EXISTS},
      {ENOTDIR, KEL_E_FILE_DEST_NOT_DIR},
      {ENOTEMPTY, KEL_E_FAIL},
  };
  for (const auto& c : cases) EXPECT_EQ(kelcore::ResultFromRemoveErrno(c.error), c.result) << c.error;
}

}  // namespace
