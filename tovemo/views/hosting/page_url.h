// Page URLs of the resource module: "res://<full path of the module>/<id>".
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace tovemo {

// The URL of page `pageId` of `module` as a new BSTR (the caller frees it);
// null when the module's path cannot be read or the text cannot be made.
BSTR MakePageUrl(HMODULE module, UINT pageId);

}  // namespace tovemo
