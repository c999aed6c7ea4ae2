// The image URLs of the pages on the node's local connection host:
// "http://<host>/%24local/<a|p>/<id>/<suffix>[/<w>x<h>]".
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace ui {

enum class ImageOwner { kAlbum, kPicture };

// Suffix of a kind: album covers 0..3 (c1..c4), picture images 0..5
// (n1, n2, b1, b2, f, o); null for any other kind, negative ones too.
const wchar_t* ImageSuffix(ImageOwner owner, long kind);
// The suffixes of the custom sizes: "cc" for albums, "c1" or "c2" for pictures.
const wchar_t* CustomImageSuffix(ImageOwner owner, bool second);

// Builds an image URL into `*url` (cleared first). `id` must be text of
// decimal digits naming a 64-bit ID (DISP_E_TYPEMISMATCH when it is no
// text, E_INVALIDARG when it is other text); a null `suffix` (an unknown
// kind) gives E_INVALIDARG; `size` null for the fixed kinds.
HRESULT BuildImageUrl(BSTR host, ImageOwner owner, const VARIANT& id, const wchar_t* suffix, const SIZE* size,
                      BSTR* url);

}  // namespace ui
