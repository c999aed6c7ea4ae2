// Popup menus from the resource instance that stay on a monitor.
#pragma once

#include <windows.h>

#include "winkit/gdi.h"

namespace winkit {

// A point for a popup: when it lies on no monitor, x is clamped into the
// left and right edges of the nearest monitor's work area; otherwise it is
// kept. y is never changed.
POINT KeepOnMonitor(POINT screen);

// TrackPopupMenu at the point, with x kept on a monitor; the chosen
// command (with TPM_RETURNCMD) or TrackPopupMenu's answer.
BOOL TrackPopup(HMENU popup, UINT flags, POINT screen, HWND owner);

// Menu resource `id` of the resource instance (null when missing).
UniqueMenu LoadResourceMenu(UINT id);

// The bottom-left corner of a toolbar button in screen coordinates, where
// its drop-down menu opens; false when the toolbar has no such button.
bool ToolbarDropPoint(HWND toolbar, UINT command, POINT& screen);

}  // namespace winkit
