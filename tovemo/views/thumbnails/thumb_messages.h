// Private messages of the thumbnail grids and their container (the view
// frame's are in view_messages.h).
#pragma once

#include <windows.h>

// WM_SHOWPICTURE, grid to the album view frame (sent): lParam points to an
// int64 picture id, -1 for none.
#include "album_view_frame.h"

namespace tovemo {

// Loader thread to grid (posted): lParam a ThumbnailRecord of winkit's
// posted-record channel, or 0 when a loader found its request list empty.
constexpr UINT WM_THUMBNAILREADY = WM_APP + 0x7E5;
// Drag window or source grid to the target grid (posted): wParam 1 over the target.
constexpr UINT WM_DRAGOVERTARGET = WM_APP + 0x7E6;
// Grid to its container (sent): wParam 1 shared grid; lParam the selected
// count, -1 when the grid has no items.
constexpr UINT WM_THUMBSELECTIONCHANGED = WM_APP + 0x7E8;
// Grid to the application window (sent): lParam the wide status text.
constexpr UINT WM_SETSTATUSTEXT = WM_APP + 0x80C;

}  // namespace tovemo
