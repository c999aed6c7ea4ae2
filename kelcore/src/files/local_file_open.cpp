// Opening the file of a local file (runtime descriptor, C stream, library),
// its disk's free space, and handing it to the shell.
#include <windows.h>
#include <shellapi.h>

#include <prio.h>
#include <prlink.h>
#include <private/pprio.h>
#include <stdlib.h>

#include "files/file_errors.h"
#include "files/file_system_layer.h"
#include "files/local_file.h"
#include "runtime/boundary.h"
#include "runtime/runtime_error.h"

namespace kelcore {
namespace {

// Writes through an append-only handle always go to the end of the file.
constexpr DWORD kAppendAccess = FILE_GENERIC_WRITE & ~FILE_WRITE_DATA;

// KEL_FILE_EXCL matters only together with KEL_FILE_CREATE, and there it wins over truncation,
// since a file that must be new has nothing to cut. Truncation without creation fails when the
// file is missing.
DWORD DispositionOf(int32 flags) {
  if (flags & KEL_FILE_CREATE) {
    if (flags & KEL_FILE_EXCL) return CREATE_NEW;
    if (flags & KEL_FILE_TRUNCATE) return CREATE_ALWAYS;
    return OPEN_ALWAYS;
  }
  if (flags & KEL_FILE_TRUNCATE) return TRUNCATE_EXISTING;
  return OPEN_EXISTING;
}

HANDLE OpenHandle(const std::wstring& path, int32 flags) {
  DWORD access = 0;
  if (flags & (KEL_FILE_RDONLY | KEL_FILE_RDWR)) access |= GENERIC_READ;
  bool writes = (flags & (KEL_FILE_WRONLY | KEL_FILE_RDWR)) != 0;
  if (writes) access |= GENERIC_WRITE;
  DWORD disposition = DispositionOf(flags);
  DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((flags & KEL_FILE_SYNC) ? FILE_FLAG_WRITE_THROUGH : 0);
  // Others may read and write the file while it is open, but without FILE_SHARE_DELETE they cannot
  // delete or rename it.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // KEL_FILE_APPEND without a writing flag has no effect; the file then opens in the ordinary way.
  if (!writes || !(flags & KEL_FILE_APPEND))
    return FileSystem().createFile(path.c_str(), access, share, nullptr, disposition, attributes,
                                   nullptr);
  // An append-only handle cannot truncate: truncate first, then reopen.
  if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
    HANDLE truncating = FileSystem().createFile(path.c_str(), GENERIC_WRITE, share, nullptr,
                                                disposition, attributes, nullptr);
    if (truncating == INVALID_HANDLE_VALUE) return truncating;
    CloseHandle(truncating);
    // The first open has already created or emptied the file, so the second must only find it. The
    // other dispositions skip this step and go to the append-only open unchanged.
    disposition = OPEN_EXISTING;
  }
  // GENERIC_WRITE includes FILE_WRITE_DATA, which would allow writes anywhere in the file, so it
  // has to be taken out and not just added to. Read access from KEL_FILE_RDWR is kept.
  access = (access & ~GENERIC_WRITE) | kAppendAccess;
  return FileSystem().createFile(path.c_str(), access, share, nullptr, disposition, attributes,
                                 nullptr);
}

// The root of the path's drive or share, with its backslash.
std::wstring RootOf(const std::wstring& path) {
  // "\\srv\data\x\y" gives "\\srv\data\". When the path ends at the share, afterShare is npos and
  // substr takes all of it. A server without a share has no root and gives an empty text.
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    size_t afterServer = path.find(L'\\', 2);
    if (afterServer == std::wstring::npos) return std::wstring();
    size_t afterShare = path.find(L'\\', afterServer + 1);
    return path.substr(0, afterShare) + L'\\';
  }
  wchar_t drive[_MAX_DRIVE];
  if (_wsplitpath_s(path.c_str(), drive, _MAX_DRIVE, nullptr, 0, nullptr, 0, nullptr, 0) != 0)
    return std::wstring();
  // "C:\x" gives "C:\"; a path without a drive gives an empty text, which the caller treats as a
  // bad path.
  return drive[0] ? std::wstring(drive) + L'\\' : std::wstring();
}

// Reports the space available to the calling user, which quotas can make smaller than the disk's
// free space. The function pointer may be null in the table and is tested before the call; when
// the result is false, the output is untouched.
bool ExtendedFreeSpace(const std::wstring& path, int64* out) {
  const FileSystemTable& fs = FileSystem();
  ULARGE_INTEGER available, total, free;
  if (!fs.getDiskFreeSpaceEx || !fs.getDiskFreeSpaceEx(path.c_str(), &available, &total, &free))
    return false;
  *out = static_cast<int64>(available.QuadPart);
  return true;
}

// Tries the extended query again, now with the root, before the cluster arithmetic. The cast makes
// the whole product 64 bits wide: 8 sectors of 512 bytes and 1000 free clusters give 4096000
// bytes.
qvresult FreeSpaceOfRoot(const std::wstring& root, int64* out) {
  if (ExtendedFreeSpace(root, out)) return KEL_OK;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!FileSystem().getDiskFreeSpace(root.c_str(), &sectorsPerCluster, &bytesPerSector,
                                     &freeClusters, &totalClusters))
    return ResultFromLastWindowsError();
  *out = static_cast<int64>(sectorsPerCluster) * bytesPerSector * freeClusters;
  return KEL_OK;
}

// ShellExecute returns its errors as small integers in the form of an instance handle, so the code
// is a number to sort and not a handle to keep or free.
qvresult ResultOfLaunch(INT_PTR code) {
  if (code > 31) return KEL_OK;
  switch (code) {
    case 0:
    case SE_ERR_OOM: return KEL_E_OUTOFMEMORY;
    case SE_ERR_FNF: return KEL_E_FILE_NOT_FOUND;
    case SE_ERR_PNF: return KEL_E_FILE_BAD_PATH;
    case SE_ERR_ACCESSDENIED: return KEL_E_FILE_ACCESS_DENIED;
    case ERROR_BAD_FORMAT: return KEL_E_FILE_CORRUPT;
    case SE_ERR_SHARE: return KEL_E_FILE_LOCKED;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return KEL_E_UNEXPECTED;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return KEL_E_NOT_AVAILABLE;
    default: return KEL_E_FILE_LAUNCH_FAILED;
  }
}

}  // namespace

qvresult __stdcall qvLocalFile::OpenRuntimeFileDesc(int32 flags, int32 mode, PRFileDesc** out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    // A missing file is no error yet, because the flags may ask for it to be created; OpenHandle
    // decides.
    qvresult rv = ResolveIgnoringNotFound();
    if (KEL_FAILED(rv)) return rv;
    HANDLE file = OpenHandle(m_resolvedPath, flags);
    if (file == INVALID_HANDLE_VALUE) return ResultFromLastWindowsError();
    // On success the descriptor takes over the handle and closing the descriptor closes it. On
    // failure the handle still belongs to this method and must be closed here.
    PRFileDesc* descriptor = PR_ImportFile(reinterpret_cast<PROsfd>(file));
    if (!descriptor) {
      CloseHandle(file);
      return ResultFromRuntimeError();
    }
    // Opening may have created or emptied the file, and the caller can now write to it, so the
    // stored size and time no longer count.
    MarkDirty();
    *out = descriptor;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::OpenCFile(const char* mode, FILE** out) {
  return Guarded([&] {
    if (!out || !mode) return KEL_E_INVALIDARG;
    *out = nullptr;
    qvresult rv = ResolveIgnoringNotFound();
    if (KEL_FAILED(rv)) return rv;
    std::wstring wideMode;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a
    // different wide unit.
    for (const char* p = mode; *p; ++p) wideMode += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    FILE* stream = FileSystem().openCFile(m_resolvedPath.c_str(), wideMode.c_str());
    if (!stream) return KEL_E_FAIL;
    MarkDirty();
    *out = stream;
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::Load(PRLibrary** out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    bool isFile = false;
    qvresult rv = IsFile(&isFile);
    if (KEL_FAILED(rv)) return rv;
    if (!isFile) return KEL_E_FILE_IS_DIR;
    PRLibSpec librarySpec;
    librarySpec.type = PR_LibSpec_PathnameU;
    // The specification only points into m_resolvedPath, which must not change until the load call
    // returns. The wide form avoids losing characters the ANSI code page lacks.
    librarySpec.value.pathname_u = m_resolvedPath.c_str();
    PRLibrary* library = PR_LoadLibraryWithFlags(librarySpec, 0);
    if (!library) return KEL_E_POINTER;
    *out = library;
    return KEL_OK;
  });
}

// Fails when neither the path nor its drive or share can tell.
qvresult __stdcall qvLocalFile::GetDiskSpaceAvailable(int64* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = 0;
    // A failed examination is ignored because a missing file still lies on some drive, and
    // ExaminedPath has a path to offer either way.
    Resolve();
    const std::wstring& path = ExaminedPath();
    if (path.empty()) return KEL_E_FILE_INVALID_PATH;
    // The extended query expects a directory, so it can fail for a regular file or a missing path;
    // the root of the drive or share is then asked instead.
    if (ExtendedFreeSpace(path, out)) return KEL_OK;
    std::wstring root = RootOf(path);
    if (root.empty()) return KEL_E_FILE_BAD_PATH;
    return FreeSpaceOfRoot(root, out);
  });
}

qvresult __stdcall qvLocalFile::Reveal() {
  return Guarded([&] {
    qvresult rv = ResolveIgnoringNotFound();
    if (KEL_FAILED(rv)) return rv;
    wchar_t windows[MAX_PATH];
    UINT length = FileSystem().getWindowsDirectory(windows, MAX_PATH);
    // GetWindowsDirectory returns the size it needs when the buffer is too small, so a length of
    // MAX_PATH or more means the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH) return KEL_E_FAIL;
    std::wstring explorer = std::wstring(windows, length) + L"\\explorer.exe";
    std::wstring quoted = L"\"" + m_resolvedPath + L"\"";
    // After a tolerated "not found" the object is still dirty and m_info may describe an earlier
    // state, so the type is believed only when m_dirty is false. A directory is opened itself;
    // anything else is selected in its parent's window.
    bool directory = !m_dirty && m_info.type == FileType::Directory;
    std::wstring arguments = directory ? quoted : L"/n,/select," + quoted;
    INT_PTR code = reinterpret_cast<INT_PTR>(
        FileSystem().shellExecute(nullptr, L"open", explorer.c_str(), arguments.c_str(), nullptr,
                                  SW_SHOWNORMAL));
    return code > 32 ? KEL_OK : KEL_E_FAIL;
  });
}

// Hands the shell the working path and not the resolved one, so a shortcut is started as a
// shortcut, with the arguments and start folder stored in it.
qvresult __stdcall qvLocalFile::Launch() {
  return Guarded([&] {
    INT_PTR code = reinterpret_cast<INT_PTR>(FileSystem().shellExecute(
        nullptr, nullptr, m_workingPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // No program is registered for this type, so the system's "Open with" dialog is shown and its
    // start decides the result.
    if (code == SE_ERR_NOASSOC) {
      std::wstring arguments = L"shell32.dll,OpenAs_RunDLL " + m_workingPath;
      code = reinterpret_cast<INT_PTR>(FileSystem().shellExecute(
          nullptr, nullptr, L"RUNDLL32.EXE", arguments.c_str(), nullptr, SW_SHOWNORMAL));
    }
    return ResultOfLaunch(code);
  });
}

}  // namespace kelcore
