// The start-up that KEL_GetComponents, KEL_GetServices and KEL_GetRegistrar
// run when no component manager exists yet.
#pragma once

#include "kel/base.h"

namespace kelcore {

qvresult DefaultStartup();

}  // namespace kelcore
