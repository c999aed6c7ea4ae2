// Toolbars from a generated toolbar resource and the update-UI map over
// toolbars and menus.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include "window_test_ids.h"
#include "window_test_support.h"
#include "winkit/popup_menu.h"
#include "winkit/toolbar.h"
#include "winkit/update_ui.h"
#include "winkit/window_module.h"

TEST(Toolbar, ButtonsAndImagesComeFromTheGeneratedResource) {
  winkit::ToolbarResource description;
  ASSERT_TRUE(winkit::LoadToolbarResource(winkit::ResourceInstance(), IDR_TOOLBAR, description));
  EXPECT_EQ(description.width, 16);
  EXPECT_EQ(description.height, 16);
  EXPECT_EQ(description.commands, (std::vector<WORD>{40001, 40002, 0, 40003}));
  // A record whose count runs past its data, and a missing one, are refused.
  EXPECT_FALSE(winkit::LoadToolbarResource(winkit::ResourceInstance(), IDR_SHORT_TOOLBAR, description));
  EXPECT_FALSE(winkit::LoadToolbarResource(winkit::ResourceInstance(), 4242, description));
  EXPECT_EQ(winkit::BitmapResourceDepth(winkit::ResourceInstance(), IDR_TOOLBAR), 24);
  EXPECT_EQ(winkit::BitmapResourceDepth(winkit::ResourceInstance(), 4242), 0);

  RecordingWindow frame;
  ASSERT_NE(frame.CreateTopLevel(), nullptr);
  HWND toolbar = winkit::CreateToolbarFromResource(
      frame.Handle(), IDR_TOOLBAR, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER, 0xE801);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(GetDlgCtrlID(toolbar), 0xE801);
  ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 4);
  TBBUTTON button = {};
  SendMessageW(toolbar, TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&button));
  EXPECT_TRUE(button.fsStyle & BTNS_SEP);
  SendMessageW(toolbar, TB_GETBUTTON, 3, reinterpret_cast<LPARAM>(&button));
  EXPECT_EQ(button.idCommand, 40003);
  EXPECT_EQ(button.iBitmap, 2);  // separators take no image
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 3);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);

  // A command's click reaches the parent.
  SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
  SendMessageW(toolbar, WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
  EXPECT_NE(std::find(frame.log.begin(), frame.log.end(), L"command:40001:0"), frame.log.end());

  POINT drop;
  ASSERT_TRUE(winkit::ToolbarDropPoint(toolbar, 40002, drop));
  RECT rect;
  SendMessageW(toolbar, TB_GETRECT, 40002, reinterpret_cast<LPARAM>(&rect));
  POINT expected = {rect.left, rect.bottom};
  ClientToScreen(toolbar, &expected);
  EXPECT_EQ(drop.x, expected.x);
  EXPECT_EQ(drop.y, expected.y);
  EXPECT_FALSE(winkit::ToolbarDropPoint(toolbar, 4242, drop));
  DestroyWindow(frame.Handle());  // the toolbar's image list goes with it
  EXPECT_FALSE(ImageList_GetIconSize(images, &cx, &cy));
}

TEST(UpdateUi, StatesReachTheToolbarsAndTheMenus) {
  const winkit::UpdateUi::Entry entries[] = {
      {ID_FIRST_COMMAND, winkit::UpdateUi::kMenu | winkit::UpdateUi::kToolbar},
      {ID_SECOND_COMMAND, winkit::UpdateUi::kMenu},
      {ID_THIRD_COMMAND, winkit::UpdateUi::kToolbar},
  };
  winkit::UpdateUi updateUi(entries, 3);
  RecordingWindow frame;
  ASSERT_NE(frame.CreateTopLevel(), nullptr);
  HWND toolbar = winkit::CreateToolbarFromResource(frame.Handle(), IDR_TOOLBAR, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT);
  ASSERT_NE(toolbar, nullptr);
  updateUi.AddToolbar(toolbar);

  EXPECT_TRUE(updateUi.Enable(ID_FIRST_COMMAND, false));
  EXPECT_TRUE(updateUi.SetCheck(ID_THIRD_COMMAND, true));
  EXPECT_TRUE(updateUi.Enable(ID_SECOND_COMMAND, false));
  EXPECT_FALSE(updateUi.Enable(4242, false));
  updateUi.UpdateToolbars();
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_FIRST_COMMAND, 0));
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, ID_THIRD_COMMAND, 0));
  // 40002 is a menu entry only: its toolbar button is not touched.
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_SECOND_COMMAND, 0));

  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_POPUP);
  ASSERT_TRUE(menu);
  HMENU popup = GetSubMenu(menu.Get(), 0);
  LRESULT result = 0;
  updateUi.ProcessUpdateUiMessage(frame.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0, result);
  EXPECT_TRUE(GetMenuState(popup, ID_FIRST_COMMAND, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(popup, ID_SECOND_COMMAND, MF_BYCOMMAND) & MF_GRAYED);

  updateUi.Enable(ID_FIRST_COMMAND, true);
  updateUi.UpdateToolbars();
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_FIRST_COMMAND, 0));
  EXPECT_TRUE(updateUi.IsEnabled(ID_FIRST_COMMAND));
  EXPECT_TRUE(updateUi.IsChecked(ID_THIRD_COMMAND));
  DestroyWindow(frame.Handle());
}

TEST(PopupMenu, APointOffEveryMonitorIsBroughtBackInX) {
  HMONITOR monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  POINT inside = {info.rcWork.left + 10, info.rcWork.top + 10};
  POINT kept = winkit::KeepOnMonitor(inside);
  EXPECT_EQ(kept.x, inside.x);
  POINT farRight = {info.rcMonitor.right + 5000, info.rcWork.top + 10};
  kept = winkit::KeepOnMonitor(farRight);
  EXPECT_EQ(kept.x, info.rcWork.right);
  EXPECT_EQ(kept.y, farRight.y);
  POINT farLeft = {info.rcMonitor.left - 5000, info.rcWork.top + 20};
  EXPECT_EQ(winkit::KeepOnMonitor(farLeft).x, info.rcWork.left);
  EXPECT_FALSE(winkit::LoadResourceMenu(4242));
}
