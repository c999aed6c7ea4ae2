// Plays the user inside the modal loops of the test thread: a thread timer
// runs the next step of a script every 25 ms, in whatever loop is running
// (a dialog's, a sheet's, a message box's, a menu's). A step answers false
// to be tried again at the next tick; at most one step runs per tick, so
// what a step posted is handled before the next one looks. A script not done
// within its limit fails the test and cancels every dialog and menu of the
// thread, so a fault fails instead of hanging. Ticks start at construction.
// TOVEMO_TEST_PAUSE_MS holds every step that long, for a person to look.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class ModalDriver {
 public:
  using Step = std::function<bool()>;

  // Whether a step may run while an earlier one is still running: kStepsWait
  // for steps that post their clicks (PostClick) or pump inside themselves;
  // kStepsNest for steps that click synchronously (Click), where the box the
  // click opens runs its loop inside the step and the next step answers it.
  enum Nesting { kStepsWait, kStepsNest };

  explicit ModalDriver(DWORD limitMs = 30000) : ModalDriver(kStepsWait, limitMs) {}
  explicit ModalDriver(Nesting nesting, DWORD limitMs = 30000);
  ~ModalDriver();
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  ModalDriver& Then(Step step) { return Then(nullptr, std::move(step)); }
  ModalDriver& Then(const char* what, Step step);
  // A step that runs once and is done.
  ModalDriver& Do(std::function<void()> action);

  bool Finished() const { return m_next >= m_steps.size(); }
  // The step the script gave up at; empty while it has not.
  const std::string& Failure() const { return m_failure; }

 private:
  struct Named {
    std::string what;
    Step step;
  };
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void RunNext();
  void GiveUp();

  std::vector<Named> m_steps;
  size_t m_next = 0;
  Nesting m_nesting;
  DWORD m_started;
  DWORD m_limit;
  DWORD m_pause = 0;
  DWORD m_stepSince = 0;
  UINT_PTR m_timer = 0;
  bool m_running = false;
  std::string m_failure;
  ModalDriver* m_outer;
  static ModalDriver* s_current;
};

// Presses a button as a click does (BM_CLICK): its handler, and any modal
// loop it opens, runs before Click returns.
void Click(HWND dialog, int id);
// Posts the button's click: what it opens runs after the step.
void PostClick(HWND dialog, int id);
// The text of a control of a dialog.
std::wstring ItemText(HWND dialog, int id);

// The window with the focus, which keys go to. Tests run beside others
// whose windows take the foreground (and so the focus) at any time: when
// the thread has lost the focus, its top window is first made active again,
// as a user clicks a window before typing, and the window gets back the
// focus it had.
HWND KeyboardFocus();
// A key pressed and released as the keyboard delivers it: WM_KEYDOWN and
// WM_KEYUP posted to KeyboardFocus(), or, when no window has the focus,
// WM_SYSKEYDOWN and WM_SYSKEYUP to the active window, as the system routes
// them. The running loop sees them as input (a dialog's IsDialogMessage, then
// TranslateMessage for the characters); they are handled after the step.
// The window is the one with the focus at the call: a key that moves the
// focus moves it for the keys of the next step.
void PressKey(UINT virtualKey);
// Characters typed into KeyboardFocus() (WM_CHAR, as the loop's
// TranslateMessage makes them from the keys), posted the same way.
void TypeKeys(const wchar_t* text);

// The topmost visible, enabled top-level window of this thread (a dialog, a
// sheet or a message box); null when none.
HWND TopWindow();
// The visible dialog (top-level or child, such as a sheet's page) of this
// thread that holds a control `id` of class `controlClass` (null: any class);
// 0xFFFF with "Static" finds a message box.
HWND FindDialogWith(int id, const wchar_t* controlClass = nullptr);

}  // namespace testsupport
