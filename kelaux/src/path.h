// The Path component.
#pragma once

#include "kelcore.h"

qvresult __cdecl PathConstructor(qvIBase* outer, const qvID& iid, void** out);
