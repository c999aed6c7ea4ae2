// MakeComponent: a new instance of a framework class by contract ID, through
// the component manager (started with default arguments when needed).
#pragma once

#include "interface_ref.h"
#include "kelcore.h"

namespace testsupport {

// Null when the class cannot be made or does not answer T.
template <class T>
Ref<T> MakeComponent(const char* contractId) {
  Ref<qvIComponentManager> manager;
  Ref<T> object;
  if (KEL_SUCCEEDED(KEL_GetComponents(manager.Receive())))
    manager->CreateInstanceByContractID(contractId, nullptr, T::kIID, object.ReceiveVoid());
  return object;
}

}  // namespace testsupport
