// Built-in framework objects for the tests of an area: new instances and
// services by contract ID, through the process's component manager (started
// with default arguments on first use).
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"

namespace testsupport {

template <class I>
kelcore::InterfacePtr<I> NewByContractID(const char* contractId) {
  kelcore::InterfacePtr<I> object;
  kelcore::InterfacePtr<qvIComponentManager> components;
  if (KEL_SUCCEEDED(KEL_GetComponents(components.Receive())))
    components->CreateInstanceByContractID(contractId, nullptr, I::kIID, object.ReceiveVoid());
  return object;
}

template <class I>
kelcore::InterfacePtr<I> ServiceByContractID(const char* contractId) {
  kelcore::InterfacePtr<I> object;
  kelcore::InterfacePtr<qvIServiceManager> services;
  if (KEL_SUCCEEDED(KEL_GetServices(services.Receive())))
    services->GetServiceByContractID(contractId, I::kIID, object.ReceiveVoid());
  return object;
}

}  // namespace testsupport
