// The SharedInputStream component.
#pragma once

#include "kelcore.h"

qvresult __cdecl SharedInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);
