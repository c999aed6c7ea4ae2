// The one shared root path "/" of the module: made when the module loads,
// released when it unloads (and at the latest when the library leaves the
// process). Reached without locking, like the module object.
#pragma once

#include "kelaux/path.h"

namespace kelaux {

// The root, without a new reference; null while the module is not loaded.
IPath* SharedRootPath();

// Parses a new root from "/" and stores it; a root held before is released
// after the new one is in place. Failures are thrown.
void CreateSharedRootPath();
void ReleaseSharedRootPath();

}  // namespace kelaux
