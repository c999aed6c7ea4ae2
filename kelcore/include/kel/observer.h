// Publish and subscribe by topic: observers registered for a topic, and those
// registered for the wildcard topic "*", are told of every notification sent
// for it, on the notifying thread. Topics are zero-terminated 8-bit names.
#pragma once

#include "kel/enumerator.h"
#include "kel/ibase.h"

#ifdef __cplusplus
struct qvIObserver : qvIBase {
  KEL_INTERFACE_ID(0xDB242E01, 0xE4D9, 0x11D2, 0x9D, 0xDE, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74);
  // The result is ignored by the service.
  KEL_METHOD Observe(qvIBase* subject, const char* topic, const char16* data) = 0;
};

struct qvIObserverService : qvIBase {
  KEL_INTERFACE_ID(0xD07F5192, 0xE3D1, 0x11D2, 0x8A, 0xCD, 0x00, 0x10, 0x5A, 0x1B, 0x88, 0x60);
  // holdWeak keeps a weak reference from the observer's qvIWeakRefSource;
  // otherwise the observer is held, and must be removed by the same pointer.
  KEL_METHOD AddObserver(qvIObserver* observer, const char* topic, bool holdWeak) = 0;
  KEL_METHOD RemoveObserver(qvIObserver* observer, const char* topic) = 0;
  KEL_METHOD NotifyObservers(qvIBase* subject, const char* topic, const char16* data) = 0;
  // Newest registration first; weak entries resolve to their object or null.
  KEL_METHOD EnumerateObservers(const char* topic, qvIEnumerator** out) = 0;
};
#endif

#define KEL_OBSERVER_SERVICE_CONTRACTID "@core/observer-service;1"
#define KEL_OBSERVER_SERVICE_CID \
  { 0xD07F5195, 0xE3D1, 0x11D2, { 0x8A, 0xCD, 0x00, 0x10, 0x5A, 0x1B, 0x88, 0x60 } }
