// File times as the repository stores them: microseconds since 1970 UTC.
#pragma once

#include <windows.h>

#include "kel/base.h"

namespace engines {

int64 FileTimeMicroseconds(const FILETIME& time);

}  // namespace engines
