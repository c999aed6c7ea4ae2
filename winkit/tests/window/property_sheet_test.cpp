// A two-page Wizard97 sheet with a header bitmap, driven by messages: page
// notifications answered through DWLP_MSGRESULT, the helper calls, and
// notifications from strangers left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_test_ids.h"
#include "window_test_support.h"
#include "winkit/message_map.h"
#include "winkit/property_sheet.h"

namespace {

// Runs real modal property sheets whose pages press their own buttons. When a page becomes active
// it posts WM_STEP to itself; the sheet's message loop delivers it, OnStep presses a button, and
// the resulting notification comes back through ProcessPageNotification to the page's overrides.
// The first test compares the order of these calls in a log both pages share, the second records
// where the sheet stands over its owner. A timer ends the loop if this cycle ever stalls.
constexpr UINT WM_STEP = WM_APP + 50;

class Page : public winkit::PropertyPage {
 public:
  // The log is borrowed, not owned, so it has to outlive the page.
  Page(UINT templateId, UINT titleId, const wchar_t* name, std::vector<std::wstring>* log)
      : PropertyPage(templateId, titleId), m_name(name), m_log(log) {}

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    static const winkit::MessageEntry<Page> map[] = {
        winkit::OnMessage(WM_INITDIALOG, &Page::OnInitDialog),
        winkit::OnMessage(WM_STEP, &Page::OnStep),
        winkit::Chain(&Page::ProcessPageNotification),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }

  // TRUE lets the dialog manager set the initial focus.
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
    Log(L"init");
    return TRUE;
  }
  // Plays the user: presses the button the page wants next.
  LRESULT OnStep(UINT, WPARAM wParam, LPARAM, bool&) {
    PressButton(static_cast<int>(wParam));
    return 0;
  }

  LRESULT OnSetActive() override {
    Log(L"active");
    // The name decides the page's role: page "two" offers Finish and asks for it, page "one" goes
    // on with Next.
    bool last = m_name == L"two";
    SetWizardButtons(last ? (PSWIZB_BACK | PSWIZB_FINISH) : PSWIZB_NEXT);
    if (last) {
      SetFinishText(L"Done");
      // A notification from another window is no sheet notification.
      NMHDR stranger = {GetDesktopWindow(), 0, static_cast<UINT>(PSN_APPLY)};
      // Were this taken for the sheet's own notification, OnApply would add "two:apply" to the
      // log, which the expected order does not contain.
      EXPECT_EQ(SendMessageW(m_hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&stranger)), 0);
    }
    // Posted rather than pressed here, because the sheet is still in the middle of activating this
    // page.
    PostMessageW(m_hwnd, WM_STEP, last ? PSBTN_FINISH : PSBTN_NEXT, 0);
    return 0;
  }
  // FALSE lets the page lose its activation; TRUE would hold the sheet on it.
  LRESULT OnKillActive() override {
    Log(L"kill");
    return FALSE;
  }
  LRESULT OnWizardNext() override {
    Log(L"next");
    return 0;
  }
  LRESULT OnApply() override {
    Log(L"apply");
    return PSNRET_NOERROR;
  }
  LRESULT OnWizardFinish() override {
    Log(L"finish");
    // The first finish keeps the sheet open (answer 1); the second lets it close.
    if (++finishes == 1) {
      // The sheet stays open after this answer, so a second press has to be queued or nothing
      // would ever close it.
      PostMessageW(m_hwnd, WM_STEP, PSBTN_FINISH, 0);
      return TRUE;
    }
    // Read now, because the button is gone once the sheet closes.
    finishText = winkit::WindowText(GetDlgItem(Sheet(), 0x3025 /* the finish button */));
    return FALSE;
  }

  int finishes = 0;
  std::wstring finishText;

 private:
  void Log(const wchar_t* what) { m_log->push_back(m_name + L":" + what); }
  std::wstring m_name;
  std::vector<std::wstring>* m_log;
};

class Sheet : public winkit::SheetWindow {
 public:
  using SheetWindow::SheetWindow;
  bool initialized = false;
  std::wstring caption;
  // The caption is copied while the window exists; after DoModal the handle is null.
  void OnInitialized() override {
    initialized = true;
    caption = winkit::WindowText(Handle());
  }
};

// Posts a quit message, which ends the sheet's modal loop, so a stalled sheet fails the checks
// instead of blocking them.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); }

}  // namespace

TEST(SheetWindow, TwoPageWizard97RunsThroughItsNotifications) {
  std::vector<std::wstring> log;
  Page one(IDD_PAGE_ONE, IDS_PAGE_ONE_TITLE, L"one", &log);
  Page two(IDD_PAGE_TWO, IDS_PAGE_TWO_TITLE, L"two", &log);
  Sheet sheet(IDS_SHEET_CAPTION);
  sheet.SetWizard97(IDB_HEADER);
  sheet.AddPage(&one);
  sheet.AddPage(&two);

  // A watchdog: a hang ends the sheet instead of the test run.
  UINT_PTR watchdog = SetTimer(nullptr, 0, 20000, &Watchdog);
  INT_PTR result = sheet.DoModal(nullptr);
  KillTimer(nullptr, watchdog);

  // A wizard closed by Finish returns a positive value, while a cancelled one returns 0.
  EXPECT_GT(result, 0);
  EXPECT_TRUE(sheet.initialized);
  EXPECT_EQ(sheet.caption.empty(), false);
  // Next is asked before the page is deactivated. The two finishes are the refused one and the
  // accepted one.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"one:init", L"one:active", L"one:next", L"one:kill", L"two:init",
                                            L"two:active", L"two:finish", L"two:finish"}));
  EXPECT_EQ(two.finishes, 2);
  EXPECT_EQ(two.finishText, L"Done");
  EXPECT_EQ(one.Handle(), nullptr);
  EXPECT_EQ(sheet.Handle(), nullptr);
}

namespace {

// Records where its sheet stands when it first becomes active, then cancels.
class PlacePage : public winkit::PropertyPage {
 public:
  PlacePage() : PropertyPage(IDD_PAGE_ONE, IDS_PAGE_ONE_TITLE) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    static const winkit::MessageEntry<PlacePage> map[] = {
        winkit::OnMessage(WM_STEP, &PlacePage::OnStep),
        winkit::Chain(&PlacePage::ProcessPageNotification),
    };
    return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
  }
  LRESULT OnSetActive() override {
    // Measured on activation, while the sheet still exists; the test reads the copy after DoModal
    // has returned.
    GetWindowRect(Sheet(), &sheetRect);
    PostMessageW(m_hwnd, WM_STEP, 0, 0);
    return 0;
  }
  LRESULT OnStep(UINT, WPARAM, LPARAM, bool&) {
    PressButton(PSBTN_CANCEL);
    return 0;
  }
  RECT sheetRect = {};
};

}  // namespace

// A sheet opens centred over its owner, wherever the owner stands.
TEST(SheetWindow, OpensCentredOverItsOwner) {
  RecordingWindow owner;
  ASSERT_NE(owner.CreateTopLevel(760, 560), nullptr);
  // SWP_NOSIZE makes the two zeros count for nothing, so the owner moves but keeps its size.
  SetWindowPos(owner.Handle(), nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  RECT frame;
  GetWindowRect(owner.Handle(), &frame);
  // The second pass leaves out SetWizard97, so an ordinary sheet is held to the same placement.
  for (bool wizard : {true, false}) {
    PlacePage page;
    winkit::SheetWindow sheet(IDS_SHEET_CAPTION);
    if (wizard) sheet.SetWizard97(IDB_HEADER);
    sheet.AddPage(&page);
    UINT_PTR watchdog = SetTimer(nullptr, 0, 20000, &Watchdog);
    sheet.DoModal(owner.Handle());
    KillTimer(nullptr, watchdog);
    const RECT& r = page.sheetRect;
    // The rectangle starts out empty, so a width of zero means the page never became active and
    // the centre checks would say nothing.
    ASSERT_GT(r.right - r.left, 0) << wizard;
    // One pixel of tolerance covers the halving: a sheet 501 wide cannot sit exactly centred over
    // an owner 760 wide.
    EXPECT_NEAR((r.left + r.right) / 2, (frame.left + frame.right) / 2, 1) << wizard;
    EXPECT_NEAR((r.top + r.bottom) / 2, (frame.top + frame.bottom) / 2, 1) << wizard;
  }
  DestroyWindow(owner.Handle());
}
