// Where the component manager and the module loaders reach framework
// services that live elsewhere in kelcore: the directory service's keys, the
// category manager's extension points and the observer service. Each call
// tolerates a service that does not exist (yet).
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"

struct qvIFile;
struct qvIEnumerator;

namespace kel {

// A directory-service key ("ComsD", "VytComsD", "ComRegF"...) as a file.
qvresult GetDirectoryFile(const char* key, qvIFile** out);

// Creates every service listed in `category` and, when `topic` is given,
// tells each that observes it.
qvresult CreateServicesFromCategory(const char* category, const char* topic);

// The entry names of `category` as "@core/supports-cstring;1" objects.
qvresult EnumerateCategory(const char* category, qvIEnumerator** out);

// The service whose contract ID is the value of `entry` in `category`.
qvresult GetServiceFromCategoryEntry(const char* category, const char* entry, const qvID& iid,
                                     void** out);

// Tells the observers of `topic`; best effort.
void NotifyObservers(qvIBase* subject, const char* topic, const char16* data);

}  // namespace kel
