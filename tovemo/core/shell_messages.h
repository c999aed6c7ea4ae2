// Private window messages of the shell's shared pieces.
#pragma once

#include <windows.h>

namespace tovemo {

// A repository change for a listening window; lParam is a record holding a
// reference to the delta, carried through winkit's posted-record channel.
constexpr UINT WM_REPOSITORYDELTA = WM_APP + 1000;

// An operation starts (wParam 0) or has ended or failed to start (1); sent
// to the application window.
constexpr UINT WM_OPERATIONBUSY = WM_APP + 1002;

// From a progress bridge to its sink's window.
constexpr UINT WM_PROGRESSSTARTTASK = 0x8835;  // wParam: total units
constexpr UINT WM_PROGRESSTASKLABEL = 0x8836;
constexpr UINT WM_PROGRESSSTEPLABEL = 0x8837;
constexpr UINT WM_PROGRESSADD = 0x8838;  // wParam: units
constexpr UINT WM_PROGRESSFINISH = 0x8839;

}  // namespace tovemo
