// The version comparator component ("@core/corix/version-comparator;1").
#pragma once

#include "kel/version_comparator.h"

namespace kelcore {

qvresult __cdecl VersionComparatorConstructor(qvIBase* outer, const qvID& iid, void** out);

// The order of two zero-terminated version texts: < 0, 0 or > 0. The texts
// are changed while they are read (parts are cut at their dots).
int32 CompareVersionTexts(char* a, char* b);

}  // namespace kelcore
