/*
 * Translates between UTF-8 path texts, path objects and the wide strings Windows calls take, and
 * reads file stamps and folder listings. Single-file stamps and listings use the same size and
 * time conversions, so their results can be compared directly. Path service failures are thrown,
 * while a missing file is an ordinary false.
 */
#include "files.h"

#include <windows.h>

#include "engines/file_time.h"
#include "engines/values.h"
#include "kelhelpers/strings.h"
#include "repos/constants.h"

namespace repos {
namespace {

// The cast comes before the shift because shifting a 32-bit value by 32 is undefined. A high part
// of 1 and a low part of 5 give 4294967301.
int64 Size(DWORD high, DWORD low) { return (static_cast<int64>(high) << 32) | low; }

}  // namespace

kelcore::InterfacePtr<IPath> PathFor(IPathService* paths, const std::string& native) {
  KEL::LocalString text(native.c_str());
  kelcore::InterfacePtr<IPath> path;
  KEL::CheckResult(paths->CreateFromString(&text.Get(), path.Receive()));
  return path;
}

std::string NativeText(IPath* path) {
  if (!path) KEL::ThrowComError(KEL_E_POINTER);
  KEL::LocalString text;
  KEL::CheckResult(path->GetNativeString(text.Ptr()));
  return std::string(text.Data(), text.Length());
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StampOf(const std::wstring& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  stamp->m_size = Size(data.nFileSizeHigh, data.nFileSizeLow);
  stamp->m_time = engines::FileTimeMicroseconds(data.ftLastWriteTime);
  return true;
}

std::vector<ListedFile> ListFolder(const std::wstring& folder) {
  if (!IsFolder(folder)) KEL::ThrowComError(REPOS_E_LOCATION_MISSING);
  std::vector<ListedFile> out;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    // This also drops the "." and ".." entries. In a do-while loop `continue` still evaluates the
    // condition, so skipping an entry moves on to the next one.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // Both attributes are needed to skip a file; one that is merely hidden is listed.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM)) continue;
    ListedFile file;
    file.m_stamp.m_size = Size(data.nFileSizeHigh, data.nFileSizeLow);
    if (file.m_stamp.m_size == 0) continue;
    file.m_stamp.m_time = engines::FileTimeMicroseconds(data.ftLastWriteTime);
    file.m_name = engines::Utf8(data.cFileName);
    out.push_back(std::move(file));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return out;
}

std::wstring JoinPath(const std::string& folder, const std::string& name) {
  std::wstring path = engines::Wide(folder);
  // "C:\a" and "b.jpg" give "C:\a\b.jpg", while "C:\" gets no second separator. An empty folder
  // leaves the name relative.
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + engines::Wide(name);
}

}  // namespace repos
