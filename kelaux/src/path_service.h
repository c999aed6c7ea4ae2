// The PathService component.
#pragma once

#include "kelcore.h"

qvresult __cdecl PathServiceConstructor(qvIBase* outer, const qvID& iid, void** out);
