// Path operations of the local file: appending, normalising, leaf names,
// parents and comparisons.
#include <new>

#include "files/file_system_layer.h"
#include "files/file_text.h"
#include "kel/interface_ptr.h"
#include "files/local_file.h"
#include "runtime/boundary.h"
#include "files/path_rules.h"

namespace kelcore {
namespace {

// Edits the path text in m_workingPath and answers questions about it. The public methods run
// inside Guarded, and the native variants convert their text first and then share one wide-text
// helper with the others, so the path rules live in one place. Methods that change the path also
// call MarkDirty, because results resolved for the old text no longer apply. Equals and Contains
// compare text without regard to case, after asking the file system for short forms or link
// targets where it can give them.
constexpr DWORD kShortPathBuffer = 520;

// False when the path has no short form that fits the buffer.
bool ShortPathOf(const std::wstring& path, std::wstring& out) {
  wchar_t buffer[kShortPathBuffer];
  DWORD length = FileSystem().getShortPathName(path.c_str(), buffer, kShortPathBuffer);
  // The call returns the length without the terminator on success, but the needed size when the
  // buffer is too small. So 519 characters is the longest form accepted, and 520 or more means the
  // buffer holds no usable path.
  if (length == 0 || length >= kShortPathBuffer) return false;
  out.assign(buffer, length);
  return true;
}

}  // namespace

// The name is checked before anything changes, so a refused name leaves the path as it was. An
// empty name succeeds and adds nothing, not even a backslash; "b" on "C:\a" gives "C:\a\b".
qvresult qvLocalFile::AppendText(const std::wstring& node) {
  if (node.empty()) return KEL_OK;
  qvresult rv = CheckAppendedName(node);
  if (KEL_FAILED(rv)) return rv;
  MarkDirty();
  m_workingPath += L'\\';
  m_workingPath += node;
  return KEL_OK;
}

// Works like AppendText but under the check for relative paths, and the text is then added whole
// behind one backslash.
qvresult qvLocalFile::AppendRelativeText(const std::wstring& node) {
  if (node.empty()) return KEL_OK;
  qvresult rv = CheckAppendedRelativePath(node);
  if (KEL_FAILED(rv)) return rv;
  MarkDirty();
  m_workingPath += L'\\';
  m_workingPath += node;
  return KEL_OK;
}

// Checks nothing and cannot report a bad name, so the caller must pass a single valid leaf.
// CopyMove does: its leaf is either taken from a path or has passed IsPlainName.
void qvLocalFile::AppendListedName(const std::wstring& name) {
  MarkDirty();
  m_workingPath += L'\\';
  m_workingPath += name;
}

qvresult __stdcall qvLocalFile::Append(const qvWStringContainer* node) {
  return Guarded([&] { return AppendText(WideText(node)); });
}

qvresult __stdcall qvLocalFile::AppendNative(const qvStringContainer* node) {
  return Guarded([&] {
    std::wstring wide;
    qvresult rv = NativeToWide(node, wide);
    return KEL_FAILED(rv) ? rv : AppendText(wide);
  });
}

qvresult __stdcall qvLocalFile::AppendRelativePath(const qvWStringContainer* relativePath) {
  return Guarded([&] { return AppendRelativeText(WideText(relativePath)); });
}

qvresult __stdcall qvLocalFile::AppendRelativeNativePath(const qvStringContainer* relativePath) {
  return Guarded([&] {
    std::wstring wide;
    qvresult rv = NativeToWide(relativePath, wide);
    return KEL_FAILED(rv) ? rv : AppendRelativeText(wide);
  });
}

qvresult __stdcall qvLocalFile::Normalize() {
  return Guarded([&] {
    if (m_workingPath.empty()) return KEL_OK;
    // Works on a copy, so a path that cannot be normalised leaves m_workingPath untouched.
    std::wstring path = m_workingPath;
    qvresult rv = NormalizePath(path);
    if (KEL_FAILED(rv)) return rv;
    m_workingPath.swap(path);
    MarkDirty();
    return KEL_OK;
  });
}

qvresult __stdcall qvLocalFile::GetLeafName(qvWStringContainer* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    if (m_workingPath.empty()) return KEL_E_FILE_BAD_PATH;
    return SetWideText(out, LeafOf(m_workingPath));
  });
}

qvresult __stdcall qvLocalFile::GetNativeLeafName(qvStringContainer* out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    if (m_workingPath.empty()) return KEL_E_FILE_BAD_PATH;
    std::string native;
    qvresult rv = WideToNative(LeafOf(m_workingPath), native);
    return KEL_FAILED(rv) ? rv : SetNarrowText(out, native);
  });
}

// A drive or share root has no leaf to replace, and the new leaf must be
// one plain name, so the path stays a full path.
qvresult qvLocalFile::SetLeafText(const std::wstring& name) {
  MarkDirty();
  if (m_workingPath.empty()) return KEL_E_FILE_BAD_PATH;
  qvresult rv = CheckAppendedName(name);
  if (KEL_FAILED(rv)) return rv;
  size_t slash = m_workingPath.rfind(L'\\');
  // In "\\server" the last backslash is at index 1 and in "C:" there is none, so both are refused.
  // In "C:\a" it is at index 2, and only the "a" behind it is replaced.
  if (slash == std::wstring::npos || slash < 2) return KEL_E_FILE_BAD_PATH;
  m_workingPath.replace(slash + 1, std::wstring::npos, name);
  return KEL_OK;
}

qvresult __stdcall qvLocalFile::SetLeafName(const qvWStringContainer* name) {
  return Guarded([&] { return SetLeafText(WideText(name)); });
}

qvresult __stdcall qvLocalFile::SetNativeLeafName(const qvStringContainer* name) {
  return Guarded([&] {
    std::wstring wide;
    qvresult rv = NativeToWide(name, wide);
    return KEL_FAILED(rv) ? rv : SetLeafText(wide);
  });
}

// Success does not promise a parent: "\\server" gives KEL_OK with a null result, while "C:" has no
// backslash and fails. Callers must test both the result code and the pointer.
qvresult qvLocalFile::ParentOf(qvIFile** out) {
  *out = nullptr;
  size_t slash = m_workingPath.rfind(L'\\');
  if (slash == std::wstring::npos) return KEL_E_FILE_BAD_PATH;
  if (slash == 1 && m_workingPath[0] == L'\\') return KEL_OK;  // "\\server" has none
  // Cuts at the last backslash without keeping it, so "C:\a" gives "C:". A path whose only
  // backslash comes first gets "\\." as parent, the path GetDirectoryEntries answers with the
  // drives.
  std::wstring parent = slash == 0 ? std::wstring(L"\\\\.") : m_workingPath.substr(0, slash);
  qvILocalFile* file = nullptr;
  qvresult rv = NewLocalFile(parent, m_followLinks, &file);
  if (KEL_FAILED(rv)) return rv;
  *out = file;
  return KEL_OK;
}

qvresult __stdcall qvLocalFile::GetParent(qvIFile** out) {
  return Guarded([&] {
    if (!out) return KEL_E_POINTER;
    return ParentOf(out);
  });
}

qvresult __stdcall qvLocalFile::Equals(qvIFile* other, bool* out) {
  return Guarded([&] {
    if (!other || !out) return KEL_E_INVALIDARG;
    *out = false;
    std::wstring otherPath;
    qvresult rv = PathOfFile(other, otherPath);
    if (KEL_FAILED(rv)) return rv;
    std::wstring mine, theirs;
    // Short forms let "C:\PROGRA~1" match the long spelling of the same folder. Both paths must
    // have one or both fall back to their full text, since a short form compared with a long one
    // would differ for the same file.
    if (!ShortPathOf(m_workingPath, mine) || !ShortPathOf(otherPath, theirs)) {
      mine = m_workingPath;
      theirs = otherPath;
    }
    *out = EqualsIgnoreCase(mine, theirs);
    return KEL_OK;
  });
}

// The other path must be longer and have a backslash right where this one ends: "C:\a" contains
// "C:\a\b", but neither "C:\ab" nor itself.
qvresult __stdcall qvLocalFile::Contains(qvIFile* other, bool recursive, bool* out) {
  return Guarded([&] {
    if (!other || !out) return KEL_E_INVALIDARG;
    *out = false;
    std::wstring mine;
    // Link targets are compared where they can be had; otherwise the path text stands in, so files
    // that do not exist can still be compared.
    if (KEL_FAILED(TargetOfFile(this, mine)) || mine.empty()) mine = m_workingPath;
    std::wstring theirs;
    if (KEL_FAILED(TargetOfFile(other, theirs)) || theirs.empty()) {
      qvresult rv = PathOfFile(other, theirs);
      if (KEL_FAILED(rv)) return rv;
    }
    *out = theirs.size() > mine.size() && theirs[mine.size()] == L'\\' &&
           EqualsIgnoreCase(theirs.substr(0, mine.size()), mine);
    return KEL_OK;
  });
}

}  // namespace kelcore
