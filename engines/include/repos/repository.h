// Interfaces of the repository module (repos.dll): the repository, its
// transactions and the listener it reports committed changes to; the
// resources, descriptions, deltas and operations it works with are in the
// headers included below.
//
// Conventions of every method: the result is negative on failure and no
// exception leaves one. Texts are UTF-8 string containers that the caller
// owns (initialised) and the callee fills. Booleans are 32-bit (non-zero is
// true). IDs are signed 64-bit, negative for none. Times are microseconds
// since 1970-01-01 00:00 UTC. A list comes back as a count and a KEL_Alloc'd
// array of referenced objects: the caller releases every element and frees
// the array with KEL_Free; an empty list is 0 and null. Every object handed
// out through an out pointer is referenced for the caller. The by-ID getters
// succeed with null for an ID the repository does not hold.
//
// The user's picture files are only ever read: deleting an album or a
// category removes records and cached images, never a file.
#pragma once

#include "kel/ibase.h"
#include "repos/constants.h"
#include "repos/deltas.h"
#include "repos/descriptions.h"
#include "repos/operations.h"
#include "repos/resources.h"

struct qvStringContainer;
struct qvIFile;
struct IProgressMonitor;

namespace repos {

inline constexpr qvID kRepositoryCid = {0x6B92131E, 0xB208, 0x47FB, {0xBE, 0x02, 0x66, 0xDE, 0x2E, 0xAE, 0xA7, 0x8E}};
inline constexpr const char* kRepositoryContractId = "@kel/tovemo/repository;1";

// The repository's database file and its image cache, in the profile folder.
inline constexpr const char* kDatabaseFileName = "repository.db";
inline constexpr const char* kImageCacheFileName = "imagecache.db";

// A group of commits made on one thread that is stored and reported as one
// change. While it is open, resource commits (IResource::Commit) on the
// thread that began it are held; Commit stores them all at once and reports
// one delta. Releasing it without Commit drops them (the resource objects
// keep their new values). Creations, deletions, synchronisations, relocations
// and covers are stored at once, outside it.
struct IRepositoryTransaction : qvIBase {
  KEL_INTERFACE_ID(0xF8F7DC61, 0xFD2E, 0x4315, 0xAE, 0x1E, 0xE9, 0xEE, 0x91, 0x7D, 0xA1, 0xF7);
  // Once; a second call gives 0x8000FFFF.
  KEL_METHOD Commit() = 0;
};

// Implemented by the repository's clients. Called on the repository's own
// notifier thread, never on the committing one, once per committed change
// and in commit order. The repository holds no reference to a listener;
// the delta stays valid while a reference to it is held.
struct IRepositoryListener : qvIBase {
  KEL_INTERFACE_ID(0xB38BBD7C, 0x3E6F, 0x4406, 0x97, 0xF4, 0x11, 0x4B, 0x53, 0x7C, 0xA5, 0x3B);
  KEL_METHOD OnRepositoryChange(IRepositoryDelta* delta) = 0;
};

struct IRepository : qvIBase {
  KEL_INTERFACE_ID(0x7DD2F15E, 0x7FAE, 0x4867, 0x84, 0x09, 0x49, 0xC7, 0x2D, 0xF2, 0xF2, 0x1D);
  // Opens (or creates) the repository in the profile folder; callers pass
  // (folder, 0, 0). A damaged database gives REPOS_E_DAMAGED and one of
  // another schema REPOS_E_SCHEMA: the data service decides about those.
  KEL_METHOD Open(qvIFile* profileFolder, uint32 flags, uint32 reserved) = 0;
  // Waits for running operations (asking them to cancel), delivers the
  // changes still queued, then closes. Callers pass 0.
  KEL_METHOD Close(uint32 flags) = 0;
  // A text that names this repository for good.
  KEL_METHOD GetId(qvStringContainer* id) = 0;
  // A version word: major 8 bits, minor 8 bits, build 16 bits.
  KEL_METHOD GetVersion(uint32* version) = 0;
  // Named UTF-8 texts kept with the repository across runs. An absent one
  // gives S_FALSE (1) with a void text.
  KEL_METHOD GetProperty(const char* name, qvStringContainer* value) = 0;
  // A void value removes the property.
  KEL_METHOD SetProperty(const char* name, const qvStringContainer* value) = 0;
  KEL_METHOD AddListener(IRepositoryListener* listener) = 0;
  // Returns only when no call to the listener is in flight (unless called
  // from that call itself); none follows.
  KEL_METHOD RemoveListener(IRepositoryListener* listener) = 0;
  KEL_METHOD GetMainCategory(ICategory** category) = 0;
  // mask: kAuthorize* flags of the categories to count or list, in name
  // order; the main category is never among them.
  KEL_METHOD GetCategoryCount(uint32 mask, uint32* count) = 0;
  KEL_METHOD GetCategories(uint32 mask, uint32* count, ICategory*** categories) = 0;
  KEL_METHOD GetCategory(int64 id, ICategory** category) = 0;
  // A new user category; category may be null.
  KEL_METHOD CreateCategory(ICategoryInfo* info, IProgressMonitor* monitor, ICategory** category) = 0;
  KEL_METHOD GetAlbumCount(uint32* count) = 0;
  // In name order.
  KEL_METHOD GetAlbums(uint32* count, IAlbum*** albums) = 0;
  KEL_METHOD GetAlbum(int64 id, IAlbum** album) = 0;
  // A new album scanned from its folder, which must exist; album may be
  // null. Cancelled through the monitor, nothing is created.
  KEL_METHOD CreateAlbum(IAlbumInfo* info, IProgressMonitor* monitor, IAlbum** album) = 0;
  KEL_METHOD GetPicture(int64 id, IPicture** picture) = 0;
  KEL_METHOD BeginTransaction(IRepositoryTransaction** transaction) = 0;
  // After Open: synchronise every album with its folder, or only check that
  // the repository is ready.
  KEL_METHOD StartWithSynchronize(IProgressMonitor* monitor) = 0;
  KEL_METHOD StartWithoutSynchronize(IProgressMonitor* monitor) = 0;
  // Takes the operation over and runs it on a worker of its own: the
  // operation's Run gets a monitor passing everything to `monitor` but
  // FinishTask; then listener->OnDone(status), then monitor->FinishTask().
  // A failure means the operation was not taken and nothing was called.
  KEL_METHOD RunOperation(IRepositoryOperation* operation, IProgressMonitor* monitor,
                          IOperationListener* listener) = 0;
};

}  // namespace repos
