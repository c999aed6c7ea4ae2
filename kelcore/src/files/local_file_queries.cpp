// What the local file answers about the file: existence, type, attributes,
// permissions, size and modification time, and the changes of those.
#include <sys/stat.h>


#include "files/file_errors.h"
#include "files/file_system_layer.h"
#include "files/local_file.h"
#include "runtime/boundary.h"
#include "files/path_rules.h"

namespace kelcore {
namespace {

// Extensions that Windows runs or opens as programs.
const wchar_t* const kExecutableExtensions[] = {
    L"ad",  L"adp", L"asp", L"bas", L"bat", L"chm", L"cmd", L"com", L"cpl", L"crt", L"exe",
    L"hlp", L"hta", L"inf", L"ins", L"isp", L"js",  L"jse", L"lnk", L"mdb", L"mde", L"msc",
    L"msi", L"msp", L"mst", L"pcd", L"pif", L"reg", L"scr", L"sct", L"shb", L"shs", L"url",
    L"vb",  L"vbe", L"vbs", L"vsd", L"vss", L"vst", L"vsw", L"ws",  L"wsc", L"wsf", L"wsh"};

// Takes the path by value because it trims and lowercases it. The last dot is sought in the whole
// path, which does no harm: "C:\a.b\exe" yields "b\exe", and no listed extension contains a
// backslash.
bool HasExecutableExtension(std::wstring path) {
  // Windows ignores trailing dots and spaces in a name, so "a.exe. " still runs as a program. The
  // last character kept is at index 4, the text becomes "a.exe", and the extension is found. Text
  // made only of dots and spaces becomes empty.
  size_t keep = path.find_last_not_of(L" .");
  path.resize(keep == std::wstring::npos ? 0 : keep + 1);
  size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring extension = path.substr(dot + 1);
  for (wchar_t& unit : extension)
    if (unit >= L'A' && unit <= L'Z') unit = static_cast<wchar_t>(unit - L'A' + L'a');
  for (const wchar_t* known : kExecutableExtensions)
    if (extension == known) return true;
  return false;
}

// Only read and write are carried over; other permission bits are dropped. One matching bit of a
// mask is enough to set the mode.
int ModeFromPermissions(uint32 permissions) {
  int mode = 0;
  if (permissions & KEL_FILE_PERMS_READ) mode |= _S_IREAD;
  if (permissions & KEL_FILE_PERMS_WRITE) mode |= _S_IWRITE;
  return mode;
}

}  // namespace

// Shared by the attribute queries, which leave the null check of the result pointer to it. With a
// mask of several attributes, one that is set is enough for true.
qvresult qvLocalFile::TestAttribute(DWORD attribute, bool* out) {
  if (!out) return KEL_E_INVALIDARG;
  *out = false;
  qvresult rv = Resolve();
  if (KEL_FAILED(rv)) return rv;
  // Resolve must have run before this line, because it supplies m_resolvedPath. The follow-links
  // setting decides whether a shortcut's own attributes or those of its target are read.
  const std::wstring& path = m_followLinks ? m_resolvedPath : m_workingPath;
  DWORD attributes = FileSystem().getFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ResultFromLastWindowsError();
  *out = (attributes & attribute) != 0;
  return KEL_OK;
}

qvresult __stdcall qvLocalFile::Exists(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    // Drops what an earlier call resolved, so the answer reflects the disk now and not the last
    // lookup. Any failure to resolve then counts as "does not exist", and the method itself still
    // succeeds.
    MarkDirty();
    *out = KEL_SUCCEEDED(Resolve());
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::IsWritable(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = false;
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    // On Windows the read-only attribute of a directory does not stop files from being created in
    // it, so directories are reported writable without looking at it.
    if (m_info.type == FileType::Directory) {
      *out = true;
      return KEL_OK;
    }
    bool readOnly = false;
    rv = TestAttribute(FILE_ATTRIBUTE_READONLY, &readOnly);
    if (KEL_FAILED(rv)) return rv;
    *out = !readOnly;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::IsReadable(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = false;
    // Being resolvable is the whole test: the file is not opened, so true does not promise that a
    // later open will succeed.
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    *out = true;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::IsExecutable(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = false;
    bool isFile = false;
    qvresult rv = IsFile(&isFile);
    if (KEL_FAILED(rv)) return rv;
    // A directory named "tools.exe" ends here with false and success, since only regular files are
    // judged by extension.
    if (!isFile) return KEL_OK;
    // For a shortcut the extension of the target decides, so a shortcut to a text file is not
    // executable although "lnk" itself is in the list.
    bool isLink = false;
    rv = IsSymlink(&isLink);
    if (KEL_FAILED(rv)) return rv;
    *out = HasExecutableExtension(isLink ? m_resolvedPath : m_workingPath);
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::IsHidden(bool* out) {
  return Guarded([&] { return TestAttribute(FILE_ATTRIBUTE_HIDDEN, out); });
}

qvresult __stdcall qvLocalFile::IsSpecial(bool* out) {
  return Guarded([&] { return TestAttribute(FILE_ATTRIBUTE_SYSTEM, out); });
}

qvresult __stdcall qvLocalFile::IsDirectory(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = false;
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    *out = m_info.type == FileType::Directory;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::IsFile(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = false;
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    *out = m_info.type == FileType::Regular;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::IsSymlink(bool* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = false;
    // The suffix is tested on the text alone, before the disk is touched. A path without it
    // therefore gives false with success even when no such file exists, while one with it can fail
    // in Resolve.
    if (!HasShortcutSuffix(m_workingPath)) return KEL_OK;
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    *out = m_info.type == FileType::Regular;
    return KEL_OK;
  });
}

// Builds an octal mode from two yes-or-no answers, the same for owner, group and others. A
// writable text file gives 0666, a writable program 0777 and a read-only program 0555. The read
// bits are set whenever the file resolves.
qvresult __stdcall qvLocalFile::GetPermissions(uint32* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = 0;
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    bool writable = false;
    bool executable = false;
    rv = IsWritable(&writable);
    if (KEL_FAILED(rv)) return rv;
    rv = IsExecutable(&executable);
    if (KEL_FAILED(rv)) return rv;
    *out = (writable ? 0666u : 0444u) | (executable ? 0111u : 0u);
    return KEL_OK;
  });
}

qvresult qvLocalFile::ChangeModeOf(const std::wstring& path, uint32 permissions) {
  if (FileSystem().changeMode(path.c_str(), ModeFromPermissions(permissions)) == -1)
    return KEL_E_FAIL;
  // Reached only after a successful change, because the results resolved earlier may now be out of
  // date.
  MarkDirty();
  return KEL_OK;
}

qvresult __stdcall qvLocalFile::SetPermissions(uint32 permissions) {
  return Guarded([&] {
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    // Changes the target of a shortcut. SetPermissionsOfLink passes m_workingPath without
    // resolving, so there the shortcut file itself is changed.
    return ChangeModeOf(m_resolvedPath, permissions);
  });
}

qvresult __stdcall qvLocalFile::GetPermissionsOfLink(uint32* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = 0;
    // Reads the path as written, without Resolve, so the answer is about the shortcut and not its
    // target. Execute bits are not worked out here: the result is 0444 or 0666, and any failed
    // lookup becomes KEL_E_FILE_INVALID_PATH.
    DWORD attributes = FileSystem().getFileAttributes(m_workingPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return KEL_E_FILE_INVALID_PATH;
    *out = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::SetPermissionsOfLink(uint32 permissions) {
  return Guarded([&] { return ChangeModeOf(m_workingPath, permissions); });
}

qvresult __stdcall qvLocalFile::GetFileSize(int64* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = 0;
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    *out = m_info.size;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::GetFileSizeOfLink(int64* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = 0;
    // A local record keeps m_info as it is, since that describes the file Resolve examined, which
    // may be the target. The price is a fresh look at the disk on each call.
    FileInfo info;
    if (KEL_FAILED(ExamineFile(m_workingPath, info))) return KEL_E_FILE_INVALID_PATH;
    *out = info.size;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::SetFileSize(int64 size) {
  return Guarded([&] {
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    // OPEN_EXISTING keeps a missing file from being created. Sharing only for reading makes the
    // open fail while another handle has the file open for writing.
    HANDLE file = FileSystem().createFile(m_resolvedPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ResultFromLastWindowsError();
    LARGE_INTEGER position;
    position.QuadPart = size;
    // The end is set only when the pointer has moved. Without that order a refused position, such
    // as a negative size, would leave the pointer at the start and cut the file to nothing.
    bool done = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // Closed before the outcome is tested, so the failing path does not leak the handle.
    CloseHandle(file);
    if (!done) return KEL_E_FAIL;
    MarkDirty();
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::GetLastModifiedTime(int64* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = 0;
    // The stored time is in microseconds and the result in milliseconds, with the remainder
    // dropped: 1234567 becomes 1234.
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    *out = m_info.modifiedMicroseconds / 1000;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::GetLastModifiedTimeOfLink(int64* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = 0;
    FileInfo info;
    if (KEL_FAILED(ExamineFile(m_workingPath, info))) return KEL_E_FILE_INVALID_PATH;
    *out = info.modifiedMicroseconds / 1000;
    return KEL_OK;
  });
}

// The time is written as a UTC file time: no local-time conversion, so a
// value set is the value read back, whatever daylight saving does.
qvresult qvLocalFile::SetModifiedTimeOf(const std::wstring& path, int64 milliseconds) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened, so its time can be set too. The
  // share mode of 0 makes the open fail while others have the file open for reading or writing.
  HANDLE file = FileSystem().createFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ResultFromLastWindowsError();
  FILETIME time = FileTimeFromMilliseconds(milliseconds);
  // Sets the access and write times together and leaves the creation time alone. The error is read
  // here, before CloseHandle, which could overwrite it.
  qvresult rv = SetFileTime(file, nullptr, &time, &time) ? KEL_OK : ResultFromLastWindowsError();
  CloseHandle(file);
  if (KEL_SUCCEEDED(rv)) MarkDirty();
  return rv;
}

qvresult __stdcall qvLocalFile::SetLastModifiedTime(int64 milliseconds) {
  return Guarded([&] {
    qvresult rv = Resolve();
    if (KEL_FAILED(rv)) return rv;
    return SetModifiedTimeOf(m_resolvedPath, milliseconds);
  });
}

qvresult __stdcall qvLocalFile::SetLastModifiedTimeOfLink(int64 milliseconds) {
  return Guarded([&] { return SetModifiedTimeOf(m_workingPath, milliseconds); });
}

}  // namespace kelcore
