// The category manager ("@core/categorymanager;1") and the framework's uses
// of categories: creating the services a category lists, and getting the
// service an entry names.
#pragma once

#include "kel/categories.h"
#include "kel/components.h"

namespace kelcore {

qvresult __cdecl CategoryManagerConstructor(qvIBase* outer, const qvID& iid, void** out);

// The plain factory that start-up registers for the category manager.
qvresult NewCategoryManagerFactory(qvIFactory** out);

// Gets, through the process's services, the service named by each entry of
// `category` and, when `topic` is given and the service observes, tells it
// Observe(null, topic, ""). Failures for single entries are counted and the
// pass goes on: 0x80004005 when any failed, else 0.
qvresult CreateServicesFromCategory(const char* category, const char* topic);

// The service whose contract ID is the value of `entry` in `category`:
// 0xC1F30001 without a service manager, 0x80460016 when the entry has no value.
qvresult GetServiceFromCategory(const char* category, const char* entry, const qvID& iid,
                                void** out);

}  // namespace kelcore
