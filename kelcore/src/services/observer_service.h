// The observer service component ("@core/observer-service;1").
#pragma once

#include "kel/observer.h"

namespace kelcore {

// Constructor of the observer service.
qvresult __cdecl ObserverServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

// Notifies `topic` through the process's observer service; a missing service
// is not an error (0 is returned, nobody is told).
qvresult NotifyThroughObserverService(qvIBase* subject, const char* topic, const char16* data);

}  // namespace kelcore
