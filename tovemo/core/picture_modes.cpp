/*
 * Steps through the picture modes and offers them as a menu under a toolbar button.
 */
#include "picture_modes.h"

#include "skinpak/frames_ids.h"
#include "winkit/popup_menu.h"

namespace tovemo {

// An unknown mode, 0 included, goes to ID_PICTURES_ALL.
UINT NextPictureMode(UINT mode) {
  return mode == ID_PICTURES_ALL ? ID_PICTURES_SHARED : mode == ID_PICTURES_SHARED ? ID_PICTURES_UNSHARED : ID_PICTURES_ALL;
}

void ShowPictureModesMenu(HWND toolbar, UINT mode, HWND owner) {
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_PICTURE_MODES);
  // The submenu belongs to `menu`, which must therefore stay alive until TrackPopup returns.
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  POINT point = {};
  if (!popup || !winkit::ToolbarDropPoint(toolbar, ID_PICTURES_DROPDOWN, point)) return;
  if (mode) CheckMenuRadioItem(popup, ID_PICTURES_ALL, ID_PICTURES_UNSHARED, mode, MF_BYCOMMAND);
  winkit::TrackPopup(popup, TPM_LEFTBUTTON, point, owner);
}

}  // namespace tovemo
