// The ActiveX host window of the window library, class "AtlAxWin80"
// ("AtlAxWinLic80" is the same class): a child window that contains one
// control, is its client site, in-place site, frame and control site,
// resizes it with itself and forwards keyboard and mouse messages to it.
//
//   winkit::RegisterAxHostClasses();
//   HWND host = CreateWindowExW(0, L"AtlAxWin80", nullptr, WS_CHILD | WS_VISIBLE, ..., parent, ...);
//   winkit::AxAttachControl(control, host);
//   winkit::AxAddMessageFilter(host);  // keys and mouse reach the control first
//
// The host holds the control from the attach until the window is
// destroyed; then it deactivates and releases it and leaves the message
// loop it joined. User-interface thread only.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace winkit {

extern const wchar_t kAxHostClass[];
extern const wchar_t kAxHostLicenseClass[];

// The message the host answers for a message of its descendants (lParam:
// the MSG); non-zero when the control took it.
constexpr UINT kForwardMessage = 0x037F;  // WM_FORWARDMSG

// Registers both classes once per process; false when that failed.
bool RegisterAxHostClasses();

// The registered message that gives a host's control (lParam: IUnknown**,
// filled AddRef'd; answers 1 when there is one).
UINT AxGetControlMessage();

// Attaches `control` to `host` (a window of the class): the host holds it,
// becomes its client site and activates it in place at the host's size.
// E_INVALIDARG when `host` is not such a window or has a control already.
HRESULT AxAttachControl(IUnknown* control, HWND host);
// The host's control queried for `iid`; E_FAIL without one.
HRESULT AxGetControl(HWND host, REFIID iid, void** out);
// Adds the host's message filter to the current thread's message loop
// (the window module's loop of this thread). False without a loop.
bool AxAddMessageFilter(HWND host);

}  // namespace winkit
