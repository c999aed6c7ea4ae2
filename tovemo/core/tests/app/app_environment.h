// The framework started once per test process as the main program starts
// it: COM, common controls, kelaux and the image and repository modules
// registered from the program folder, skinpak.dll as the resource instance.
#pragma once

#include <windows.h>

#include <string>

#include "kelhelpers/com_ptr.h"
#include "kelhelpers/components.h"

namespace apptest {

template <class I>
KEL::ComPtr<I> Create(const qvID& cid) {
  KEL::ComPtr<I> out;
  KEL::CreateByCid(cid, out.Receive());
  return out;
}

template <class I>
KEL::ComPtr<I> Service(const qvID& cid) {
  KEL::ComPtr<I> out;
  KEL::ServiceByCid(cid, out.Receive());
  return out;
}

// The folder of the test executable, with a trailing backslash.
std::wstring ProgramFolder();

// Pumps messages (sent and posted) until `done` holds or `milliseconds` pass.
template <class Done>
bool PumpUntil(Done done, DWORD milliseconds = 10000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > milliseconds) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

}  // namespace apptest
