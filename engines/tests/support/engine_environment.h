// The framework started once per test process with kelaux and the three
// engine modules registered from the program folder, as the main program
// does; components are then made through the component manager.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/components.h"

namespace enginetest {

// KEL_Init and the registrations (done for every test by a global
// environment); ENGINE_TEST_MODULES names the executable's modules.
void StartFramework();
void StopFramework();

template <class I>
kelcore::InterfacePtr<I> Service(const qvID& cid) {
  kelcore::InterfacePtr<I> out;
  KEL::ServiceByCid(cid, out.Receive());
  return out;
}

template <class I>
kelcore::InterfacePtr<I> Create(const qvID& cid) {
  kelcore::InterfacePtr<I> out;
  KEL::CreateByCid(cid, out.Receive());
  return out;
}

// A local file object for a path.
kelcore::InterfacePtr<qvILocalFile> FileAt(const std::wstring& path);

// Bytes of private memory the process holds now.
size_t PrivateBytes();

}  // namespace enginetest
