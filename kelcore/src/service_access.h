// Getting services from inside kelcore. Every service kelcore itself uses
// (observer service, category manager, event queue service...) is reached
// through these, which forward to the process's service manager.
#pragma once

#include "kel/components.h"
#include "kel/ibase.h"

namespace kel {

// Makes `services` the manager these functions forward to (null forgets it).
// No reference is taken: the caller keeps it alive until it clears it.
void SetProcessServiceManager(qvIServiceManager* services);

// True while a manager is set.
bool HaveServiceManager();

// 0xC1F30001 (not initialised) when no manager is set; *out is null on any
// failure.
qvresult GetService(const qvID& cid, const qvID& iid, void** out);
qvresult GetServiceByContractID(const char* contractId, const qvID& iid, void** out);

template <class I>
qvresult GetServiceByContractID(const char* contractId, I** out) {
  return GetServiceByContractID(contractId, I::kIID, reinterpret_cast<void**>(out));
}

}  // namespace kel
