// Opening a web address with the shell.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace tovemo {

// Whether a text is an absolute http:// or https:// address with a host
// and nothing a shell could read as a path, a UNC name or a command.
bool IsWebAddress(const wchar_t* text);

// Hands an address to the program that opens it (ShellExecuteW "open").
typedef bool (*UrlLauncher)(const wchar_t* url);
bool ShellOpenUrl(const wchar_t* url);

// For a VT_BSTR that is a web address: the wait cursor while `launch` runs;
// whether it opened. Anything else (another type, a null or empty string,
// another scheme, a path) is refused without a call.
bool OpenUrl(const VARIANT& url, UrlLauncher launch = &ShellOpenUrl);

}  // namespace tovemo
