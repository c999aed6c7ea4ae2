// Small steps the directory service and its providers build locations with.
#pragma once

#include <string>

#include "kel/interface_ptr.h"
#include "kel/file.h"
#include "kel/results.h"
#include "runtime/boundary.h"

namespace kelcore {

// A new local file for a full path.
qvresult NewLocationFile(const std::wstring& path, bool followLinks, qvIFile** out);
// A clone of `base` with `names` appended one component each (a null-ended
// list).
qvresult CloneWithNames(qvIFile* base, const char16* const* names, qvIFile** out);
qvresult CloneWithName(qvIFile* base, const char16* name, qvIFile** out);
// Whether the file exists; false when that cannot be told.
bool LocationExists(qvIFile* file);

}  // namespace kelcore
