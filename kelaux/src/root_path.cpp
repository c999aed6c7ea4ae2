/*
 * Holds one reference to a root path in a global; creating, lending and releasing it all go
 * through that pointer, without a lock.
 */
#include "root_path.h"

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/strings.h"
#include "path_object.h"

namespace kelaux {

namespace {

IPath* g_rootPath = nullptr;

// Releases a root still held when the library leaves the process.
struct RootPathCleanup {
  ~RootPathCleanup() { ReleaseSharedRootPath(); }
} g_rootPathCleanup;

}  // namespace

IPath* SharedRootPath() { return g_rootPath; }

void CreateSharedRootPath() {
  Path* fresh = new Path;
  kelcore::InterfacePtr<IPath> root(fresh);
  KEL::LocalString slash("/");
  KEL::CheckResult(fresh->InitFromString(slash.Ptr()));
  // The global changes only after parsing has succeeded, so a throw above leaves the previous root
  // in place.
  IPath* previous = g_rootPath;
  g_rootPath = root.Detach();
  if (previous) previous->Release();
}

void ReleaseSharedRootPath() {
  IPath* root = g_rootPath;
  g_rootPath = nullptr;
  if (root) root->Release();
}

}  // namespace kelaux
