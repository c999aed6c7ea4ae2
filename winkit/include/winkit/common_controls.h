// The common-control classes the program's windows and dialog templates
// use: bars, cool bars, tabs and tooltips, list views, extended combo boxes,
// progress bars (marquee needs version 6, given by the program's manifest),
// hot-key controls, date pickers and the standard controls.
#pragma once

#include <windows.h>

namespace winkit {

bool InitCommonControlClasses();


}  // namespace winkit
