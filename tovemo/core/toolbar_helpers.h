// Toolbar, image-list and tooltip helpers over resources of the resource
// instance.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "skinpak/frames_ids.h"

namespace tovemo {

constexpr UINT kLayoutButtonCommand = ID_PICTURES_DROPDOWN;

// TB_AUTOSIZE, then the window sized to TB_GETMAXSIZE (no move, no z-order
// change, no activation).
void AutoSizeToolBar(HWND toolbar);
// The text of the layout button (the picture modes' drop-down); `length` -1 takes the whole text. Whether the
// toolbar accepted it.
bool SetLayoutButtonText(const wchar_t* text, int length, HWND toolbar);
// An image list of `bitmapId` with the cells and image size of the toolbar's
// image list, set as its disabled images when it loaded. The caller owns the
// list.
HIMAGELIST SetToolBarDisabledImages(HWND toolbar, UINT bitmapId);
// An image list from bitmap `bitmapId` in cells `width` wide: no mask colour
// for 32 bits per pixel, the default one otherwise. Null when the bitmap is
// missing or its header cannot be read.
HIMAGELIST LoadImageListFromResource(UINT bitmapId, int width);
// The tooltip text of a command: what follows the first line feed of its
// string (at most 79 characters); empty for id 0, a window id, a missing
// string or one without a line feed. TTF_DI_SETITEM is set whenever the
// string loaded.
void GetToolTipTextFromResource(NMTTDISPINFOW* info);

}  // namespace tovemo
