// The splash window with skinpak's bitmap and texts: its labels, the
// progress display of a job, its end, and a job that runs only once.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app_test_support.h"
#include "kelaux/status.h"
#include "operation_base.h"
#include "string_helpers.h"
#include "skinpak/resource_ids.h"
#include "splash_window.h"
#include "test_dpi.h"
#include "test_host.h"
#include "winkit/dpi.h"
#include "winkit/window.h"

namespace {

using tovemo::SplashWindow;

// The bar as it is when the splash goes away.
struct LastBar {
  // The -1 values show that nothing was recorded. The tests expect limits and a position of 0 or
  // more, so a bar that was never destroyed cannot pass for a full one.
  int position = -1;
  int low = -1, high = -1;
  bool marquee = false;
};

// A subclass procedure on the progress bar. The tests look at the bar after the splash has closed,
// when the window can no longer be asked, so its state is copied at WM_DESTROY, while the control
// still answers messages. `data` is the LastBar given to SetWindowSubclass.
LRESULT CALLBACK RecordBar(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  if (message == WM_DESTROY) {
    auto* last = reinterpret_cast<LastBar*>(data);
    PBRANGE range = {};
    // The structure receives both limits. The FALSE only chooses which of them is also the return
    // value, which is not used here.
    SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    last->low = range.iLow;
    last->high = range.iHigh;
    last->position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    last->marquee = (GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) != 0;
  }
  // WM_DESTROY is passed on too, since the control has its own cleanup to do.
  return DefSubclassProc(bar, message, wParam, lParam);
}

// An operation whose body is a function of its monitor's forwarding.
class TestJob : public tovemo::OperationBase {
 public:
  // The body gets the job itself, so a lambda in a test can report progress through Step, Label
  // and Finish from inside Run.
  explicit TestJob(std::function<void(TestJob&)> body) : m_body(std::move(body)) {}
  void Step(int units) { Worked(units); }
  // With `task` set, the text starts a new task of `total` units. Otherwise it becomes the label
  // of the current step and `total` is ignored.
  void Label(const std::wstring& text, bool task, int total = 0) {
    qvStringContainer label;
    // The container is allocated empty before the text is put in, and it is freed at the end of
    // this call, so it exists only while the label is being handed on.
    KEL_StringAlloc(&label, nullptr, 0, 0);
    tovemo::CStringToKelString(label, text);
    if (task) {
      StartTask(&label, total);
    } else {
      SetStepLabel(&label);
    }
    KEL_StringFree(&label);
  }
  void Finish() { FinishTask(); }

 protected:
  void Run() override { m_body(*this); }

 private:
  std::function<void(TestJob&)> m_body;
};

// Answers -1 when there is no status, so that a missing status is not mistaken for severity 0,
// which the successful job expects.
int32 Severity(IStatus* status) {
  int32 severity = -1;
  if (status) status->GetSeverity(&severity);
  return severity;
}

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window comes first, because the next line needs its progress bar. A failed ASSERT in
    // SetUp keeps the test body from running on a half-made splash.
    ASSERT_NE(m_splash.Create(winkit::LoadResourceString(IDS_SPLASH_TITLE)), nullptr);
    ASSERT_TRUE(SetWindowSubclass(m_splash.ProgressBar(), &RecordBar, 1, reinterpret_cast<DWORD_PTR>(&m_last)));
  }
  testsupport::TestHost m_host;
  SplashWindow m_splash{m_host};
  LastBar m_last;
};

}  // namespace

TEST_F(Splash, TakesTheBitmapsSizeAndPlacesItsLabels) {
  // A fatal failure inside a helper only leaves the helper. The wrapper makes it end this test
  // too, before sizes are compared at the wrong DPI.
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  ASSERT_TRUE(m_splash.SetBitmap());
  RECT window = {};
  GetWindowRect(m_splash.Handle(), &window);
  EXPECT_EQ(window.right - window.left, m_splash.BitmapSize().cx);
  EXPECT_EQ(window.bottom - window.top, m_splash.BitmapSize().cy);
  EXPECT_GE(m_splash.BitmapSize().cx, winkit::ScaleForDpi(460));  // room for the title label's right end
  EXPECT_GE(m_splash.BitmapSize().cy, winkit::ScaleForDpi(250));

  m_splash.PlaceControls(L"Tovemo", L"Version 0.6.5 (build 1025)", L"Copyright");
  struct Place {
    HWND control;
    const wchar_t* text;
    RECT rect;
  };
  const Place places[] = {
      {m_splash.Label(0), L"Tovemo", {154, 90, 460, 108}},
      {m_splash.Label(1), L"Version 0.6.5 (build 1025)", {78, 222, 388, 238}},
      {m_splash.Label(2), L"Copyright", {78, 238, 388, 254}},
      {m_splash.StepLabelWindow(), nullptr, {78, 180, 388, 198}},
      {m_splash.ProgressBar(), nullptr, {78, 200, 388, 212}},
  };
  for (const Place& p : places) {
    RECT rect = {};
    GetWindowRect(p.control, &rect);
    // A RECT is two POINTs, hence the count of 2. The null source window means screen coordinates,
    // so the result is relative to the splash's client area.
    MapWindowPoints(nullptr, m_splash.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    // The places are given at 96 DPI.
    const int left = winkit::ScaleForDpi(p.rect.left), top = winkit::ScaleForDpi(p.rect.top);
    // Position and size are scaled separately, because scaling the right edge directly can differ
    // by a pixel. At 120 DPI, left 78 becomes 97.5 and width 310 becomes 387.5; rounded, they add
    // up to 486 or 484, while 388 scales to exactly 485.
    const RECT scaled = {left, top, left + winkit::ScaleForDpi(p.rect.right - p.rect.left),
                         top + winkit::ScaleForDpi(p.rect.bottom - p.rect.top)};
    EXPECT_TRUE(EqualRect(&rect, &scaled)) << rect.left << "," << rect.top << " " << rect.right << "," << rect.bottom;
    if (p.text) {
      EXPECT_EQ(winkit::WindowText(p.control), p.text);
    }
  }
  EXPECT_EQ(GetDlgCtrlID(m_splash.StepLabelWindow()), SplashWindow::kStepLabelId);

  // Each label holds a line of its font, which grows with the DPI.
  for (HWND label : {m_splash.Label(0), m_splash.Label(1), m_splash.Label(2), m_splash.StepLabelWindow()}) {
    HDC dc = GetDC(label);
    // The text is measured with the font the label really uses, as a fresh DC has the system's
    // default font selected. The old font goes back in before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT rect = {};
    GetClientRect(label, &rect);
    EXPECT_GE(rect.bottom, metrics.tmHeight) << winkit::WindowText(label);
  }
  // The mask is compared with the whole set of bits, not just with zero, so one missing style is
  // enough to fail.
  EXPECT_EQ(GetWindowLongPtrW(m_splash.Handle(), GWL_STYLE) & (WS_POPUP | SplashWindow::kOptions),
            static_cast<LONG_PTR>(WS_POPUP | SplashWindow::kOptions));
}

TEST_F(Splash, LabelsJoinTaskAndStepOrFallBackToTheWaitingText) {
  struct Case {
    const wchar_t* task;
    const wchar_t* step;
    std::wstring shown;
  };
  const Case cases[] = {
      {L"Starting Tovemo", L"Loading the modules", L"Starting Tovemo: Loading the modules"},
      {L"Starting Tovemo", L"", L"Starting Tovemo"},
      {L"", L"Loading the modules", L"Loading the modules"},
      {L"", L"", winkit::LoadResourceString(IDS_SPLASH_WAIT)},
  };
  for (const Case& c : cases) {
    m_splash.ShowLabels(c.task, c.step);
    EXPECT_EQ(winkit::WindowText(m_splash.StepLabelWindow()), c.shown);
  }
  // Without this check, a missing string resource would make both sides of the last case empty,
  // and they would compare equal.
  EXPECT_FALSE(winkit::LoadResourceString(IDS_SPLASH_WAIT).empty());
}

// The two steps add up to 2 + 4 = 6 of 50 units while the job runs. Finishing then moves the bar
// to 50 before the window goes, which RecordBar catches.
TEST_F(Splash, AJobOfFiftyUnitsFillsTheBarAndItsFinishClosesTheSplash) {
  std::wstring shown;
  int position = -1;
  kelcore::InterfacePtr<TestJob> job(new TestJob([&](TestJob& self) {
    self.Label(L"Starting Tovemo", true, 50);
    self.Step(2);
    self.Label(L"Loading the settings", false);
    self.Step(4);
    // Label and bar are read inside the job, since Run returns only after the splash has been
    // closed.
    shown = winkit::WindowText(m_splash.StepLabelWindow());
    position = static_cast<int>(SendMessageW(m_splash.ProgressBar(), PBM_GETPOS, 0, 0));
    self.Finish();
  }));
  m_splash.Run(job.Get());
  EXPECT_EQ(shown, L"Starting Tovemo: Loading the settings");
  EXPECT_EQ(position, 6);
  EXPECT_FALSE(m_splash.IsWindow());
  EXPECT_EQ(m_last.high, 50);
  EXPECT_EQ(m_last.position, 50);
  EXPECT_FALSE(m_last.marquee);
  kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(m_splash.GetResultStatus());
  EXPECT_EQ(Severity(status.Get()), 0);
}

TEST_F(Splash, AJobWithoutATotalShowsAMarqueeThatEndsFull) {
  // A total of -1 means that the amount of work is unknown. The task is started directly on the
  // splash, without a job.
  m_splash.StartTask(-1);
  EXPECT_TRUE(GetWindowLongPtrW(m_splash.ProgressBar(), GWL_STYLE) & PBS_MARQUEE);
  m_splash.FinishTask();
  EXPECT_FALSE(m_splash.IsWindow());
  EXPECT_FALSE(m_last.marquee);
  // Ending a marquee drops its style and gives the bar the range 0 to 1 with position 1, so it is
  // seen full and not empty.
  EXPECT_EQ(m_last.low, 0);
  EXPECT_EQ(m_last.high, 1);
  EXPECT_EQ(m_last.position, 1);
}

// The job pumps messages while it runs: a tick of the start timer then, or
// one of another timer, must not run it a second time from inside itself.
// A job that fails without finishing still ends the splash, with its code.
TEST_F(Splash, TheJobRunsOnceWhateverTimerTicksArriveAndAFailureEndsTheSplash) {
  int runs = 0;
  // The handle is kept in a local, because the test asks about this very window after it has been
  // destroyed.
  HWND splash = m_splash.Handle();
  kelcore::InterfacePtr<TestJob> job(new TestJob([&](TestJob&) {
    ++runs;
    // SendMessageW to a window of the same thread calls its procedure at once, so both ticks
    // arrive while the job's body is still on the stack. A second run would show up in `runs`.
    SendMessageW(splash, WM_TIMER, SplashWindow::kStartTimerId, 0);
    SendMessageW(splash, WM_TIMER, 77, 0);
    // The body leaves by an exception and never calls Finish. The splash has to close all the same
    // and carry the code into its result status.
    KEL::ThrowComError(KEL_E_FILE_NOT_FOUND);
  }));
  m_splash.Run(job.Get());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(m_splash.JobStarted());
  EXPECT_FALSE(IsWindow(splash));
  kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(m_splash.GetResultStatus());
  ASSERT_TRUE(status);
  qvresult code = 0;
  status->GetCode(&code);
  EXPECT_EQ(code, KEL_E_FILE_NOT_FOUND);
}
