// Shared pieces of the frames tests: skinpak.dll as the resource module, the
// program host the windows are made with, a parent and a recording view
// window, a picture of the screen; the pumps are the shared ones (pump.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pump.h"
#include "test_host.h"
#include "winkit/window_impl.h"

namespace frames_test {

// The host of the windows under test, one per process as the program's is;
// its repository is withdrawn when the tests end.
testsupport::TestHost& Host();

// A top-level window to parent the frames under test.
HWND TestParent(int width = 640, int height = 400);

// A view that records what its frame tells it and forwards unhandled
// commands to its parent, as the views of the program do.
class RecordingView : public winkit::WindowImpl<RecordingView> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoFramesTestView", 0, COLOR_WINDOW + 1}; }
  HWND CreateView(HWND parent) {
    return Create(parent, nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  std::vector<UINT> events;  // WM_ACTIVATEVIEW / WM_DEACTIVATEVIEW in order
  std::vector<WORD> commands;
  std::vector<WPARAM> keys;
  HWND toolbar = nullptr;  // answered to WM_GETVIEWWINDOW
  bool forwardCommands = true;
};

// Whether a screenshot of the whole screen could be saved (Xvfb).
bool SaveScreenshot(const std::wstring& name);

// Checks that `toolbar` lies inside the client area of `header`, its
// parent, and that the header's background shows along the bottom row of
// each plain button (a transparent toolbar paints only its images there):
// the toolbar is filled with a colour the header never uses, redrawn as the
// screen redraws it, and read back against the header's own pixels in the
// same columns.
void ExpectHeaderBehindToolbar(HWND header, HWND toolbar);

}  // namespace frames_test
