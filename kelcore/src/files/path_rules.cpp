/*
 * Checks and rewrites path text, going to the file system only for a drive's current directory.
 * AcceptPath judges the form of a full path; NormalizePath relies on that form and rebuilds the
 * path segment by segment behind a fixed root. Names to be appended are tested with IsPlainName,
 * once or per segment, and are refused rather than repaired. The functions share no state.
 */
#include "files/path_rules.h"

#include <stdlib.h>

#include <vector>

#include "files/file_system_layer.h"
#include "files/file_text.h"

namespace kelcore {
namespace {

// Also true for the empty text, which has no character other than a dot.
bool IsDotsOnly(const std::wstring& segment) {
  return segment.find_first_not_of(L'.') == std::wstring::npos;
}

qvresult DriveCurrentDirectory(wchar_t letter, std::wstring& out) {
  if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
  // Drives count from 1: "C" is 67, which gives 3.
  int drive = letter - 64;
  wchar_t buffer[MAX_PATH];
  if (FileSystem().getDriveCurrentDirectory(drive, buffer, MAX_PATH)) {
    out.assign(buffer);
    return KEL_OK;
  }
  // A null buffer asks for one allocated to fit, so a directory too long for MAX_PATH still works.
  // It belongs to this function and must go back through free.
  wchar_t* allocated = FileSystem().getDriveCurrentDirectory(drive, nullptr, 0);
  if (!allocated) return KEL_E_OUTOFMEMORY;
  out.assign(allocated);
  free(allocated);
  return KEL_OK;
}

}  // namespace

qvresult AcceptPath(std::wstring& path) {
  if (path.empty()) return KEL_E_FAIL;
  bool drivePath = path.size() >= 2 && path[1] == L':' && path.find(L'/', 1) == std::wstring::npos;
  bool networkPath = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
  if (!drivePath && !networkPath) return KEL_E_FILE_BAD_PATH;
  if (path.back() == L'\\') path.pop_back();
  return KEL_OK;
}

qvresult NormalizePath(std::wstring& path) {
  if (path.empty()) return KEL_OK;
  size_t rootEnd = 2;
  if (path[0] == L'\\') {
    size_t afterServer = path.find(L'\\', 2);
    if (afterServer == std::wstring::npos) return KEL_OK;
    size_t afterShare = path.find(L'\\', afterServer + 1);
    if (afterShare == std::wstring::npos) return KEL_OK;
    // In "\\server\share\dir" the root ends at index 14, so the server and share never become
    // segments that ".." could remove.
    rootEnd = afterShare;
  } else if (path.size() == 2) {
    return KEL_OK;  // "C:" is the root of the drive
  } else if (path[2] != L'\\') {
    std::wstring current;
    qvresult rv = DriveCurrentDirectory(path[0], current);
    if (KEL_FAILED(rv)) return rv;
    if (current.empty() || current.back() != L'\\') current += L'\\';
    // With "C:\work" as the current directory, "C:foo" becomes "C:\work\foo", and the root still
    // ends at 2.
    path.replace(0, 2, current);
  }
  if (rootEnd + 1 >= path.size()) return KEL_OK;

  std::wstring result = path.substr(0, rootEnd);
  std::vector<size_t> segmentStarts;
  size_t position = rootEnd + 1;
  while (position <= path.size()) {
    size_t end = path.find(L'\\', position);
    if (end == std::wstring::npos) end = path.size();
    std::wstring segment = path.substr(position, end - position);
    if (segment == L"..") {
      if (!segmentStarts.empty()) {
        // Each start is the length before the segment's backslash, so separator and name go
        // together. For "C:\a\b\..\c" the starts are 2 and 4; ".." cuts back to "C:\a", and the
        // result is "C:\a\c".
        result.resize(segmentStarts.back());
        segmentStarts.pop_back();
      }
    } else if (!segment.empty() && !IsDotsOnly(segment)) {
      segmentStarts.push_back(result.size());
      result += L'\\';
      result += segment;
    }
    position = end + 1;
  }
  size_t keep = result.find_last_not_of(L" .");
  if (keep == std::wstring::npos) keep = 0;
  result.resize(keep + 1);
  if (result.size() > 1 && result.back() == L'\\') result.pop_back();
  path.swap(result);
  return KEL_OK;
}

bool IsPlainName(const std::wstring& name) {
  if (name.empty() || IsDotsOnly(name)) return false;
  for (wchar_t unit : name) {
    if (unit < 0x20) return false;
    switch (unit) {
      case L'\\': case L'/': case L':': case L'*': case L'?':
      case L'"': case L'<': case L'>': case L'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

qvresult CheckAppendedName(const std::wstring& node) {
  return IsPlainName(node) ? KEL_OK : KEL_E_FILE_BAD_PATH;
}

qvresult CheckAppendedRelativePath(const std::wstring& node) {
  size_t position = 0;
  while (true) {
    size_t end = node.find(L'\\', position);
    if (end == std::wstring::npos) end = node.size();
    // An empty segment fails, so a leading, doubled or trailing backslash is refused, and so is
    // "..".
    if (!IsPlainName(node.substr(position, end - position))) return KEL_E_FILE_BAD_PATH;
    if (end == node.size()) return KEL_OK;
    position = end + 1;
  }
}

std::wstring LeafOf(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool HasShortcutSuffix(const std::wstring& path) { return EndsWithIgnoreCase(path, L".lnk"); }

}  // namespace kelcore
