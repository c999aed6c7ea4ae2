// The dialog program an assertion may ask what to do: "assertbox.exe" in
// the folder of the loaded "corix.dll", or of the running program. It is not
// part of the system; where it is missing an assertion goes on as ignored.
#pragma once

#include <string>

#include "kel/base.h"

namespace kelcore {

// Answers of the dialog program beside "break" (any other code).
constexpr int32 kAssertionAbort = 3;
constexpr int32 kAssertionIgnore = 5;
// RunAssertionDialog's result when the program could not be run or awaited.
constexpr int32 kAssertionNoDialog = -1;

std::wstring AssertionDialogPath();

// Runs the program at `path` (that file only, never one found by a search)
// with `text` as its one argument, detached, and waits for it to end: its
// exit code, or kAssertionNoDialog.
int32 RunAssertionDialog(const std::wstring& path, const char* text);

}  // namespace kelcore
