/*
 * Lists the machine's drives from one snapshot of drive strings taken in Open. HasMoreElements and
 * GetNext share m_cursor, which points at the start of the next string; the empty string at the
 * end of the block stops both.
 */
#include <string.h>

#include <new>

#include "files/directory_enumerator.h"
#include "files/local_file.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"

namespace kelcore {

qvresult DriveEnumerator::Open(qvIEnumerator** out) {
  *out = nullptr;
  DWORD size = GetLogicalDriveStringsA(0, nullptr);
  if (size == 0) return KEL_E_FAIL;
  DriveEnumerator* drives = new (std::nothrow) DriveEnumerator;
  if (!drives) return KEL_E_OUTOFMEMORY;
  InterfacePtr<qvIEnumerator> hold(drives);
  // With C: and D: the first call returns 9: two strings of 4 bytes and the final zero. The second
  // returns 8, so resizing to 9 keeps that zero at index 8, where the cursor stops after 0 and 4.
  drives->m_drives.assign(size + 1, '\0');
  DWORD length = GetLogicalDriveStringsA(size, &drives->m_drives[0]);
  // A length above size means the drive list grew between the two calls.
  if (length == 0 || length > size) return KEL_E_FAIL;
  drives->m_drives.resize(length + 1);
  *out = hold.Detach();
  return KEL_OK;
}

qvresult __stdcall DriveEnumerator::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIEnumerator>(this));
}

qvresult __stdcall DriveEnumerator::HasMoreElements(bool* out) {
  if (!out) return KEL_E_INVALIDARG;
  *out = m_cursor < m_drives.size() && m_drives[m_cursor] != '\0';
  return KEL_OK;
}

qvresult __stdcall DriveEnumerator::GetNext(qvIBase** out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    if (m_cursor >= m_drives.size() || m_drives[m_cursor] == '\0') return KEL_E_FAIL;
    const char* drive = m_drives.c_str() + m_cursor;
    size_t length = strlen(drive);
    // The cursor moves before the file is made, so a drive that fails is not tried again.
    m_cursor += length + 1;
    std::wstring path(drive, drive + length);  // drive strings are ASCII
    qvILocalFile* file = nullptr;
    qvresult rv = NewLocalFile(path, false, &file);
    if (KEL_FAILED(rv)) return rv;
    *out = file;
    return KEL_OK;
  });
}

}  // namespace kelcore
