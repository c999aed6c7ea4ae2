// Folders of a test's own under the temporary folder.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// Removes a file, or a folder with everything in it (read-only ones too).
void RemoveTree(const std::wstring& path);

// A new empty folder under the temporary folder (or under `parent`),
// removed with everything in it when the holder goes.
class TempFolder {
 public:
  TempFolder();
  explicit TempFolder(const std::wstring& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Made() const { return !m_path.empty(); }
  const std::wstring& Path() const { return m_path; }
  std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

}  // namespace testsupport
