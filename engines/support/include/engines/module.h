// The KEL_Module entry of an engine module: a generic module over the
// module's component table. Each engine library holds one table.
#pragma once

#include "kelcore.h"

namespace engines {

struct ComponentRow {
  const char* m_description;
  qvID m_cid;
  const char* m_contractId;
  qvConstructorProc m_constructor;
};

// A generic module over `rows`, which must stay valid while the library is
// loaded.
qvresult NewEngineModule(const char* name, const ComponentRow* rows, uint32 count, qvIModule** out);

}  // namespace engines
