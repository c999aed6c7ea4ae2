// Lets the firewall pass the running program: when the executable is not an
// enabled authorised application of the current firewall profile, it is
// added under the program's title. Never stops the start-up; each step
// writes one line to the standard output (which a windowed program does not
// show) for whoever runs it with a console.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tovemo {

using FirewallLog = std::function<void(const std::string& line)>;

// The step of the start-up job: this executable under string 106.
HRESULT AuthorizeInFirewall();

// The same for a given image path and title, the lines to `log`. An empty
// path or title ends it with E_OUTOFMEMORY before anything is added.
HRESULT AuthorizeInFirewall(const std::wstring& imagePath, const std::wstring& title, const FirewallLog& log);

}  // namespace tovemo
