// The process's component manager and the one way kelcore code reaches it.
// The manager is kept by its service view, so any service manager can stand
// in for it (tests do). Each shortcut answers 0xC1F30001 (not initialised)
// when no manager is set, and leaves a null result on any failure.
#pragma once

#include "kel/components.h"
#include "kel/ibase.h"

namespace kelcore {

// Makes `manager` the process's manager (null: none); the process keeps a
// reference of its own and releases the previous one.
void SetComponentManager(qvIServiceManager* manager);

// True while a manager is set.
bool HaveComponentManager();

// The manager's interface `iid`, with a new reference.
qvresult GetComponentManager(const qvID& iid, void** out);

qvresult GetService(const qvID& cid, const qvID& iid, void** out);
qvresult GetServiceByContractID(const char* contractId, const qvID& iid, void** out);
qvresult CreateByCID(const qvID& cid, qvIBase* outer, const qvID& iid, void** out);
qvresult CreateByContractID(const char* contractId, qvIBase* outer, const qvID& iid, void** out);

template <class I>
qvresult GetServiceByContractID(const char* contractId, I** out) {
  return GetServiceByContractID(contractId, I::kIID, reinterpret_cast<void**>(out));
}

}  // namespace kelcore
