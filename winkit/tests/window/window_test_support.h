// Helpers of the window tests: the module set-up and a plain test window
// class (the pumps are the shared ones, pump.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pump.h"
#include "winkit/message_map.h"
#include "winkit/window_impl.h"

// A top-level or child test window whose map records what it sees.
class RecordingWindow : public winkit::WindowImpl<RecordingWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"WinkitRecordingWindow", CS_DBLCLKS, COLOR_WINDOW + 1}; }

  HWND CreateTopLevel(int width = 400, int height = 300, DWORD style = WS_OVERLAPPEDWINDOW);
  HWND CreateChild(HWND parent, UINT id, const RECT& rect);

  std::vector<std::wstring> log;
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  std::function<void()> onFinal;
  void OnFinalMessage(HWND) override {
    log.push_back(L"final");
    if (onFinal) onFinal();
  }

 private:
  LRESULT OnCommandAny(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnNotifyAny(int id, NMHDR* header, bool& handled);
};
