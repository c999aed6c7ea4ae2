// Local files: qvLocalFile is the one object for a file-system location. It
// holds a full UTF-16 path ("C:\dir\name" or "\\server\share\name"), answers
// and changes what is there, lists directories and can follow ".lnk"
// shortcuts as links. Every path-taking operation has a 16-bit form and a
// native (ANSI code page) form. An object is used by one thread at a time.
#pragma once

#include <stdio.h>

#include "kel/base.h"
#include "kel/ibase.h"
#include "kel/strings.h"

#ifdef __cplusplus
struct PRFileDesc;
struct PRLibrary;
struct qvIEnumerator;
#endif

#define KEL_LOCAL_FILE_CONTRACTID "@core/file/local;1"
#define KEL_LOCAL_FILE_CLASSNAME "Local File Specification"

// Create types.
#define KEL_FILE_NORMAL_TYPE 0u
#define KEL_FILE_DIRECTORY_TYPE 1u

// Unix-style permission bits.
#define KEL_FILE_PERMS_READ 0444u
#define KEL_FILE_PERMS_WRITE 0222u
#define KEL_FILE_PERMS_EXECUTE 0111u

// Open flags of OpenRuntimeFileDesc (the runtime's own values).
#define KEL_FILE_RDONLY 0x01
#define KEL_FILE_WRONLY 0x02
#define KEL_FILE_RDWR 0x04
#define KEL_FILE_CREATE 0x08
#define KEL_FILE_APPEND 0x10
#define KEL_FILE_TRUNCATE 0x20
#define KEL_FILE_SYNC 0x40
#define KEL_FILE_EXCL 0x80

#ifdef __cplusplus
// {2E23E220-60BE-11D3-8C4A-000064657374}
constexpr qvID KEL_LOCAL_FILE_CID = {0x2E23E220, 0x60BE, 0x11D3,
                                     {0x8C, 0x4A, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};

// Strings in are never null; strings out are the caller's initialised
// containers, whose text is replaced. Times are milliseconds since
// 1970-01-01 00:00 UTC.
struct qvIFile : qvIBase {
  KEL_INTERFACE_ID(0xC8C0A080, 0x0868, 0x11D3, 0x91, 0x5F, 0xD9, 0xD8, 0x89, 0xD4, 0x8E, 0x3C);

  KEL_METHOD Append(const qvWStringContainer* node) = 0;
  KEL_METHOD AppendNative(const qvStringContainer* node) = 0;
  KEL_METHOD Normalize() = 0;
  KEL_METHOD Create(uint32 type, uint32 permissions) = 0;
  KEL_METHOD GetLeafName(qvWStringContainer* out) = 0;
  KEL_METHOD SetLeafName(const qvWStringContainer* name) = 0;
  KEL_METHOD GetNativeLeafName(qvStringContainer* out) = 0;
  KEL_METHOD SetNativeLeafName(const qvStringContainer* name) = 0;
  // newParent may be null (the same parent); an empty name keeps the leaf name.
  KEL_METHOD CopyTo(qvIFile* newParent, const qvWStringContainer* newName) = 0;
  KEL_METHOD CopyToNative(qvIFile* newParent, const qvStringContainer* newName) = 0;
  KEL_METHOD CopyToFollowingLinks(qvIFile* newParent, const qvWStringContainer* newName) = 0;
  KEL_METHOD CopyToFollowingLinksNative(qvIFile* newParent, const qvStringContainer* newName) = 0;
  KEL_METHOD MoveTo(qvIFile* newParent, const qvWStringContainer* newName) = 0;
  KEL_METHOD MoveToNative(qvIFile* newParent, const qvStringContainer* newName) = 0;
  KEL_METHOD Remove(bool recursive) = 0;
  KEL_METHOD GetPermissions(uint32* out) = 0;
  KEL_METHOD SetPermissions(uint32 permissions) = 0;
  KEL_METHOD GetPermissionsOfLink(uint32* out) = 0;
  KEL_METHOD SetPermissionsOfLink(uint32 permissions) = 0;
  KEL_METHOD GetLastModifiedTime(int64* out) = 0;
  KEL_METHOD SetLastModifiedTime(int64 milliseconds) = 0;
  KEL_METHOD GetLastModifiedTimeOfLink(int64* out) = 0;
  KEL_METHOD SetLastModifiedTimeOfLink(int64 milliseconds) = 0;
  KEL_METHOD GetFileSize(int64* out) = 0;
  KEL_METHOD SetFileSize(int64 size) = 0;
  KEL_METHOD GetFileSizeOfLink(int64* out) = 0;
  KEL_METHOD GetTarget(qvWStringContainer* out) = 0;
  KEL_METHOD GetNativeTarget(qvStringContainer* out) = 0;
  KEL_METHOD GetPath(qvWStringContainer* out) = 0;
  KEL_METHOD GetNativePath(qvStringContainer* out) = 0;
  KEL_METHOD Exists(bool* out) = 0;
  KEL_METHOD IsWritable(bool* out) = 0;
  KEL_METHOD IsReadable(bool* out) = 0;
  KEL_METHOD IsExecutable(bool* out) = 0;
  KEL_METHOD IsHidden(bool* out) = 0;
  KEL_METHOD IsDirectory(bool* out) = 0;
  KEL_METHOD IsFile(bool* out) = 0;
  KEL_METHOD IsSymlink(bool* out) = 0;
  KEL_METHOD IsSpecial(bool* out) = 0;
  KEL_METHOD CreateUnique(uint32 type, uint32 permissions) = 0;
  KEL_METHOD Clone(qvIFile** out) = 0;
  KEL_METHOD Equals(qvIFile* other, bool* out) = 0;
  KEL_METHOD Contains(qvIFile* other, bool recursive, bool* out) = 0;
  KEL_METHOD GetParent(qvIFile** out) = 0;  // out may become null ("\\server")
  KEL_METHOD GetDirectoryEntries(qvIEnumerator** out) = 0;
};

struct qvILocalFile : qvIFile {
  KEL_INTERFACE_ID(0xAA610F20, 0xA889, 0x11D3, 0x8C, 0x81, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74);

  KEL_METHOD InitWithPath(const qvWStringContainer* path) = 0;
  KEL_METHOD InitWithNativePath(const qvStringContainer* path) = 0;
  KEL_METHOD InitWithFile(qvILocalFile* file) = 0;
  KEL_METHOD GetFollowLinks(bool* out) = 0;
  KEL_METHOD SetFollowLinks(bool follow) = 0;
  KEL_METHOD OpenRuntimeFileDesc(int32 flags, int32 mode, PRFileDesc** out) = 0;
  KEL_METHOD OpenCFile(const char* mode, FILE** out) = 0;
  KEL_METHOD Load(PRLibrary** out) = 0;
  KEL_METHOD GetDiskSpaceAvailable(int64* out) = 0;
  KEL_METHOD AppendRelativePath(const qvWStringContainer* relativePath) = 0;
  KEL_METHOD AppendRelativeNativePath(const qvStringContainer* relativePath) = 0;
  KEL_METHOD GetPersistentDescriptor(qvStringContainer* out) = 0;  // UTF-8
  KEL_METHOD SetPersistentDescriptor(const qvStringContainer* descriptor) = 0;
  KEL_METHOD Reveal() = 0;
  KEL_METHOD Launch() = 0;
  // UTF-8 with "/" separators, relative to fromFile taken as a directory.
  KEL_METHOD GetRelativeDescriptor(qvILocalFile* fromFile, qvStringContainer* out) = 0;
  KEL_METHOD SetRelativeDescriptor(qvILocalFile* fromFile,
                                   const qvStringContainer* descriptor) = 0;
};

struct qvIWindowsLocalFile : qvILocalFile {
  KEL_INTERFACE_ID(0xDC42F467, 0x4094, 0x437D, 0x9E, 0x3E, 0x89, 0x12, 0xA0, 0x72, 0xAE, 0xDE);

  // A string field of the version resource, e.g. "FileDescription".
  KEL_METHOD GetVersionInfoField(const char* field, qvWStringContainer* out) = 0;
};
#endif

// A new local file, initialised with `path` unless it is empty.
#ifdef __cplusplus
KEL_API(qvresult) KEL_NewFile(const qvWStringContainer* path, int32 followLinks,
                              qvILocalFile** out);
KEL_API(qvresult) KEL_NewNativeFile(const qvStringContainer* path, int32 followLinks,
                                    qvILocalFile** out);
#endif
