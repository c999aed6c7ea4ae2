// The framework started once per test process as the main program starts
// it: COM, common controls, kelaux and the image and repository modules
// registered from the program folder, skinpak.dll as the resource instance.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/components.h"

namespace apptest {

template <class I>
kelcore::InterfacePtr<I> Create(const qvID& cid) {
  kelcore::InterfacePtr<I> out;
  KEL::CreateByCid(cid, out.Receive());
  return out;
}

template <class I>
kelcore::InterfacePtr<I> Service(const qvID& cid) {
  kelcore::InterfacePtr<I> out;
  KEL::ServiceByCid(cid, out.Receive());
  return out;
}

// The folder of the test executable, with a trailing backslash.
std::wstring ProgramFolder();

}  // namespace apptest
