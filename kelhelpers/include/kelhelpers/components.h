// One-line access to the component manager. Without a manager argument each
// shortcut fetches the process's (KEL_GetComponents, KEL_GetServices) for
// this one call. Every failure is thrown.
#pragma once

#include "kelhelpers/errors.h"

namespace KEL {

void CreateByCid(const qvID& cid, qvIBase* outer, qvIComponentManager* manager, const qvID& iid, void** out);
void ServiceByCid(const qvID& cid, qvIServiceManager* manager, const qvID& iid, void** out);
void ServiceByContract(const char* contractId, qvIServiceManager* manager, const qvID& iid, void** out);

template <class I>
void CreateByCid(const qvID& cid, I** out) {
  CreateByCid(cid, nullptr, nullptr, I::kIID, reinterpret_cast<void**>(out));
}
template <class I>
void ServiceByCid(const qvID& cid, I** out) {
  ServiceByCid(cid, nullptr, I::kIID, reinterpret_cast<void**>(out));
}
template <class I>
void ServiceByContract(const char* contractId, I** out) {
  ServiceByContract(contractId, nullptr, I::kIID, reinterpret_cast<void**>(out));
}

// 0 exactly when `a` and `b` designate the same object (their qvIBase
// identities), else the signed distance between the identities in 4-byte units.
int32 CompareIdentity(qvIBase* a, qvIBase* b);

// A new local file for `path`, owned by the caller.
qvILocalFile* LocalFileFromPath(const qvWStringContainer& path, bool followLinks = false);

}  // namespace KEL
