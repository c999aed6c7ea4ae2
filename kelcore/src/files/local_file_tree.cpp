// Operations of the local file on more than one path: copy, move, remove
// and the directory listing.
#include <errno.h>

#include <string>

#include "files/directory_enumerator.h"
#include "files/file_errors.h"
#include "files/file_system_layer.h"
#include "files/file_text.h"
#include "kel/interface_ptr.h"
#include "files/local_file.h"
#include "runtime/boundary.h"
#include "files/path_rules.h"

namespace kelcore {
namespace {

// Copies, moves, removes and lists files and whole directories. The copy and move entry points
// meet in CopyMove, which resolves the source, finds or creates the parent directory and then
// tries CopyMoveSingle. CopyMoveDirectory takes over for directory copies and for directory moves
// that fail in one step; it calls the public copy or move method of each entry, which is how
// subdirectories are reached. After a successful move the object names the new place. RemoveText
// works from the inside out, emptying a directory through Remove on its entries before deleting
// it.
constexpr int kMaxParentLinks = 8;
constexpr int kMaxTemporaryNames = 1000;
constexpr uint32 kNewDirectoryMode = 0644;
const wchar_t kTemporarySuffix[] = L".qrbtmp";

// A name beside `destination` that nothing carries yet, to keep the old
// file under while the move runs.
qvresult UnusedTemporaryName(const std::wstring& destination, std::wstring& out) {
  std::wstring candidate = destination + kTemporarySuffix;
  for (int number = 1; number <= kMaxTemporaryNames; ++number) {
    // Only "file not found" proves the name free; another error, such as denied access, may hide
    // an existing file. For "a.txt" the names tried are "a.txt.qrbtmp", then "a.txt.qrbtmp1" and
    // so on up to 999.
    if (FileSystem().getFileAttributes(candidate.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
      out.swap(candidate);
      return KEL_OK;
    }
    candidate = destination + kTemporarySuffix + std::to_wstring(number);
  }
  return KEL_E_FAIL;
}

// Replaces an existing regular file: the old one is kept under a free
// temporary name until the move has succeeded and put back when it fails.
qvresult MoveReplacing(const std::wstring& source, const std::wstring& destination) {
  const FileSystemTable& fs = FileSystem();
  std::wstring kept;
  qvresult rv = UnusedTemporaryName(destination, kept);
  if (KEL_FAILED(rv)) return rv;
  if (!fs.moveFile(destination.c_str(), kept.c_str())) return ResultFromLastWindowsError();
  if (fs.moveFile(source.c_str(), destination.c_str())) {
    // The result is ignored because the move is already done: at worst the old file stays behind
    // under its temporary name.
    fs.removeFile(kept.c_str());
    return KEL_OK;
  }
  // The error is read before the old file is moved back, since that second call could overwrite
  // it.
  rv = ResultFromLastWindowsError();
  fs.moveFile(kept.c_str(), destination.c_str());
  return rv;
}

// Needs a backslash right after the directory's text, so "C:\ab" is not inside "C:\a". Equal paths
// give false, which is why CopyMoveDirectory tests for equality separately.
bool IsInside(const std::wstring& path, const std::wstring& directory) {
  return path.size() > directory.size() && path[directory.size()] == L'\\' &&
         EqualsIgnoreCase(path.substr(0, directory.size()), directory);
}

}  // namespace

qvresult qvLocalFile::CopyMoveSingle(qvIFile* newParent, const std::wstring& newName,
                                     bool followLinks, bool move) {
  std::wstring parentPath;
  if (KEL_FAILED(TargetOfFile(newParent, parentPath)) || parentPath.empty()) {
    qvresult rv = PathOfFile(newParent, parentPath);
    if (KEL_FAILED(rv)) return rv;
  }
  std::wstring destination =
      parentPath + L'\\' + (newName.empty() ? LeafOf(m_workingPath) : newName);
  std::wstring source = followLinks ? ExaminedPath() : m_workingPath;
  const FileSystemTable& fs = FileSystem();
  if (!move) {
    // TRUE makes the copy fail when the destination exists, so a copy never overwrites. A move
    // differs: it replaces an existing regular file through MoveReplacing.
    return fs.copyFile(source.c_str(), destination.c_str(), TRUE) ? KEL_OK
                                                                   : ResultFromLastWindowsError();
  }
  FileInfo existing;
  if (KEL_SUCCEEDED(ExamineFile(destination, existing)) && existing.type == FileType::Regular)
    return MoveReplacing(source, destination);
  return fs.moveFile(source.c_str(), destination.c_str()) ? KEL_OK : ResultFromLastWindowsError();
}

qvresult qvLocalFile::CopyMoveDirectory(qvIFile* newParent, const std::wstring& newName,
                                        bool followLinks, bool move) {
  InterfacePtr<qvIFile> target;
  // Append changes the object it is called on, so the target is built on a clone and the caller's
  // parent stays as it is.
  qvresult rv = newParent->Clone(target.Receive());
  if (KEL_FAILED(rv)) return rv;
  std::wstring name = newName;
  if (name.empty()) name = LeafOf(IsShortcutFile() ? m_resolvedPath : m_workingPath);
  WideTextView nameText(name);
  rv = target->Append(nameText.Get());
  if (KEL_FAILED(rv)) return rv;

  // A directory copied into itself would grow without end.
  std::wstring targetPath;
  rv = PathOfFile(target.Get(), targetPath);
  if (KEL_FAILED(rv)) return rv;
  if (IsInside(targetPath, ExaminedPath()) || EqualsIgnoreCase(targetPath, ExaminedPath()))
    return KEL_E_INVALIDARG;

  // An existing target is used only when it is writable and empty, so two directories are never
  // merged. The flag starts as false, so a query that fails without setting it counts as absent
  // and leads to Create.
  bool exists = false;
  target->Exists(&exists);
  if (exists) {
    bool writable = false;
    target->IsWritable(&writable);
    if (!writable) return KEL_E_FILE_ACCESS_DENIED;
    InterfacePtr<qvIEnumerator> present;
    rv = target->GetDirectoryEntries(present.Receive());
    if (KEL_FAILED(rv)) return rv;
    bool more = false;
    present->HasMoreElements(&more);
    if (more) return KEL_E_FILE_DIR_NOT_EMPTY;
  } else {
    rv = target->Create(KEL_FILE_DIRECTORY_TYPE, kNewDirectoryMode);
    if (KEL_FAILED(rv)) return rv;
  }

  InterfacePtr<qvIEnumerator> entries;
  rv = GetDirectoryEntries(entries.Receive());
  if (KEL_FAILED(rv)) return rv;
  // An empty new name tells CopyMove to keep the leaf, so each entry arrives under its own name.
  WideTextView sameName(L"", 0);
  while (true) {
    bool more = false;
    rv = entries->HasMoreElements(&more);
    if (KEL_FAILED(rv)) return rv;
    if (!more) break;
    InterfacePtr<qvIBase> element;
    rv = entries->GetNext(element.Receive());
    if (KEL_FAILED(rv)) return rv;
    InterfacePtr<qvIFile> entry;
    if (KEL_FAILED(element->QueryInterface(qvIFile::kIID, reinterpret_cast<void**>(entry.Receive()))))
      continue;
    // MoveTo and MoveToNative both pass false for followLinks, so they never get here with this
    // combination.
    if (move && followLinks) return KEL_E_FAIL;
    if (move)
      rv = entry->MoveTo(target.Get(), sameName.Get());
    else if (followLinks)
      rv = entry->CopyToFollowingLinks(target.Get(), sameName.Get());
    else
      rv = entry->CopyTo(target.Get(), sameName.Get());
    // The first failure ends the work without undoing it: entries already copied or moved stay in
    // the target.
    if (KEL_FAILED(rv)) return rv;
  }
  // Released before the removal, because a directory search still open on the source could keep
  // Windows from deleting it.
  entries.Reset();
  // Not recursive on purpose of safety for the data: an entry that was skipped above makes this
  // removal fail instead of being deleted with the directory.
  if (move) return RemoveText(false);
  return KEL_OK;
}

qvresult qvLocalFile::CopyMove(qvIFile* newParentIn, const std::wstring& newName, bool followLinks,
                               bool move) {
  if (!newName.empty() && !IsPlainName(newName)) return KEL_E_FILE_BAD_PATH;
  InterfacePtr<qvIFile> newParent(newParentIn);
  qvresult rv = Resolve();
  if (KEL_FAILED(rv)) return rv;
  // No parent means a rename in place, which makes sense only with a new name. ParentOf can also
  // succeed with null, hence the second test below.
  if (!newParent) {
    if (newName.empty()) return KEL_E_INVALIDARG;
    rv = ParentOf(newParent.Receive());
    if (KEL_FAILED(rv)) return rv;
    if (!newParent) return KEL_E_FILE_DEST_NOT_DIR;
  }

  // Each round either settles on a parent or replaces a shortcut with its target. A missing parent
  // is created, and without followLinks an existing parent that is no directory is refused.
  for (int links = 0;; ++links) {
    bool exists = false;
    newParent->Exists(&exists);
    if (!exists) {
      rv = newParent->Create(KEL_FILE_DIRECTORY_TYPE, kNewDirectoryMode);
      if (KEL_FAILED(rv)) return rv;
      break;
    }
    bool isDirectory = false;
    rv = newParent->IsDirectory(&isDirectory);
    if (KEL_FAILED(rv)) return rv;
    if (isDirectory) break;
    if (!followLinks) return KEL_E_FILE_DEST_NOT_DIR;
    bool isLink = false;
    newParent->IsSymlink(&isLink);
    if (!isLink) break;
    // A shortcut as the parent: go on with its target.
    std::wstring parentPath;
    rv = PathOfFile(newParent.Get(), parentPath);
    if (KEL_FAILED(rv)) return rv;
    InterfacePtr<qvILocalFile> following;
    rv = NewLocalFile(parentPath, true, following.Receive());
    if (KEL_FAILED(rv)) return rv;
    std::wstring target;
    TargetOfFile(following.Get(), target);
    // The count starts at 0, so eight shortcuts are followed and a ninth is refused, which ends a
    // circle of links. A target equal to the shortcut's own path would make no progress.
    if (links >= kMaxParentLinks || target.empty() || EqualsIgnoreCase(target, parentPath))
      return KEL_E_FILE_DEST_NOT_DIR;
    InterfacePtr<qvILocalFile> retargeted;
    // Created without following links, so the next round examines the target as it stands.
    rv = NewLocalFile(target, false, retargeted.Receive());
    if (KEL_FAILED(rv)) return rv;
    newParent = InterfacePtr<qvIFile>(retargeted.Get());
  }

  bool sourceIsDirectory = m_info.type == FileType::Directory;
  // A move is always tried in one step first. A copy is a single step for anything but a
  // directory, and also for a shortcut to a directory when links are not followed: then the
  // shortcut file itself is copied.
  bool single = move || !sourceIsDirectory || (IsShortcutFile() && !followLinks);
  if (single) {
    rv = CopyMoveSingle(newParent.Get(), newName, followLinks, move);
    // A directory that cannot be moved in one step is moved entry by entry.
    if (KEL_FAILED(rv) && !(move && sourceIsDirectory)) return rv;
  }
  // Also reached when the one-step move of a directory failed, as it does between volumes, where
  // Windows can move files but not directories.
  if (!single || KEL_FAILED(rv)) {
    rv = CopyMoveDirectory(newParent.Get(), newName, followLinks, move);
    if (KEL_FAILED(rv)) return rv;
  }
  if (!move) return KEL_OK;

  MarkDirty();
  // The leaf must be taken before InitWithPathText replaces m_workingPath, or the old name would
  // be lost.
  std::wstring leaf = newName.empty() ? LeafOf(m_workingPath) : newName;
  std::wstring parentPath;
  rv = PathOfFile(newParent.Get(), parentPath);
  if (KEL_FAILED(rv)) return rv;
  if (parentPath.empty()) return KEL_E_FAIL;
  rv = InitWithPathText(parentPath);
  if (KEL_FAILED(rv)) return rv;
  AppendListedName(leaf);
  return KEL_OK;
}

qvresult qvLocalFile::NativeCopyMove(qvIFile* newParent, const qvStringContainer* newName,
                                     bool followLinks, bool move) {
  std::wstring name;
  // A null or empty name skips the conversion and stays empty, which CopyMove reads as "keep the
  // present leaf".
  if (newName && KEL_StringGetLength(newName) != 0) {
    qvresult rv = NativeToWide(newName, name);
    if (KEL_FAILED(rv)) return rv;
  }
  return CopyMove(newParent, name, followLinks, move);
}

qvresult __stdcall qvLocalFile::CopyTo(qvIFile* newParent, const qvWStringContainer* newName) {
  return Guarded([&] { return CopyMove(newParent, WideText(newName), false, false); });
}

qvresult __stdcall qvLocalFile::CopyToNative(qvIFile* newParent, const qvStringContainer* newName) {
  return Guarded([&] { return NativeCopyMove(newParent, newName, false, false); });
}

qvresult __stdcall qvLocalFile::CopyToFollowingLinks(qvIFile* newParent,
                                                     const qvWStringContainer* newName) {
  return Guarded([&] { return CopyMove(newParent, WideText(newName), true, false); });
}

qvresult __stdcall qvLocalFile::CopyToFollowingLinksNative(qvIFile* newParent,
                                                           const qvStringContainer* newName) {
  return Guarded([&] { return NativeCopyMove(newParent, newName, true, false); });
}

qvresult __stdcall qvLocalFile::MoveTo(qvIFile* newParent, const qvWStringContainer* newName) {
  return Guarded([&] { return CopyMove(newParent, WideText(newName), false, true); });
}

qvresult __stdcall qvLocalFile::MoveToNative(qvIFile* newParent, const qvStringContainer* newName) {
  return Guarded([&] { return NativeCopyMove(newParent, newName, false, true); });
}

// A shortcut is removed as the file it is: a removal never reaches through
// it into its target.
qvresult qvLocalFile::RemoveText(bool recursive) {
  const FileSystemTable& fs = FileSystem();
  bool directory = false;
  if (!IsShortcutFile()) {
    bool isLink = false;
    qvresult rv = IsSymlink(&isLink);
    if (KEL_FAILED(rv)) return rv;
    if (!isLink) {
      rv = IsDirectory(&directory);
      if (KEL_FAILED(rv)) return rv;
    }
  }
  if (directory && recursive) {
    InterfacePtr<qvIEnumerator> entries;
    // Failures inside this block are not reported here: whatever could not be removed makes the
    // removal of the directory itself fail below. The enumerator goes out of scope before that
    // call.
    if (KEL_SUCCEEDED(GetDirectoryEntries(entries.Receive()))) {
      bool more = false;
      while (KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more) {
        InterfacePtr<qvIBase> element;
        if (KEL_FAILED(entries->GetNext(element.Receive()))) break;
        InterfacePtr<qvIFile> entry;
        if (KEL_SUCCEEDED(
                element->QueryInterface(qvIFile::kIID, reinterpret_cast<void**>(entry.Receive()))))
          entry->Remove(true);
      }
    }
  }
  // Cleared so that an old value is not taken for this call's error, and copied straight after the
  // call, before MarkDirty runs.
  errno = 0;
  int result = directory ? fs.removeDirectory(m_workingPath.c_str())
                         : fs.removeFile(m_workingPath.c_str());
  int error = errno;
  MarkDirty();
  if (result != -1) return KEL_OK;
  qvresult rv = ResultFromRemoveErrno(error);
  // A failed removal whose errno maps to KEL_OK still has to be reported as a failure.
  return rv == KEL_OK ? KEL_E_FAIL : rv;
}

qvresult __stdcall qvLocalFile::Remove(bool recursive) {
  return Guarded([&] { return RemoveText(recursive); });
}

qvresult __stdcall qvLocalFile::GetDirectoryEntries(qvIEnumerator** out) {
  return Guarded([&] {
    if (!out) return KEL_E_INVALIDARG;
    *out = nullptr;
    // This path stands for the list of drives and is handled before the directory check, which it
    // is not meant to go through.
    if (m_workingPath == L"\\\\.") return DriveEnumerator::Open(out);
    bool isDirectory = false;
    qvresult rv = IsDirectory(&isDirectory);
    if (KEL_FAILED(rv)) return rv;
    if (!isDirectory) return KEL_E_FILE_NOT_DIR;
    return DirectoryEnumerator::Open(this, ExaminedPath(), m_followLinks, out);
  });
}

}  // namespace kelcore
