// A device-dependent bitmap from an image object of the image module.
#pragma once

#include <windows.h>
#include "kel/ibase.h"

namespace tovemo {

// Null for a null image or on any failure: no image interface, a failing
// call, or a header that does not describe a readable bitmap (checked
// before CreateDIBitmap reads it). The image reference taken is released
// in every case.
HBITMAP CreateBitmapFromImage(HDC dc, qvIBase* image);

}  // namespace tovemo
