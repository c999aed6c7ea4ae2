/*
 * Helpers for showing popup menus: they load a menu, find the point below a toolbar button and
 * open the menu at a point first brought onto a monitor.
 */
#include "winkit/popup_menu.h"

#include <commctrl.h>

#include "winkit/window_module.h"

namespace winkit {

POINT KeepOnMonitor(POINT screen) {
  if (MonitorFromPoint(screen, MONITOR_DEFAULTTONULL)) return screen;
  HMONITOR nearest = MonitorFromPoint(screen, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!nearest || !GetMonitorInfoW(nearest, &info)) return screen;
  // Only a point that lies on no monitor gets here; its x moves into the nearest work area and its
  // y stays.
  if (screen.x < info.rcWork.left) screen.x = info.rcWork.left;
  if (screen.x > info.rcWork.right) screen.x = info.rcWork.right;
  return screen;
}

BOOL TrackPopup(HMENU popup, UINT flags, POINT screen, HWND owner) {
  if (!popup) return FALSE;
  POINT point = KeepOnMonitor(screen);
  return TrackPopupMenu(popup, flags, point.x, point.y, 0, owner, nullptr);
}

UniqueMenu LoadResourceMenu(UINT id) { return UniqueMenu(LoadMenuW(ResourceInstance(), MAKEINTRESOURCEW(id))); }

bool ToolbarDropPoint(HWND toolbar, UINT command, POINT& screen) {
  RECT rect;
  if (!toolbar || !SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&rect))) return false;
  screen = {rect.left, rect.bottom};
  // TB_GETRECT answers in the toolbar's client coordinates, while menus open at screen
  // coordinates.
  ClientToScreen(toolbar, &screen);
  return true;
}

}  // namespace winkit
