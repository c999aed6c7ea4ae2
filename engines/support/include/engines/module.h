// The KEL_Module entry of an engine module: a generic module over the
// module's component table. Each engine library holds one table.
#pragma once

#include "kelhelpers/component_table.h"

namespace engines {

// A generic module over `rows`, which must stay valid while the library is
// loaded.
qvresult NewEngineModule(const char* name, const KEL::ComponentRow* rows, uint32 count, qvIModule** out);

}  // namespace engines
