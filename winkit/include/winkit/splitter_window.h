// The splitter as a window of its own (class "WTL_SplitterWindow"): a
// vertical or horizontal Splitter over its whole client area that passes
// its panes' commands and notifications on to its parent.
#pragma once

#include "winkit/splitter.h"
#include "winkit/window_impl.h"

namespace winkit {

class SplitterWindow : public WindowImpl<SplitterWindow>, public Splitter {
 public:
  explicit SplitterWindow(bool vertical) : Splitter(vertical) {}

  static WindowClassInfo ClassInfo() { return {L"WTL_SplitterWindow", CS_DBLCLKS, 0, IDC_ARROW, 0}; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

}  // namespace winkit
