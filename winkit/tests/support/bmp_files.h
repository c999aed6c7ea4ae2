// 24-bit BMP files written by the tests: pictures of one colour for picture
// folders, and rows read from the screen.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// The bytes of a 24-bit bottom-up BMP of one colour.
std::vector<char> BmpBytes(LONG width, LONG height, COLORREF colour);
// Writes them as a new file; whether it was written.
bool WriteBmp(const std::wstring& path, LONG width, LONG height, COLORREF colour);
// Writes a 24-bit BMP of bottom-up rows padded to four bytes.
bool WriteBmpRows(const std::wstring& path, LONG width, LONG height, const void* rows);

}  // namespace testsupport
