// Toolbars from a generated toolbar resource and the update-UI map over
// toolbars and menus.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include "drawn_image.h"
#include "test_dpi.h"
#include "window_test_ids.h"
#include "window_test_support.h"
#include "winkit/dpi.h"
#include "winkit/gdi.h"
#include "winkit/popup_menu.h"
#include "winkit/toolbar.h"
#include "winkit/update_ui.h"
#include "winkit/window_module.h"

// Follows one toolbar resource from its parsed description to a live control: button order, image
// indexes, image size, click routing, drop position and the lifetime of the image list.
TEST(Toolbar, ButtonsAndImagesComeFromTheGeneratedResource) {
  winkit::ToolbarResource description;
  ASSERT_TRUE(winkit::LoadToolbarResource(winkit::ResourceInstance(), IDR_TOOLBAR, description));
  EXPECT_EQ(description.width, 16);
  EXPECT_EQ(description.height, 16);
  // The 0 in third place stands for a separator, so the indexes used below are 0 and 1 for the
  // first two commands, 2 for the separator and 3 for 40003.
  EXPECT_EQ(description.commands, (std::vector<WORD>{40001, 40002, 0, 40003}));
  // A record whose count runs past its data, and a missing one, are refused.
  EXPECT_FALSE(winkit::LoadToolbarResource(winkit::ResourceInstance(), IDR_SHORT_TOOLBAR, description));
  EXPECT_FALSE(winkit::LoadToolbarResource(winkit::ResourceInstance(), 4242, description));
  EXPECT_EQ(winkit::BitmapResourceDepth(winkit::ResourceInstance(), IDR_TOOLBAR), 24);
  // A missing bitmap reports depth 0 instead of failing in some other way.
  EXPECT_EQ(winkit::BitmapResourceDepth(winkit::ResourceInstance(), 4242), 0);

  RecordingWindow frame;
  ASSERT_NE(frame.CreateTopLevel(), nullptr);
  HWND toolbar = winkit::CreateToolbarFromResource(
      frame.Handle(), IDR_TOOLBAR, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER, 0xE801);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(GetDlgCtrlID(toolbar), 0xE801);
  // Fatal on a mismatch, because the button queries below rely on indexes 2 and 3 existing.
  ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 4);
  TBBUTTON button = {};
  SendMessageW(toolbar, TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&button));
  EXPECT_TRUE(button.fsStyle & BTNS_SEP);
  SendMessageW(toolbar, TB_GETBUTTON, 3, reinterpret_cast<LPARAM>(&button));
  EXPECT_EQ(button.idCommand, 40003);
  EXPECT_EQ(button.iBitmap, 2);  // separators take no image
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
  ASSERT_NE(images, nullptr);
  // Four entries but three images: 40001 takes image 0, 40002 image 1, and 40003 image 2 because
  // the separator uses up none.
  EXPECT_EQ(ImageList_GetImageCount(images), 3);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, winkit::ScaleForDpi(16));
  EXPECT_EQ(cy, winkit::ScaleForDpi(16));

  // A command's click reaches the parent.
  SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
  // The toolbar sends its command on button up, and only if the press began on the same button, so
  // both messages use the point (8, 8), inside the first button.
  SendMessageW(toolbar, WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
  // The entry is the id followed by the notification code, which is 0 for a toolbar click. The
  // search allows for other messages logged before or after it.
  EXPECT_NE(std::find(frame.log.begin(), frame.log.end(), L"command:40001:0"), frame.log.end());

  POINT drop;
  ASSERT_TRUE(winkit::ToolbarDropPoint(toolbar, 40002, drop));
  RECT rect;
  // TB_GETRECT takes a command id, unlike TB_GETITEMRECT, which takes an index.
  SendMessageW(toolbar, TB_GETRECT, 40002, reinterpret_cast<LPARAM>(&rect));
  POINT expected = {rect.left, rect.bottom};
  // The button rectangle is in toolbar client coordinates while the drop point is in screen
  // coordinates, so the bottom left corner is converted before comparing.
  ClientToScreen(toolbar, &expected);
  EXPECT_EQ(drop.x, expected.x);
  EXPECT_EQ(drop.y, expected.y);
  EXPECT_FALSE(winkit::ToolbarDropPoint(toolbar, 4242, drop));
  DestroyWindow(frame.Handle());  // the toolbar's image list goes with it
  EXPECT_FALSE(ImageList_GetIconSize(images, &cx, &cy));
}

TEST(Toolbar, ImagesScaledAboveTheirArtKeepTheirShapeAndTheMaskTransparent) {
  // The square of 16 x 16 cell 0 (a line from 2 to 13) at 24 x 24 and at 32 x 32.
  const uint32_t kLine = 0x1F4E79, kWhite = 0xFFFFFF;
  // 24 is one and a half times the art, where pixels cannot simply be doubled, and 32 is exactly
  // twice.
  for (int size : {24, 32}) {
    winkit::UniqueImageList list(winkit::LoadImageListFromBitmapAt(winkit::ResourceInstance(), IDR_TOOLBAR, 16, size));
    ASSERT_TRUE(list) << size;
    EXPECT_EQ(ImageList_GetImageCount(list.Get()), 3) << size;
    testimages::DrawnImage square = testimages::DrawOverWhite(list.Get(), 0);
    // The size is checked fatally before any pixel is read, since the coordinates below are
    // derived from it.
    ASSERT_EQ(square.width, size);
    ASSERT_EQ(square.height, size);
    // lineEnd is exclusive, hence 14 for a line whose last pixel is 13. At 24 this gives 3, 21 and
    // 12, so the right line is read at 20; at 32 it gives 4, 28 and 16, read at 27.
    const int lineStart = 2 * size / 16, lineEnd = 14 * size / 16, middle = size / 2;
    EXPECT_EQ(square.At(0, middle), kWhite) << size << ": the mask colour is transparent";
    EXPECT_EQ(square.At(middle, middle), kWhite) << size;
    EXPECT_EQ(square.At(size - 1, middle), kWhite) << size;
    EXPECT_EQ(square.At(lineStart, middle), kLine) << size << ": the left line";
    EXPECT_EQ(square.At(lineEnd - 1, middle), kLine) << size << ": the right line";
    EXPECT_EQ(square.At(middle, lineStart), kLine) << size << ": the top line";
    // The pixel just outside the line must be pure white: a blend of line and mask colour there
    // would show as a fringe.
    EXPECT_EQ(square.At(lineStart - 1, middle), kWhite) << size;
  }
  // The art's own size is the list as the bitmap holds it, and no width no list.
  winkit::UniqueImageList same(winkit::LoadImageListFromBitmapAt(winkit::ResourceInstance(), IDR_TOOLBAR, 16, 16));
  ASSERT_TRUE(same);
  testimages::DrawnImage square = testimages::DrawOverWhite(same.Get(), 0);
  EXPECT_EQ(square.width, 16);
  EXPECT_EQ(square.At(2, 8), kLine);
  EXPECT_EQ(square.At(8, 8), kWhite);
  EXPECT_EQ(winkit::LoadImageListFromBitmapAt(winkit::ResourceInstance(), IDR_TOOLBAR, 16, 0), nullptr);
  EXPECT_EQ(winkit::LoadImageListFromBitmapAt(winkit::ResourceInstance(), 4242, 16, 24), nullptr);
}

TEST(Toolbar, ButtonsHoldTheirImagesAtTheSystemDpi) {
  // A fatal failure inside a helper only returns from the helper; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Worked out from the screen's own DPI and not through ScaleForDpi, so a wrong scale in the
  // library cannot cancel itself out here.
  const int image = MulDiv(16, dpi, 96);  // 16 at 96 DPI, 24 at 144
  RecordingWindow frame;
  ASSERT_NE(frame.CreateTopLevel(), nullptr);
  HWND toolbar = winkit::CreateToolbarFromResource(frame.Handle(), IDR_TOOLBAR, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT);
  ASSERT_NE(toolbar, nullptr);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0)), &cx, &cy);
  EXPECT_EQ(cx, image);
  EXPECT_EQ(cy, image);
  RECT button = {};
  SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
  // Strictly greater, as the button needs room around its image; a button left at the unscaled
  // size would fail at a higher DPI.
  EXPECT_GT(button.right - button.left, image);
  EXPECT_GT(button.bottom - button.top, image);
  DestroyWindow(frame.Handle());
}

TEST(Dpi, PixelsAt96AreScaledToTheDpiRounded) {
  // Halves round up: 3 at 144 is 4.5 and gives 5, 5 at 144 is 7.5 and gives 8. A DPI of 0 leaves
  // the value as it is.
  const struct {
    int pixels, dpi, scaled;
  } cases[] = {{16, 96, 16}, {16, 144, 24}, {16, 120, 20}, {16, 192, 32}, {3, 144, 5}, {5, 144, 8},
               {200, 144, 300}, {0, 144, 0}, {16, 0, 16}};
  for (const auto& c : cases) EXPECT_EQ(winkit::ScaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}

TEST(UpdateUi, StatesReachTheToolbarsAndTheMenus) {
  // Each entry names a command and the places its state is shown; the first is in both, the others
  // in one each, so a state leaking to the wrong place shows up.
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
  // A command outside the map is refused with false.
  EXPECT_FALSE(updateUi.Enable(4242, false));
  // The toolbar is read only after this call, which brings the stored states to the registered
  // toolbars.
  updateUi.UpdateToolbars();
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_FIRST_COMMAND, 0));
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, ID_THIRD_COMMAND, 0));
  // 40002 is a menu entry only: its toolbar button is not touched.
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_SECOND_COMMAND, 0));

  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_POPUP);
  ASSERT_TRUE(menu);
  HMENU popup = GetSubMenu(menu.Get(), 0);
  LRESULT result = 0;
  // Windows sends this message with the popup in wParam just before showing it. Sending it by hand
  // updates the items without opening a menu.
  updateUi.ProcessUpdateUiMessage(frame.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0, result);
  EXPECT_TRUE(GetMenuState(popup, ID_FIRST_COMMAND, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(popup, ID_SECOND_COMMAND, MF_BYCOMMAND) & MF_GRAYED);

  // Only the first command changes here; the check set earlier on the third must survive the
  // second update.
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
  // GetMonitorInfoW fails unless cbSize is filled in first.
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  POINT inside = {info.rcWork.left + 10, info.rcWork.top + 10};
  POINT kept = winkit::KeepOnMonitor(inside);
  EXPECT_EQ(kept.x, inside.x);
  POINT farRight = {info.rcMonitor.right + 5000, info.rcWork.top + 10};
  kept = winkit::KeepOnMonitor(farRight);
  // The result is the work area's right edge itself, not one pixel less, and y passes through
  // unchanged.
  EXPECT_EQ(kept.x, info.rcWork.right);
  EXPECT_EQ(kept.y, farRight.y);
  POINT farLeft = {info.rcMonitor.left - 5000, info.rcWork.top + 20};
  EXPECT_EQ(winkit::KeepOnMonitor(farLeft).x, info.rcWork.left);
  EXPECT_FALSE(winkit::LoadResourceMenu(4242));
}
