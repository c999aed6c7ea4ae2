/*
 * Translates NSPR error numbers into framework result codes through one switch; the overload
 * without an argument feeds it the calling thread's current error.
 */
#include "runtime/runtime_error.h"

#include <prerror.h>

namespace kelcore {

qvresult ResultFromRuntimeError(int32 runtimeError) {
  // A number with no case here, including 0 for "no error", becomes KEL_E_FAIL, so call this only
  // once an operation is known to have failed. For example, -5950 gives KEL_E_FILE_NOT_FOUND.
  switch (runtimeError) {
    case PR_OUT_OF_MEMORY_ERROR: return KEL_E_OUTOFMEMORY;             // -6000
    case PR_WOULD_BLOCK_ERROR: return KEL_E_WOULD_BLOCK;               // -5998
    case PR_NO_ACCESS_RIGHTS_ERROR: return KEL_E_FILE_ACCESS_DENIED;   // -5966
    case PR_FILE_IS_LOCKED_ERROR: return KEL_E_FILE_LOCKED;            // -5958
    case PR_FILE_TOO_BIG_ERROR: return KEL_E_FILE_TOO_BIG;             // -5957
    case PR_NO_DEVICE_SPACE_ERROR: return KEL_RESULT(0x80520010);      // -5956
    case PR_IS_DIRECTORY_ERROR: return KEL_E_FILE_IS_DIR;              // -5953
    case PR_LOOP_ERROR: return KEL_RESULT(0x80520002);                 // -5952
    case PR_NAME_TOO_LONG_ERROR: return KEL_E_FILE_NAME_TOO_LONG;      // -5951
    case PR_FILE_NOT_FOUND_ERROR: return KEL_E_FILE_NOT_FOUND;         // -5950
    case PR_NOT_DIRECTORY_ERROR: return KEL_E_FILE_NOT_DIR;            // -5949
    case PR_READ_ONLY_FILESYSTEM_ERROR: return KEL_E_FILE_READ_ONLY;   // -5948
    case PR_DIRECTORY_NOT_EMPTY_ERROR: return KEL_E_FILE_DIR_NOT_EMPTY;  // -5947
    case PR_FILE_EXISTS_ERROR: return KEL_E_FILE_EXISTS;               // -5943
    default: return KEL_E_FAIL;
  }
}

// Call it straight after the failing operation: another runtime call on this thread may overwrite
// the error.
qvresult ResultFromRuntimeError() { return ResultFromRuntimeError(PR_GetError()); }

}  // namespace kelcore
