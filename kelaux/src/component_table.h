// The rows of kelaux's component table, in table order.
#pragma once

#include "kelcore.h"

struct ComponentRow {
  const char* m_description;
  qvID m_cid;
  const char* m_contractId;
  qvConstructorProc m_constructor;
};

extern const ComponentRow kComponentRows[];
extern const uint32 kComponentRowCount;
