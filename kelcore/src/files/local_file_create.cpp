// Creating the file or directory of a local file, and creating one under a
// name not yet taken.
#include <string>

#include "files/file_errors.h"
#include "files/file_system_layer.h"
#include "files/local_file.h"
#include "runtime/boundary.h"
#include "files/path_rules.h"

namespace kelcore {
namespace {

constexpr int kMaxUniqueNumber = 9999;
// Limits root and suffix together. The number adds at most "-9999", five units, so the longest
// name is 255, the usual limit for one path component.
constexpr size_t kMaxUniqueLeaf = 250;
// Keeps the subtraction from kMaxUniqueLeaf from wrapping and leaves at least 151 units for the
// root.
constexpr size_t kMaxSuffix = 99;

// The first backslash below the root: after "C:" or "\\server\share".
qvresult FirstBelowRoot(const std::wstring& path, size_t& position) {
  // In "\\srv\data\a" the server ends at index 5 and the share at 10, so position is 10. With
  // nothing after the share it is the path's length, and CreateAncestors has nothing to do.
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    size_t afterServer = path.find(L'\\', 2);
    if (afterServer == std::wstring::npos) return KEL_E_FILE_INVALID_PATH;
    size_t afterShare = path.find(L'\\', afterServer + 1);
    position = afterShare == std::wstring::npos ? path.size() : afterShare;
    return KEL_OK;
  }
  position = 2;
  return KEL_OK;
}

// Creating a file where something already is reports "exists", whatever
// error the system gave for it; every other failure keeps its own reason.
qvresult CreateRegularFile(const std::wstring& path) {
  HANDLE file = FileSystem().createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return KEL_OK;
  }
  qvresult rv = ResultFromLastWindowsError();
  if (rv == KEL_E_FILE_ACCESS_DENIED &&
      FileSystem().getFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    return KEL_E_FILE_EXISTS;
  return rv;
}

}  // namespace

// For "C:\a\b\c.txt" position starts at 2, then "C:\a" and "C:\a\b" are created in turn. No
// backslash follows the last component, so the loop stops and leaves it to CreateText.
qvresult qvLocalFile::CreateAncestors(const std::wstring& path) {
  size_t position = 0;
  qvresult rv = FirstBelowRoot(path, position);
  if (KEL_FAILED(rv)) return rv;
  while (position < path.size()) {
    size_t next = path.find(L'\\', position + 1);
    if (next == std::wstring::npos) break;
    std::wstring ancestor = path.substr(0, next);
    if (!FileSystem().createDirectory(ancestor.c_str(), nullptr)) {
      rv = ResultFromLastWindowsError();
      // An existing ancestor is the normal case. Access denied is also passed over, since a
      // protected folder may well exist; if it does not, the next creation below it fails and
      // reports that.
      if (rv != KEL_E_FILE_EXISTS && rv != KEL_E_FILE_ACCESS_DENIED) return rv;
    }
    position = next;
  }
  return KEL_OK;
}

// Works on the resolved path, so a followed shortcut creates its target. The object is marked
// dirty before the attempt because the earlier examination says nothing about the new file.
qvresult qvLocalFile::CreateText(uint32 type) {
  if (type != KEL_FILE_NORMAL_TYPE && type != KEL_FILE_DIRECTORY_TYPE) return KEL_E_FILE_BAD_TYPE;
  qvresult rv = ResolveIgnoringNotFound();
  if (KEL_FAILED(rv)) return rv;
  std::wstring path = m_resolvedPath;
  rv = CreateAncestors(path);
  if (KEL_FAILED(rv)) return rv;
  MarkDirty();
  if (type == KEL_FILE_NORMAL_TYPE) return CreateRegularFile(path);
  if (!FileSystem().createDirectory(path.c_str(), nullptr)) return ResultFromLastWindowsError();
  return KEL_OK;
}

qvresult __stdcall qvLocalFile::Create(uint32 type, uint32 permissions) {
  return Guarded([&] { return CreateText(type); });
}

// Each try renames this object, so on success it names the file created. If "log.txt" is taken,
// "log-1.txt" and "log-2.txt" follow; the root is taken once before the loop, so numbers do not
// pile up. A result other than "exists" ends the search.
qvresult __stdcall qvLocalFile::CreateUnique(uint32 type, uint32 permissions) {
  return Guarded([&] {
    qvresult rv = CreateText(type);
    if (rv != KEL_E_FILE_EXISTS) return rv;
    std::wstring leaf = LeafOf(m_workingPath);
    // Only the last dot counts: "a.tar.gz" becomes "a.tar-1.gz". Without a dot, npos makes the
    // later substr take the whole leaf as root.
    size_t dot = leaf.rfind(L'.');
    std::wstring suffix = dot == std::wstring::npos ? std::wstring() : leaf.substr(dot);
    if (suffix.size() > kMaxSuffix) suffix.resize(kMaxSuffix);
    std::wstring root = leaf.substr(0, dot);
    if (root.size() > kMaxUniqueLeaf - suffix.size()) root.resize(kMaxUniqueLeaf - suffix.size());
    for (int number = 1; number <= kMaxUniqueNumber; ++number) {
      rv = SetLeafText(root + L"-" + std::to_wstring(number) + suffix);
      if (KEL_FAILED(rv)) return rv;
      rv = CreateText(type);
      if (rv != KEL_E_FILE_EXISTS) return rv;
    }
    return KEL_E_FILE_TOO_BIG;
  });
}

}  // namespace kelcore
