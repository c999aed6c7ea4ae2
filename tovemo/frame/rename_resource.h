// Renaming a category or an album: the new name set, then committed.
#pragma once

#include <string>

#include "repos/resources.h"

namespace tovemo {

// False when the setter or the commit answered a failure code or threw;
// the frame then tells the user.
bool RenameResource(repos::IResource* resource, const std::wstring& name);

}  // namespace tovemo
