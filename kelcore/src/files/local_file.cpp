// The local file object: creation, interfaces, initialisation and the
// resolve that every examining operation runs.
#include "files/local_file.h"

#include <new>

#include "files/file_errors.h"
#include "files/file_system_layer.h"
#include "files/file_text.h"
#include "runtime/boundary.h"
#include "files/path_rules.h"
#include "files/shortcut_resolver.h"

namespace kelcore {
namespace {

constexpr int64 kFileTimeOf1970 = 116444736000000000LL;  // 100 ns units since 1601

}  // namespace

// Joins the two halves into 100 ns ticks, shifts the origin from 1601 to 1970 and divides by 10.
// One second after 1970 is 116444736010000000 ticks, which gives 10000000 / 10 = 1000000
// microseconds; earlier times come out negative.
int64 MicrosecondsFromFileTime(const FILETIME& time) {
  int64 ticks = (static_cast<int64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - kFileTimeOf1970) / 10;
}

// Takes milliseconds, not the microseconds its counterpart returns, so the two do not feed each
// other directly. One millisecond is 10000 ticks: 1000 becomes 10000000 ticks past the 1970
// offset.
FILETIME FileTimeFromMilliseconds(int64 milliseconds) {
  uint64 ticks = static_cast<uint64>(milliseconds * 10000 + kFileTimeOf1970);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

qvresult ExamineFile(const std::wstring& path, FileInfo& info) {
  // Wildcards cannot name a single file, so they are refused before the system sees them. A path
  // with the "\\?\" prefix is refused too, because of its question mark.
  if (path.empty() || path.find_first_of(L"?*") != std::wstring::npos) return KEL_E_INVALIDARG;
  std::wstring examined = path;
  // Windows reads a bare "C:" as the current directory of that drive; the added backslash makes
  // the root itself the thing examined.
  if (examined.size() == 2 && examined[1] == L':') examined += L'\\';
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!FileSystem().getFileAttributesEx(examined.c_str(), GetFileExInfoStandard, &data))
    return ResultFromLastWindowsError();
  // Only the directory bit is looked at, so whatever is not a directory counts as Regular. On
  // failure the function has already returned and info keeps its old values.
  info.type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileType::Directory
                                                                 : FileType::Regular;
  info.size = (static_cast<int64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.modifiedMicroseconds = MicrosecondsFromFileTime(data.ftLastWriteTime);
  return KEL_OK;
}

qvresult PathOfFile(qvIFile* file, std::wstring& out) {
  OwnedWideText text;
  qvresult rv = file->GetPath(text.Get());
  if (KEL_FAILED(rv)) return rv;
  out = WideText(text.Get());
  return KEL_OK;
}

qvresult TargetOfFile(qvIFile* file, std::wstring& out) {
  OwnedWideText text;
  qvresult rv = file->GetTarget(text.Get());
  if (KEL_FAILED(rv)) return rv;
  out = WideText(text.Get());
  return KEL_OK;
}

qvLocalFile* qvLocalFile::New(bool followLinks) {
  qvLocalFile* file = new (std::nothrow) qvLocalFile;
  if (!file) return nullptr;
  file->AddRef();
  file->m_followLinks = followLinks;
  return file;
}

qvresult __stdcall qvLocalFile::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIFile>(this), Iface<qvILocalFile>(this),
                          Iface<qvIWindowsLocalFile>(this));
}

// An empty path skips initialisation and yields an object with no working path. If the path is
// refused, Release drops the only reference, which destroys the object, and the caller's pointer
// stays null.
qvresult NewLocalFile(const std::wstring& path, bool followLinks, qvILocalFile** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvLocalFile* file = qvLocalFile::New(followLinks);
  if (!file) return KEL_E_OUTOFMEMORY;
  if (!path.empty()) {
    qvresult rv = file->InitWithPathText(path);
    if (KEL_FAILED(rv)) {
      file->Release();
      return rv;
    }
  }
  *out = file;
  return KEL_OK;
}

qvresult LocalFileConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  qvLocalFile* file = qvLocalFile::New(false);
  if (!file) return KEL_E_OUTOFMEMORY;
  qvresult rv = file->QueryInterface(iid, out);
  // QueryInterface takes its own reference on success, so dropping the one from New leaves the
  // caller with exactly one. On failure this release destroys the object.
  file->Release();
  return rv;
}

// MarkDirty does not clear m_resolvedPath, so after a change this can still be the result of the
// last examination. Callers that need the current one run Resolve first.
const std::wstring& qvLocalFile::ExaminedPath() const {
  return m_resolvedPath.empty() ? m_workingPath : m_resolvedPath;
}

// Examines the working path afresh instead of using m_info, which describes the shortcut's target
// when links are followed. The suffix is tested first to spare most paths the system call.
bool qvLocalFile::IsShortcutFile() const {
  if (!HasShortcutSuffix(m_workingPath)) return false;
  FileInfo info;
  return KEL_SUCCEEDED(ExamineFile(m_workingPath, info)) && info.type == FileType::Regular;
}

// m_info and m_dirty change only at the end, after every step has succeeded, so a failed
// examination is repeated on the next call. m_resolvedPath is set earlier on purpose: operations
// that tolerate a missing file, such as creation, still need to know which path to use.
qvresult qvLocalFile::Resolve() {
  if (!m_dirty) return KEL_OK;
  if (m_workingPath.empty()) return KEL_E_FILE_INVALID_PATH;
  m_resolvedPath = m_workingPath;
  FileInfo info;
  // Whatever the reason for the failure, access denied included, callers see "not found", and
  // ResolveIgnoringNotFound then lets it pass.
  if (KEL_FAILED(ExamineFile(m_workingPath, info))) return KEL_E_FILE_NOT_FOUND;
  if (m_followLinks && info.type == FileType::Regular && HasShortcutSuffix(m_workingPath)) {
    std::wstring target;
    qvresult rv = ResolveShortcut(m_workingPath, target);
    if (KEL_FAILED(rv)) {
      m_resolvedPath = m_workingPath;
      return rv;
    }
    // The target is stored before it is examined. If "C:\a.lnk" leads to a missing "D:\b.txt", the
    // result is "not found" but m_resolvedPath is already "D:\b.txt", and a following create works
    // there. The second examination overwrites the shortcut's own details in info.
    m_resolvedPath = target;
    if (KEL_FAILED(ExamineFile(m_resolvedPath, info))) return KEL_E_FILE_NOT_FOUND;
  }
  m_info = info;
  m_dirty = false;
  return KEL_OK;
}

// After a tolerated "not found", m_resolvedPath is usable but m_dirty is still true and m_info is
// not current. An empty working path or a shortcut that fails to resolve for another reason is
// still an error.
qvresult qvLocalFile::ResolveIgnoringNotFound() {
  qvresult rv = Resolve();
  return rv == KEL_E_FILE_NOT_FOUND ? KEL_OK : rv;
}

// AcceptPath works on a copy, so a refused path leaves the old working path in place. Clearing
// m_resolvedPath makes ExaminedPath answer with the new path until the next examination.
qvresult qvLocalFile::InitWithPathText(const std::wstring& path) {
  MarkDirty();
  std::wstring accepted = path;
  qvresult rv = AcceptPath(accepted);
  if (KEL_FAILED(rv)) return rv;
  m_workingPath.swap(accepted);
  m_resolvedPath.clear();
  return KEL_OK;
}

qvresult __stdcall qvLocalFile::InitWithPath(const qvWStringContainer* path) {
  return Guarded([&] { return InitWithPathText(WideText(path)); });
}

qvresult __stdcall qvLocalFile::InitWithNativePath(const qvStringContainer* path) {
  return Guarded([&] {
    std::wstring wide;
    qvresult rv = NativeToWide(path, wide);
    return KEL_FAILED(rv) ? rv : InitWithPathText(wide);
  });
}

// Takes over only the path; this object's own followLinks setting stays as it is.
qvresult __stdcall qvLocalFile::InitWithFile(qvILocalFile* file) {
  return Guarded([&] {
    if (!file) return KEL_E_INVALIDARG;
    std::wstring path;
    qvresult rv = PathOfFile(file, path);
    if (KEL_FAILED(rv)) return rv;
    if (path.empty()) return KEL_E_INVALIDARG;
    return InitWithPathText(path);
  });
}

qvresult __stdcall qvLocalFile::GetFollowLinks(bool* out) {
  if (!out) return KEL_E_INVALIDARG;
  *out = m_followLinks;
  return KEL_OK;
}

// The flag decides whether the resolved path is the shortcut or its target, so the stored
// examination no longer holds.
qvresult __stdcall qvLocalFile::SetFollowLinks(bool follow) {
  m_followLinks = follow;
  MarkDirty();
  return KEL_OK;
}

// Copies the flag and the working path but not the examination; the copy starts dirty and looks
// for itself. The reference from New passes to the caller.
qvresult __stdcall qvLocalFile::Clone(qvIFile** out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    qvLocalFile* copy = qvLocalFile::New(m_followLinks);
    if (!copy) return KEL_E_OUTOFMEMORY;
    copy->m_workingPath = m_workingPath;
    *out = copy;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::GetPath(qvWStringContainer* out) {
  return Guarded([&] { return SetWideText(out, m_workingPath); });
}

qvresult __stdcall qvLocalFile::GetNativePath(qvStringContainer* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    std::string native;
    qvresult rv = WideToNative(m_workingPath, native);
    return KEL_FAILED(rv) ? rv : SetNarrowText(out, native);
  });
}

qvresult __stdcall qvLocalFile::GetTarget(qvWStringContainer* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    // The result is ignored because Resolve sets m_resolvedPath even when nothing exists there, so
    // a missing file still has a target text to return.
    Resolve();
    return SetWideText(out, m_resolvedPath);
  });
}

qvresult __stdcall qvLocalFile::GetNativeTarget(qvStringContainer* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    Resolve();
    std::string native;
    qvresult rv = WideToNative(m_resolvedPath, native);
    return KEL_FAILED(rv) ? rv : SetNarrowText(out, native);
  });
}

qvresult __stdcall qvLocalFile::GetPersistentDescriptor(qvStringContainer* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    std::string utf8;
    qvresult rv = WideToUtf8(m_workingPath, utf8);
    return KEL_FAILED(rv) ? rv : SetNarrowText(out, utf8);
  });
}

// Reads what GetPersistentDescriptor writes, which is UTF-8, and falls back to the ANSI code page
// for other bytes. Plain ASCII passes the check; "caf" followed by a lone 0xE9 byte does not and
// takes the native route.
qvresult __stdcall qvLocalFile::SetPersistentDescriptor(const qvStringContainer* descriptor) {
  return Guarded([&] {
    if (!descriptor) return KEL_E_INVALIDARG;
    const char* data = nullptr;
    uint32 length = KEL_StringGetConstantData(descriptor, &data, nullptr);
    if (!IsUtf8(data, length)) return InitWithNativePath(descriptor);
    std::wstring wide;
    qvresult rv = Utf8ToWide(data, length, wide);
    return KEL_FAILED(rv) ? rv : InitWithPathText(wide);
  });
}

}  // namespace kelcore

KEL_API(qvresult) KEL_NewFile(const qvWStringContainer* path, int32 followLinks,
                              qvILocalFile** out) {
  return kelcore::Guarded([&] { return kelcore::NewLocalFile(kelcore::WideText(path), followLinks != 0, out); });
}

KEL_API(qvresult) KEL_NewNativeFile(const qvStringContainer* path, int32 followLinks,
                                    qvILocalFile** out) {
  return kelcore::Guarded([&] {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    std::wstring wide;
    // NativeToWide refuses null, so a null path is skipped here and produces an uninitialised
    // file, as it does in KEL_NewFile.
    if (path) {
      qvresult rv = kelcore::NativeToWide(path, wide);
      if (KEL_FAILED(rv)) return rv;
    }
    return kelcore::NewLocalFile(wide, followLinks != 0, out);
  });
}
