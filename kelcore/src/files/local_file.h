// qvLocalFile: the framework's local file object. It keeps a working path
// and, guarded by a dirty flag, what the last examination found there (the
// resolved path, which is the shortcut's target when links are followed,
// its type, size and modification time). No system resource stays open
// between calls. One object is used by one thread at a time.
#pragma once

#include <windows.h>

#include <string>

#include "kel/enumerator.h"
#include "kel/file.h"
#include "runtime/object_support.h"

namespace kelcore {

enum class FileType { Unknown = 0, Regular = 1, Directory = 2 };

struct FileInfo {
  FileType type = FileType::Unknown;
  int64 size = 0;
  int64 modifiedMicroseconds = 0;  // since 1970-01-01 00:00 UTC
};

// Examines `path` ("X:" as "X:\") through the extended attributes.
qvresult ExamineFile(const std::wstring& path, FileInfo& info);

// UTC file times and the framework's microseconds since 1970.
int64 MicrosecondsFromFileTime(const FILETIME& time);
FILETIME FileTimeFromMilliseconds(int64 milliseconds);

class qvLocalFile final : public qvIWindowsLocalFile {
  KEL_DECL_ATOMIC_REFCOUNT(qvLocalFile)

 public:
  // A new object with one reference; null when out of memory.
  static qvLocalFile* New(bool followLinks);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

  // qvIFile
  KEL_METHOD Append(const qvWStringContainer* node) override;
  KEL_METHOD AppendNative(const qvStringContainer* node) override;
  KEL_METHOD Normalize() override;
  KEL_METHOD Create(uint32 type, uint32 permissions) override;
  KEL_METHOD GetLeafName(qvWStringContainer* out) override;
  KEL_METHOD SetLeafName(const qvWStringContainer* name) override;
  KEL_METHOD GetNativeLeafName(qvStringContainer* out) override;
  KEL_METHOD SetNativeLeafName(const qvStringContainer* name) override;
  KEL_METHOD CopyTo(qvIFile* newParent, const qvWStringContainer* newName) override;
  KEL_METHOD CopyToNative(qvIFile* newParent, const qvStringContainer* newName) override;
  KEL_METHOD CopyToFollowingLinks(qvIFile* newParent, const qvWStringContainer* newName) override;
  KEL_METHOD CopyToFollowingLinksNative(qvIFile* newParent,
                                        const qvStringContainer* newName) override;
  KEL_METHOD MoveTo(qvIFile* newParent, const qvWStringContainer* newName) override;
  KEL_METHOD MoveToNative(qvIFile* newParent, const qvStringContainer* newName) override;
  KEL_METHOD Remove(bool recursive) override;
  KEL_METHOD GetPermissions(uint32* out) override;
  KEL_METHOD SetPermissions(uint32 permissions) override;
  KEL_METHOD GetPermissionsOfLink(uint32* out) override;
  KEL_METHOD SetPermissionsOfLink(uint32 permissions) override;
  KEL_METHOD GetLastModifiedTime(int64* out) override;
  KEL_METHOD SetLastModifiedTime(int64 milliseconds) override;
  KEL_METHOD GetLastModifiedTimeOfLink(int64* out) override;
  KEL_METHOD SetLastModifiedTimeOfLink(int64 milliseconds) override;
  KEL_METHOD GetFileSize(int64* out) override;
  KEL_METHOD SetFileSize(int64 size) override;
  KEL_METHOD GetFileSizeOfLink(int64* out) override;
  KEL_METHOD GetTarget(qvWStringContainer* out) override;
  KEL_METHOD GetNativeTarget(qvStringContainer* out) override;
  KEL_METHOD GetPath(qvWStringContainer* out) override;
  KEL_METHOD GetNativePath(qvStringContainer* out) override;
  KEL_METHOD Exists(bool* out) override;
  KEL_METHOD IsWritable(bool* out) override;
  KEL_METHOD IsReadable(bool* out) override;
  KEL_METHOD IsExecutable(bool* out) override;
  KEL_METHOD IsHidden(bool* out) override;
  KEL_METHOD IsDirectory(bool* out) override;
  KEL_METHOD IsFile(bool* out) override;
  KEL_METHOD IsSymlink(bool* out) override;
  KEL_METHOD IsSpecial(bool* out) override;
  KEL_METHOD CreateUnique(uint32 type, uint32 permissions) override;
  KEL_METHOD Clone(qvIFile** out) override;
  KEL_METHOD Equals(qvIFile* other, bool* out) override;
  KEL_METHOD Contains(qvIFile* other, bool recursive, bool* out) override;
  KEL_METHOD GetParent(qvIFile** out) override;
  KEL_METHOD GetDirectoryEntries(qvIEnumerator** out) override;

  // qvILocalFile
  KEL_METHOD InitWithPath(const qvWStringContainer* path) override;
  KEL_METHOD InitWithNativePath(const qvStringContainer* path) override;
  KEL_METHOD InitWithFile(qvILocalFile* file) override;
  KEL_METHOD GetFollowLinks(bool* out) override;
  KEL_METHOD SetFollowLinks(bool follow) override;
  KEL_METHOD OpenRuntimeFileDesc(int32 flags, int32 mode, PRFileDesc** out) override;
  KEL_METHOD OpenCFile(const char* mode, FILE** out) override;
  KEL_METHOD Load(PRLibrary** out) override;
  KEL_METHOD GetDiskSpaceAvailable(int64* out) override;
  KEL_METHOD AppendRelativePath(const qvWStringContainer* relativePath) override;
  KEL_METHOD AppendRelativeNativePath(const qvStringContainer* relativePath) override;
  KEL_METHOD GetPersistentDescriptor(qvStringContainer* out) override;
  KEL_METHOD SetPersistentDescriptor(const qvStringContainer* descriptor) override;
  KEL_METHOD Reveal() override;
  KEL_METHOD Launch() override;
  KEL_METHOD GetRelativeDescriptor(qvILocalFile* fromFile, qvStringContainer* out) override;
  KEL_METHOD SetRelativeDescriptor(qvILocalFile* fromFile,
                                   const qvStringContainer* descriptor) override;

  // qvIWindowsLocalFile
  KEL_METHOD GetVersionInfoField(const char* field, qvWStringContainer* out) override;

  // For the rest of kelcore (enumerators, tree operations).
  qvresult InitWithPathText(const std::wstring& path);
  // Appends a name the file system handed out, without the name rules.
  void AppendListedName(const std::wstring& name);
  const std::wstring& WorkingPath() const { return m_workingPath; }
  bool FollowsLinks() const { return m_followLinks; }
  // The resolved path after an examination, else the working path.
  const std::wstring& ExaminedPath() const;

 private:
  qvLocalFile() = default;
  ~qvLocalFile() = default;

  void MarkDirty() { m_dirty = true; }
  qvresult Resolve();
  qvresult ResolveIgnoringNotFound();
  // True when the working path itself is a regular file named "*.lnk".
  bool IsShortcutFile() const;
  qvresult TestAttribute(DWORD attribute, bool* out);

  qvresult AppendText(const std::wstring& node);
  qvresult AppendRelativeText(const std::wstring& node);
  qvresult SetLeafText(const std::wstring& name);
  qvresult ParentOf(qvIFile** out);
  qvresult CreateText(uint32 type);
  qvresult CreateAncestors(const std::wstring& path);
  qvresult SetModifiedTimeOf(const std::wstring& path, int64 milliseconds);
  qvresult ChangeModeOf(const std::wstring& path, uint32 permissions);

  // The tree operations.
  qvresult CopyMove(qvIFile* newParent, const std::wstring& newName, bool followLinks, bool move);
  qvresult CopyMoveSingle(qvIFile* newParent, const std::wstring& newName, bool followLinks,
                          bool move);
  qvresult CopyMoveDirectory(qvIFile* newParent, const std::wstring& newName, bool followLinks,
                             bool move);
  qvresult RemoveText(bool recursive);
  qvresult NativeCopyMove(qvIFile* newParent, const qvStringContainer* newName, bool followLinks,
                          bool move);

  bool m_dirty = true;
  bool m_followLinks = false;
  std::wstring m_workingPath;
  std::wstring m_resolvedPath;
  FileInfo m_info;
};

// A new local file with `path` (left empty when `path` is), as qvILocalFile.
qvresult NewLocalFile(const std::wstring& path, bool followLinks, qvILocalFile** out);

// The component constructor: refuses an outer object, creates the file and
// answers the requested interface.
qvresult LocalFileConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore

namespace kelcore {

// The path texts of any qvIFile.
qvresult PathOfFile(qvIFile* file, std::wstring& out);
qvresult TargetOfFile(qvIFile* file, std::wstring& out);

}  // namespace kelcore
