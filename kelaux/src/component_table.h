// The rows of kelaux's component table, in table order.
#pragma once

#include "kelhelpers/component_table.h"

extern const KEL::ComponentRow kComponentRows[];
extern const uint32 kComponentRowCount;
