// An enumerator over a snapshot of 8-bit names: as a qvIEnumerator it hands
// out "@core/supports-cstring;1" objects, as a qvIUTF8StringEnumerator it
// copies each name into the caller's container. Past the end: 0x80004005.
#pragma once

#include <string>
#include <vector>

#include "kel/enumerator.h"

namespace kelcore {

qvresult NewNameListEnumerator(std::vector<std::string>&& names, qvIEnumerator** out);

}  // namespace kelcore
