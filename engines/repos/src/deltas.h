// The delta objects handed to listeners, made once from a change set and
// never changed afterwards, so any thread may read them.
#pragma once

#include "changes.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "repos/deltas.h"

namespace repos {

kelcore::InterfacePtr<IRepositoryDelta> MakeRepositoryDelta(const ChangeSet& changes);

}  // namespace repos
