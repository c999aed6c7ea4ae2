// Dialogs from templates, driven by messages: the value helpers, the radio
// group, the resize layout, and a failing handler inside a modal dialog.
#include <gtest/gtest.h>

#include <stdexcept>

#include "window_test_ids.h"
#include "window_test_support.h"
#include "winkit/dialog.h"
#include "winkit/dialog_layout.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"
#include "winkit/window_boundary.h"

namespace {

// A private message plays the user, so a modal dialog can be tested without input: the dialog
// posts it to itself, and its handler sends the button commands from inside the modal loop. What
// the handlers see is kept in members, which the test reads after the window is gone. The other
// tests use modeless dialogs and call the helpers on the window from outside, and one test calls
// the number parser with no window at all.
constexpr UINT WM_DRIVE = WM_APP + 40;

// Fills its controls at WM_INITDIALOG, then a posted message plays the user:
// a name too long for the limit first (refused, the dialog stays), then OK.
class ValuesDialog : public winkit::Dialog {
 public:
  std::wstring name;
  bool agree = false;
  uint32_t port = 0;
  // Starts at -2 because GetRadioIndex answers -1 for no selection, so a value that was never read
  // stays distinguishable.
  int radio = -2;
  int step = 0;
  bool refusedLongName = false;
  int focusAfterRefusal = 0;
  // The window rectangle in screen coordinates, taken right after centring, since the window no
  // longer exists when the test compares it.
  RECT placed = {};

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    static const winkit::MessageEntry<ValuesDialog> map[] = {
        winkit::OnMessage(WM_INITDIALOG, &ValuesDialog::OnInitDialog),
        winkit::OnMessage(WM_DRIVE, &ValuesDialog::OnDrive),
        winkit::OnCommand(IDOK, &ValuesDialog::OnOk),
        winkit::OnCommand(IDCANCEL, &ValuesDialog::OnCancel),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }

  // The name set here has 15 characters, over the limit of 10 in OnOk, so the first OK is bound to
  // be refused. The drive message is posted, not sent, so it is handled only after this handler
  // has returned.
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
    EXPECT_TRUE(winkit::SetDialogText(m_hwnd, IDC_NAME, L"Albert Einstein"));
    winkit::SetChecked(m_hwnd, IDC_AGREE, true);
    EXPECT_TRUE(winkit::SetDialogUnsigned(m_hwnd, IDC_PORT, 8080));
    winkit::SetRadioIndex(m_hwnd, IDC_RADIO_A, 2);
    // Setting the text of a control that does not exist must answer false.
    EXPECT_FALSE(winkit::SetDialogText(m_hwnd, 4242, L"no such control"));
    winkit::CenterWindow(m_hwnd);
    GetWindowRect(m_hwnd, &placed);
    PostMessageW(m_hwnd, WM_DRIVE, 0, 0);
    return TRUE;
  }

  // The first call sends Cancel and OK, shortens the name and posts the message again; the second
  // call sends the OK that closes the dialog. SendMessageW returns only when the command has been
  // handled, so the steps run strictly in this order.
  LRESULT OnDrive(UINT, WPARAM, LPARAM, bool&) {
    if (step++ == 0) {
      SendMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);  // throws inside; the dialog stays
      SendMessageW(m_hwnd, WM_COMMAND, IDOK, 0);      // refused: the name is over 10
      SetDlgItemTextW(m_hwnd, IDC_NAME, L"Albert");
      PostMessageW(m_hwnd, WM_DRIVE, 0, 0);
    } else {
      SendMessageW(m_hwnd, WM_COMMAND, IDOK, 0);
    }
    return 0;
  }

  // The text is read into a local first, so name changes only once the limit is met: "Albert" has
  // 6 characters and passes. Each early return skips EndDialog and so keeps the dialog open.
  LRESULT OnOk(WORD, WORD, HWND, bool&) {
    std::wstring text;
    if (!winkit::GetDialogText(m_hwnd, IDC_NAME, text, 10)) {
      refusedLongName = true;
      // Read at once, while the focus is still where the refusing helper put it.
      focusAfterRefusal = GetDlgCtrlID(GetFocus());
      return 0;
    }
    name = text;
    agree = winkit::IsChecked(m_hwnd, IDC_AGREE);
    if (!winkit::GetDialogUnsigned(m_hwnd, IDC_PORT, port)) return 0;
    radio = winkit::GetRadioIndex(m_hwnd, IDC_RADIO_A);
    EndDialog(IDOK);
    return 0;
  }

  LRESULT OnCancel(WORD, WORD, HWND, bool&) {
    throw std::runtime_error("cancel failed");
  }
};

}  // namespace

TEST(Dialog, ModalDialogExchangesValuesAndStaysOpenOnARefusedText) {
  ValuesDialog dialog;
  // The test checks the growth of the counter, so failures counted earlier do not matter.
  LONG failures = winkit::HandlerFailureCount();
  // Blocks until OnOk calls EndDialog, whose argument becomes the result.
  ASSERT_EQ(dialog.DoModal(nullptr, IDD_VALUES), IDOK);
  EXPECT_EQ(winkit::HandlerFailureCount(), failures + 1);  // the throwing Cancel
  EXPECT_TRUE(dialog.refusedLongName);
  EXPECT_EQ(dialog.focusAfterRefusal, IDC_NAME);
  EXPECT_EQ(dialog.name, L"Albert");
  EXPECT_TRUE(dialog.agree);
  EXPECT_EQ(dialog.port, 8080u);
  // The static text between B and C is no position of the group.
  EXPECT_EQ(dialog.radio, 2);
  // The object has let go of its window, so the same object can be used for the next DoModal.
  EXPECT_EQ(dialog.Handle(), nullptr);
  EXPECT_EQ(dialog.DoModal(nullptr, 999), -1);  // no such template

  // Without an owner the dialog was centred on the monitor's work area.
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromRect(&dialog.placed, MONITOR_DEFAULTTONEAREST), &info);
  // Both centres are halved in integers, so an odd sum loses half a pixel; the tolerance of 1
  // covers that.
  EXPECT_NEAR((dialog.placed.left + dialog.placed.right) / 2, (info.rcWork.left + info.rcWork.right) / 2, 1);
  EXPECT_NEAR((dialog.placed.top + dialog.placed.bottom) / 2, (info.rcWork.top + info.rcWork.bottom) / 2, 1);
}

TEST(Dialog, RadioGroupEndsAtTheNextGroupAndUnknownPositionsClearIt) {
  winkit::Dialog* dialog = nullptr;
  // Handles no message itself, so the controls of the template behave as Windows makes them.
  class Plain : public winkit::Dialog {
    bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  } plain;
  dialog = &plain;
  HWND window = dialog->Create(nullptr, IDD_VALUES);
  ASSERT_NE(window, nullptr);
  // Nothing is checked in a freshly created dialog, which reads as -1.
  EXPECT_EQ(winkit::GetRadioIndex(window, IDC_RADIO_A), -1);
  winkit::SetRadioIndex(window, IDC_RADIO_A, 1);
  EXPECT_EQ(winkit::GetRadioIndex(window, IDC_RADIO_A), 1);
  EXPECT_TRUE(IsDlgButtonChecked(window, IDC_RADIO_B));
  winkit::SetRadioIndex(window, IDC_OTHER_GROUP, 0);  // the next group is its own
  EXPECT_EQ(winkit::GetRadioIndex(window, IDC_RADIO_A), 1);
  // The group has positions 0 to 2, so 3 matches no button and the earlier choice of 1 is cleared.
  winkit::SetRadioIndex(window, IDC_RADIO_A, 3);  // past the group: none
  EXPECT_EQ(winkit::GetRadioIndex(window, IDC_RADIO_A), -1);
  EXPECT_EQ(winkit::GetRadioIndex(window, 4242), -1);

  // Numbers: a port field that holds no number is refused.
  uint32_t value = 5;
  SetDlgItemTextW(window, IDC_PORT, L"12a");
  // A refusal leaves the caller's value at 5 and moves the focus to the field.
  EXPECT_FALSE(winkit::GetDialogUnsigned(window, IDC_PORT, value));
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_PORT);
  DestroyWindow(window);
}

// 4294967295 is the largest 32-bit value and passes, while one more is refused. The number of
// twenty nines does not even fit in 64 bits, so a sum that silently wrapped would show up here.
// Spaces are allowed around the digits but not between them.
TEST(Dialog, UnsignedNumbersAreDigitsOnlyAndFitIn32Bits) {
  struct Case {
    const wchar_t* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {L"0", true, 0},          {L"65535", true, 65535},     {L" 42 ", true, 42},
      {L"4294967295", true, 0xFFFFFFFFu}, {L"4294967296", false, 0}, {L"99999999999999999999", false, 0},
      {L"", false, 0},          {L"  ", false, 0},           {L"-1", false, 0},
      {L"+1", false, 0},        {L"1 2", false, 0},          {L"0x10", false, 0},
      {L"\x0661", false, 0},  // an Arabic-Indic digit is no decimal digit here
  };
  for (const Case& c : cases) {
    uint32_t value = 77;
    EXPECT_EQ(winkit::ParseUnsigned(c.text, value), c.ok) << c.text;
    // On failure the output must keep its 77; the value column counts only for accepted rows.
    EXPECT_EQ(value, c.ok ? c.value : 77u) << c.text;
  }
}

TEST(DialogLayout, ControlsFollowTheirAnchorsAndTheOpeningSizeIsTheMinimum) {
  // The dialog only forwards three messages to its layout: attach at WM_INITDIALOG, when the
  // controls exist, then each size change and each query for the smallest size.
  class Resizable : public winkit::Dialog {
   public:
    winkit::DialogLayout layout;
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
      static const winkit::MessageEntry<Resizable> map[] = {
          winkit::OnMessage(WM_INITDIALOG, &Resizable::OnInitDialog),
          winkit::OnMessage(WM_SIZE, &Resizable::OnSize),
          winkit::OnMessage(WM_GETMINMAXINFO, &Resizable::OnMinMax),
      };
      return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
    }
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
      static const winkit::LayoutItem items[] = {
          {IDC_LIST, winkit::kSizeX | winkit::kSizeY},
          {IDOK, winkit::kMoveX | winkit::kMoveY},
          {IDCANCEL, winkit::kMoveX | winkit::kMoveY},
      };
      layout.Attach(m_hwnd, items, 3);
      return TRUE;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, bool&) {
      // WM_SIZE packs the new client width in the low word and the height in the high word.
      layout.OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    }
    LRESULT OnMinMax(UINT, WPARAM, LPARAM lParam, bool&) {
      layout.OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    }
  } dialog;
  HWND window = dialog.Create(nullptr, IDD_RESIZE);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_CLIPCHILDREN);
  // No layout item names the grip, yet it must exist once the layout is attached.
  HWND grip = GetDlgItem(window, winkit::DialogLayout::kGripId);
  ASSERT_NE(grip, nullptr);

  // Gives a control's rectangle in the dialog's client coordinates, so moving the dialog does not
  // change it. The two mapped points are the corners of the rectangle.
  auto place = [&](int id) {
    RECT r;
    GetWindowRect(GetDlgItem(window, id), &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT list0 = place(IDC_LIST), ok0 = place(IDOK), grip0 = place(winkit::DialogLayout::kGripId);
  RECT frame;
  GetWindowRect(window, &frame);
  // This also moves the window to 0,0, which the client coordinates of place hide. The outer size
  // grows by 60 by 40 and the client area with it.
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 60, frame.bottom - frame.top + 40,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT list1 = place(IDC_LIST), ok1 = place(IDOK), grip1 = place(winkit::DialogLayout::kGripId);
  EXPECT_EQ(list1.left, list0.left);
  EXPECT_EQ(list1.top, list0.top);
  // A sizing anchor moves only the far edge: left and top stay, right and bottom follow the
  // growth.
  EXPECT_EQ(list1.right - list0.right, 60);
  EXPECT_EQ(list1.bottom - list0.bottom, 40);
  EXPECT_EQ(ok1.left - ok0.left, 60);
  EXPECT_EQ(ok1.top - ok0.top, 40);
  // A moving anchor shifts the button without changing its width.
  EXPECT_EQ(ok1.right - ok1.left, ok0.right - ok0.left);
  EXPECT_EQ(grip1.left - grip0.left, 60);

  MINMAXINFO info = {};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The frame was measured before the growth, so the minimum is the opening size and not the
  // present one.
  EXPECT_EQ(info.ptMinTrackSize.x, frame.right - frame.left);
  EXPECT_EQ(info.ptMinTrackSize.y, frame.bottom - frame.top);
  DestroyWindow(window);
}
