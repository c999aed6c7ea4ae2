/*
 * Lists a directory by walking a Windows find handle and turning names into local file objects.
 * Open starts the search, and the first record arrives with it, so m_firstPending makes ReadName
 * hand that record out before it asks for another. PrepareNext holds one entry ready in m_next:
 * HasMoreElements just fills it, while GetNext and GetNextFile fill it and then detach it. An
 * invalid m_find marks the end of the listing.
 */
#include "files/directory_enumerator.h"

#include <new>

#include "files/file_errors.h"
#include "files/file_system_layer.h"
#include "files/local_file.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"

namespace kelcore {
namespace {

constexpr size_t kMaxListedPath = MAX_PATH;

}  // namespace

qvresult DirectoryEnumerator::Open(qvIFile* parent, const std::wstring& directoryPath,
                                   bool followLinks, qvIEnumerator** out) {
  *out = nullptr;
  if (directoryPath.empty()) return KEL_E_UNEXPECTED;
  // The 3 covers a backslash, the star and the terminator. The longest accepted path has 256
  // units: 256 + 3 = 259, which is below 260.
  if (directoryPath.size() + 3 >= kMaxListedPath) return KEL_E_FILE_NAME_TOO_LONG;
  std::wstring pattern = directoryPath;
  wchar_t last = pattern.back();
  pattern += (last == L'\\' || last == L'/') ? L"*" : L"\\*";
  for (wchar_t& unit : pattern)
    if (unit == L'/') unit = L'\\';

  DirectoryEnumerator* listing = new (std::nothrow) DirectoryEnumerator;
  if (!listing) return KEL_E_OUTOFMEMORY;
  InterfacePtr<qvIEnumerator> hold(static_cast<qvIEnumerator*>(listing));
  listing->m_parent = InterfacePtr<qvIFile>(parent);
  listing->m_directoryPath = directoryPath;
  listing->m_followLinks = followLinks;
  listing->m_find = FileSystem().findFirstFile(pattern.c_str(), &listing->m_data);
  if (listing->m_find == INVALID_HANDLE_VALUE) {
    // A root without entries has no "." either: that is an empty listing.
    DWORD error = GetLastError();
    // An empty listing keeps m_find invalid, so ReadName ends at once. A last error of 0 must
    // become KEL_E_FAIL, because the mapping turns 0 into KEL_OK while *out is still null.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
      return error ? ResultFromWindowsError(error) : KEL_E_FAIL;
  } else {
    listing->m_firstPending = true;
  }
  *out = hold.Detach();
  return KEL_OK;
}

DirectoryEnumerator::~DirectoryEnumerator() { Close(); }

qvresult __stdcall DirectoryEnumerator::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIEnumerator>(this),
                          Iface<qvIDirectoryEnumerator>(this));
}

bool DirectoryEnumerator::ReadName(std::wstring& name) {
  if (m_find == INVALID_HANDLE_VALUE) return false;
  if (m_firstPending) {
    m_firstPending = false;
  } else if (!FileSystem().findNextFile(m_find, &m_data)) {
    return false;
  }
  name.assign(m_data.cFileName);
  return true;
}

qvresult DirectoryEnumerator::PrepareNext() {
  std::wstring name;
  // An entry already waiting in m_next stops the loop, so repeated HasMoreElements calls do not
  // skip entries.
  while (!m_next && ReadName(name)) {
    if (name == L"." || name == L"..") continue;
    qvLocalFile* entry = qvLocalFile::New(m_followLinks);
    if (!entry) return KEL_E_OUTOFMEMORY;
    InterfacePtr<qvILocalFile> hold = InterfacePtr<qvILocalFile>::Adopt(entry);
    qvresult rv = entry->InitWithPathText(m_directoryPath);
    if (KEL_FAILED(rv)) return rv;
    entry->AppendListedName(name);
    bool exists = false;
    entry->Exists(&exists);
    // A failed Exists leaves the flag false, and the loop then moves on to the next name.
    if (exists) m_next = hold;
  }
  if (!m_next) Close();
  return KEL_OK;
}

qvresult __stdcall DirectoryEnumerator::HasMoreElements(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = false;
    qvresult rv = PrepareNext();
    if (KEL_FAILED(rv)) return rv;
    *out = static_cast<bool>(m_next);
    return KEL_OK;
  });
}

qvresult __stdcall DirectoryEnumerator::GetNext(qvIBase** out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    qvresult rv = PrepareNext();
    if (KEL_FAILED(rv)) return rv;
    // Past the end this fails, whereas GetNextFile returns KEL_OK with a null file.
    if (!m_next) return KEL_E_FAIL;
    *out = m_next.Detach();
    return KEL_OK;
  });
}

qvresult __stdcall DirectoryEnumerator::GetNextFile(qvIFile** out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    qvresult rv = PrepareNext();
    if (KEL_FAILED(rv)) return rv;
    *out = m_next.Detach();
    return KEL_OK;
  });
}

// May be called repeatedly: PrepareNext calls it at the end of the names and the destructor calls
// it again. An entry already in m_next stays available.
qvresult __stdcall DirectoryEnumerator::Close() {
  if (m_find == INVALID_HANDLE_VALUE) return KEL_OK;
  BOOL closed = FindClose(m_find);
  m_find = INVALID_HANDLE_VALUE;
  m_firstPending = false;
  return closed ? KEL_OK : KEL_E_FAIL;
}

}  // namespace kelcore
