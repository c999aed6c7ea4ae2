// The progress bar and label of a progress sink's window: the dialog and the
// wizards' finish page show a task the same way.
#pragma once

#include <windows.h>

#include <string>

namespace tovemo {

// Ends the marquee and takes the style off again.
void StopProgressMarquee(HWND bar);
// An empty range at 0, no marquee.
void ResetProgressBar(HWND bar);
// A range of `totalUnits` from 0, or a marquee when the total is unknown (0 or less).
void StartProgressBar(HWND bar, int totalUnits);
// The bar full: a marquee becomes a range of one, done.
void FillProgressBar(HWND bar);
// "task: step", either part alone, or the resource string `waitTextId` when both are empty.
std::wstring ProgressLabelText(const std::wstring& task, const std::wstring& step, UINT waitTextId);

}  // namespace tovemo
