// The listings of GetDirectoryEntries: the entries of one directory, as
// local files made from the directory actually listed (the target, when the
// directory was reached through a followed shortcut), and the machine's
// drives for the special path "\\.". Both belong to one thread.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kel/enumerator.h"
#include "kel/file.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

class qvLocalFile;

class DirectoryEnumerator final : public qvIEnumerator, public qvIDirectoryEnumerator {
  KEL_DECL_PLAIN_REFCOUNT(DirectoryEnumerator)

 public:
  // Opens the listing of `directoryPath`; `parent` is kept for the
  // listing's life and the entries follow links as it does.
  static qvresult Open(qvIFile* parent, const std::wstring& directoryPath, bool followLinks,
                       qvIEnumerator** out);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD HasMoreElements(bool* out) override;
  KEL_METHOD GetNext(qvIBase** out) override;
  KEL_METHOD GetNextFile(qvIFile** out) override;
  KEL_METHOD Close() override;

 private:
  DirectoryEnumerator() = default;
  ~DirectoryEnumerator();

  bool ReadName(std::wstring& name);
  qvresult PrepareNext();

  HANDLE m_find = INVALID_HANDLE_VALUE;
  bool m_firstPending = false;
  WIN32_FIND_DATAW m_data;
  InterfacePtr<qvIFile> m_parent;
  std::wstring m_directoryPath;
  bool m_followLinks = false;
  InterfacePtr<qvILocalFile> m_next;
};

class DriveEnumerator final : public qvIEnumerator {
  KEL_DECL_PLAIN_REFCOUNT(DriveEnumerator)

 public:
  static qvresult Open(qvIEnumerator** out);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD HasMoreElements(bool* out) override;
  KEL_METHOD GetNext(qvIBase** out) override;

 private:
  DriveEnumerator() = default;
  ~DriveEnumerator() = default;

  std::string m_drives;  // "C:\", "D:\" ... each zero-terminated, then a final zero
  size_t m_cursor = 0;
};

}  // namespace kelcore
