// Private messages and notifications between the view frames, their header
// and the views inside them.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace tovemo {

// View to its frame: wParam a toolbar resource id; answers the new toolbar
// (a child of the header) or null.
constexpr UINT WM_CREATEHEADERTOOLBAR = 0x8C1D;
// Header to a tab's view: answers the view's header toolbar or null.
constexpr UINT WM_GETVIEWWINDOW = 0x8C1E;
// Frame to the view whose tab became / stopped being current.
constexpr UINT WM_ACTIVATEVIEW = 0x8C1F;
constexpr UINT WM_DEACTIVATEVIEW = 0x8C20;
// Sent on to the current view by the frame.
constexpr UINT WM_FORWARDMSG_VIEW = 0x037F;

// WM_NOTIFY from a view to its frame: its header toolbar changed.
constexpr UINT kViewHeaderChanged = 1031;

// Header notifications beside the common ones (NM_CLICK, TCN_SELCHANGE, ...).
constexpr UINT kHeaderTabInserted = static_cast<UINT>(-561);
constexpr UINT kHeaderTabDeleted = static_cast<UINT>(-562);
constexpr UINT kHeaderMiddleClick = static_cast<UINT>(-574);
constexpr UINT kHeaderMiddleDoubleClick = static_cast<UINT>(-575);

// The record of a header notification; -1 where a field does not apply.
struct ViewHeaderNotify {
  NMHDR header;
  int index;
  int previous;
  POINT point;
};

// Header style word bits.
constexpr DWORD kHeaderAtBottom = 0x0002;
constexpr DWORD kHeaderHotTracking = 0x0040;
constexpr DWORD kHeaderBoldCurrentTab = 0x2000;
constexpr DWORD kDefaultHeaderStyle = 0x4002;
constexpr DWORD kFrameHeaderStyle = 0x2040;

}  // namespace tovemo
