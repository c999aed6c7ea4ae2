/*
 * Passes each window message to a map of two chained handlers, the splitter's own listed ahead of
 * the forwarding of notifications, and returns the outcome.
 */
#include "winkit/splitter_window.h"

#include "winkit/message_map.h"

namespace winkit {

bool SplitterWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  static const MessageEntry<SplitterWindow> map[] = {
      Chain(&SplitterWindow::ProcessSplitterMessage),
      Chain(&SplitterWindow::ForwardNotifications),
  };
  return DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace winkit
