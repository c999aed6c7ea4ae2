// Toolbars from toolbar resources of the resource instance. A toolbar
// resource (type 241) is a little-endian record: version (1), button width,
// button height, button count, then one command id per button (0 for a
// separator). The button images are the bitmap of the same id (or another
// one) cut into cells of the button width.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

namespace winkit {

constexpr WORD kToolbarResourceType = 241;

struct ToolbarResource {
  int width = 0;
  int height = 0;
  std::vector<WORD> commands;  // 0: a separator
};

// Reads a toolbar resource; false when it is missing, too short for its
// button count, or not of version 1.
bool LoadToolbarResource(HINSTANCE instance, UINT id, ToolbarResource& toolbar);

// An image list from a bitmap resource, in cells `width` pixels wide (the
// art's size at 96 DPI), its images at that size scaled to the system DPI:
// no mask colour for 32 bits per pixel (the alpha channel is the mask), the
// default (the top-left pixel's colour) otherwise. Null when the resource is
// missing or its header is not a bitmap header.
HIMAGELIST LoadImageListFromBitmap(HINSTANCE instance, UINT bitmapId, int width);
// The same with images `drawnWidth` pixels wide (their height in
// proportion): the cells as they are when it equals `width`, else scaled
// smoothly into 32-bit images whose alpha is the mask.
HIMAGELIST LoadImageListFromBitmapAt(HINSTANCE instance, UINT bitmapId, int width, int drawnWidth);
// A second set of `model`'s images (disabled or hot ones) from a bitmap
// resource: the bitmap cut into as many cells as `model` has images, drawn at
// `model`'s image size. Null when `model` is empty or the bitmap unreadable.
HIMAGELIST LoadImageListLike(HINSTANCE instance, UINT bitmapId, HIMAGELIST model);
// The bits per pixel of a bitmap resource, or 0 when it is missing or its
// header is too short to be read.
int BitmapResourceDepth(HINSTANCE instance, UINT bitmapId);

// Creates a toolbar child of `parent` from toolbar resource `resourceId`
// with `style` (WS_CHILD and the TBSTYLE_* flags), control id `id`, images
// from `bitmapId` (0: the same id as the resource), the buttons' images
// scaled to the system DPI. The image list belongs
// to the toolbar and is destroyed with it. Null on failure.
HWND CreateToolbarFromResource(HWND parent, UINT resourceId, DWORD style, UINT id = 0xE800,
                               UINT bitmapId = 0);

}  // namespace winkit
