// Plays the user inside the modal loops of the test thread: a thread timer
// runs the next step of a script on every tick, in whatever loop is running
// (a dialog's, a sheet's, a message box's), so a step that presses a button
// whose handler opens a message box lets the following step answer that box.
// A step answers false to be tried again at the next tick. A script that is
// not done within its limit fails the test and closes what is open.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class UserScript {
 public:
  using Step = std::function<bool()>;

  explicit UserScript(DWORD limitMs = 30000);
  ~UserScript();
  UserScript(const UserScript&) = delete;
  UserScript& operator=(const UserScript&) = delete;

  UserScript& Then(Step step);
  // A step that runs once and is done.
  UserScript& Do(std::function<void()> action);
  // Starts the ticks; the script runs while the caller's modal call runs.
  void Start();
  bool Done() const { return m_next >= m_steps.size(); }
  bool TimedOut() const { return m_timedOut; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void RunNext();

  std::vector<Step> m_steps;
  size_t m_next = 0;
  DWORD m_limit;
  DWORD m_started = 0;
  UINT_PTR m_timer = 0;
  bool m_timedOut = false;
  static UserScript* s_running;
};

// The topmost visible, enabled top-level window of this thread (a dialog, a
// sheet or a message box); null when none.
HWND TopWindow();
// The text of a message box; empty when `box` is none.
std::wstring MessageBoxText(HWND box);
bool IsMessageBox(HWND window);
// Presses a button as a click does (BM_CLICK).
void Click(HWND dialog, int id);
// Types a text into a control (WM_SETTEXT, which sends EN_CHANGE as typing does).
void Type(HWND dialog, int id, const wchar_t* text);
std::wstring TextOf(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
bool Visible(HWND dialog, int id);
// The current page of a property sheet.
HWND CurrentPage(HWND sheet);

// Saves what the screen shows of `window` as a BMP in the folder named by
// TOVEMO_SCREENSHOTS (nothing when it is not set).
void Screenshot(HWND window, const wchar_t* name);
