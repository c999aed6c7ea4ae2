// Paths of the path service as the dialogs show and take them.
#pragma once

#include <string>

#include "kel/interface_ptr.h"

struct IPath;

namespace tovemo {

// A path made from a folder text; a failure is thrown.
kelcore::InterfacePtr<IPath> CreatePath(const std::wstring& text);
// The path's native form ('\' separators); empty for null; a failure is thrown.
std::wstring PathText(IPath* path);
std::wstring PathLastSegment(IPath* path);
// IPath equality; a failure or a null path counts as different.
bool SamePath(IPath* a, IPath* b);

}  // namespace tovemo
