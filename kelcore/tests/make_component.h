// MakeComponent: a new instance of a framework class by contract ID, through
// the component manager (started with default arguments when needed).
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"

namespace testsupport {

// Null when the class cannot be made or does not answer T.
template <class T>
kelcore::InterfacePtr<T> MakeComponent(const char* contractId) {
  kelcore::InterfacePtr<qvIComponentManager> manager;
  kelcore::InterfacePtr<T> object;
  if (KEL_SUCCEEDED(KEL_GetComponents(manager.Receive())))
    manager->CreateInstanceByContractID(contractId, nullptr, T::kIID, object.ReceiveVoid());
  return object;
}

}  // namespace testsupport
