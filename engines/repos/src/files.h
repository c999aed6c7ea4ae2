// Folders and files as the repository sees them: path objects of kelaux's
// path service and native path texts, file times, folder listings.
#pragma once

#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"

namespace repos {

// A path object for a native path text.
kelcore::InterfacePtr<IPath> PathFor(IPathService* paths, const std::string& native);
// The native text of a path object (null throws 0x80004003).
std::string NativeText(IPath* path);

bool IsFolder(const std::wstring& path);

struct FileStamp {
  int64 m_size = 0;
  int64 m_time = 0;  // microseconds since 1970 UTC
};
// false when the file is missing or a folder.
bool StampOf(const std::wstring& path, FileStamp* stamp);

struct ListedFile {
  std::string m_name;  // UTF-8
  FileStamp m_stamp;
};
// The files directly in a folder that may be pictures: not folders, not
// hidden system files, not empty. REPOS_E_LOCATION_MISSING when the folder
// does not exist.
std::vector<ListedFile> ListFolder(const std::wstring& folder);

std::wstring JoinPath(const std::string& folder, const std::string& name);

}  // namespace repos
