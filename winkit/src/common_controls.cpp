/*
 * Registers the common control window classes with one InitCommonControlsEx call; dwSize must hold
 * the structure's size, and false means the registration failed.
 */
#include "winkit/common_controls.h"

#include <commctrl.h>

namespace winkit {

bool InitCommonControlClasses() {
  INITCOMMONCONTROLSEX init = {};
  init.dwSize = sizeof(init);
  init.dwICC = ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_USEREX_CLASSES |
               ICC_PROGRESS_CLASS | ICC_HOTKEY_CLASS | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  return InitCommonControlsEx(&init) != FALSE;
}

}  // namespace winkit
