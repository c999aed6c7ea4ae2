/*
 * Switches a progress bar between a counted range and a marquee, and builds the label shown with
 * it. The marquee style bit on the window is the only record of the current mode, so the functions
 * here set, test and clear it together with the marquee message.
 */
#include "progress_bar.h"

#include <commctrl.h>

#include "winkit/window.h"

namespace tovemo {

void StopProgressMarquee(HWND bar) {
  // The animation is stopped while the style is still set, because the control heeds this message
  // only in marquee style.
  SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
  if (style & PBS_MARQUEE) SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
}

void ResetProgressBar(HWND bar) {
  StopProgressMarquee(bar);
  SendMessageW(bar, PBM_SETRANGE32, 0, 0);
  SendMessageW(bar, PBM_SETPOS, 0, 0);
}

void StartProgressBar(HWND bar, int totalUnits) {
  if (totalUnits > 0) {
    StopProgressMarquee(bar);
    SendMessageW(bar, PBM_SETRANGE32, 0, totalUnits);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
  } else {
    SendMessageW(bar, PBM_SETRANGE32, 0, 0);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
    // The style has to be there before PBM_SETMARQUEE can start the animation.
    SetWindowLongPtrW(bar, GWL_STYLE, GetWindowLongPtrW(bar, GWL_STYLE) | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
  }
}

void FillProgressBar(HWND bar) {
  if (GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) {
    StopProgressMarquee(bar);
    // A marquee runs on an empty range, which has no full position; 1 in a range of 0 to 1 shows a
    // full bar.
    SendMessageW(bar, PBM_SETRANGE32, 0, 1);
    SendMessageW(bar, PBM_SETPOS, 1, 0);
  } else {
    // With FALSE, PBM_GETRANGE returns the upper limit, so the bar moves to its total.
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0)), 0);
  }
}

std::wstring ProgressLabelText(const std::wstring& task, const std::wstring& step, UINT waitTextId) {
  std::wstring text = task;
  if (!step.empty()) {
    if (!text.empty()) text += L": ";
    text += step;
  }
  if (text.empty()) text = winkit::LoadResourceString(waitTextId);
  return text;
}

}  // namespace tovemo
