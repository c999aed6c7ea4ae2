// The ThreadPool component.
#pragma once

#include "kelcore.h"

qvresult __cdecl ThreadPoolConstructor(qvIBase* outer, const qvID& iid, void** out);
