// The framework's built-in component table, registered by start-up in
// table order.
#pragma once

#include "kel/components.h"

namespace kelcore {

// The 56 rows; a row whose class is not built yet has no constructor and is
// not registered.
extern const qvComponentInfo kBuiltinComponents[];
extern const uint32 kBuiltinComponentCount;

}  // namespace kelcore
