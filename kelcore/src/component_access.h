// The process's component manager and the shortcuts the library uses to
// reach it. Each shortcut answers 0xC1F30001 when no manager exists and
// leaves a null result on failure.
#pragma once

#include "kel/ibase.h"

namespace kel {

class ComponentManager;

// The process's manager with a new reference, or null.
ComponentManager* GetComponentManager();
// Makes `manager` the process's manager (null: none); the process keeps a
// reference of its own and releases the previous one.
void SetComponentManager(ComponentManager* manager);

qvresult ServiceByCID(const qvID& cid, const qvID& iid, void** out);
qvresult ServiceByContractID(const char* contractId, const qvID& iid, void** out);
qvresult CreateByCID(const qvID& cid, qvIBase* outer, const qvID& iid, void** out);
qvresult CreateByContractID(const char* contractId, qvIBase* outer, const qvID& iid, void** out);

}  // namespace kel
