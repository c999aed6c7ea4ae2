// The registry key component ("@core/windows-registry-key;1").
#pragma once

#include "kel/registry_key.h"

namespace kelcore {

qvresult __cdecl WindowsRegKeyConstructor(qvIBase* outer, const qvID& iid, void** out);

// Whether key objects call the wide (NT) or the ANSI registry functions;
// decided from the platform when the first key object is made. Tests of the
// ANSI form set it beforehand.
bool RegistryUsesWideCalls();
void SetRegistryUsesWideCalls(bool wide);

}  // namespace kelcore
