/*
 * Plays a script of steps from a thread timer, so that each step runs inside whatever message loop
 * the test thread is in. Constructing a driver puts it in s_current and keeps the previous one in
 * m_outer. Tick passes on only the current driver's timer to RunNext, which looks at failure, end
 * of script, time limit, nesting and pause, in that order, before it calls a step. The free
 * functions that follow are tools for steps: they send or post input and look up windows of the
 * calling thread.
 */
#include "modal_driver.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace testsupport {

ModalDriver* ModalDriver::s_current = nullptr;

namespace {

// Posts IDCANCEL instead of sending it, so no dialog's handler runs during the enumeration, and
// answers TRUE so that nested dialogs are all reached.
BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
  wchar_t name[16];
  if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

BOOL CALLBACK FindTop(HWND window, LPARAM found) {
  // A modal dialog disables its owner, so the enabled test passes over the owner and settles on
  // the dialog.
  if (IsWindowVisible(window) && IsWindowEnabled(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

struct Search {
  int id;
  const wchar_t* controlClass;
  HWND found;
};

BOOL CALLBACK SearchChild(HWND window, LPARAM data) {
  Search* search = reinterpret_cast<Search*>(data);
  // EnumChildWindows visits descendants at every depth, so the parent may be a page inside a
  // sheet; a control on a hidden page is skipped.
  if (GetDlgCtrlID(window) != search->id || !IsWindowVisible(GetParent(window))) return TRUE;
  if (search->controlClass) {
    wchar_t name[64];
    if (!GetClassNameW(window, name, 64) || _wcsicmp(name, search->controlClass) != 0) return TRUE;
  }
  search->found = GetParent(window);
  return FALSE;
}

BOOL CALLBACK SearchTop(HWND window, LPARAM data) {
  Search* search = reinterpret_cast<Search*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  EnumChildWindows(window, &SearchChild, data);
  return search->found ? FALSE : TRUE;
}

}  // namespace

ModalDriver::ModalDriver(Nesting nesting, DWORD limitMs)
    : m_nesting(nesting), m_started(GetTickCount()), m_limit(limitMs), m_outer(s_current) {
  wchar_t pause[32] = {};
  if (GetEnvironmentVariableW(L"TOVEMO_TEST_PAUSE_MS", pause, 32)) m_pause = static_cast<DWORD>(_wtoi(pause));
  // Twenty pauses are added to the limit: with 500 ms each, 30000 becomes 40000.
  m_limit += 20 * m_pause;
  s_current = this;
  // Without a window this is a thread timer: Tick is called when a loop of this thread dispatches
  // WM_TIMER, so nothing plays while no loop runs.
  m_timer = SetTimer(nullptr, 0, 25, &ModalDriver::Tick);
}

ModalDriver::~ModalDriver() {
  if (m_timer) KillTimer(nullptr, m_timer);
  // Drivers nest like a stack, and m_outer is a plain pointer: an inner driver has to go before
  // its outer one.
  if (s_current == this) s_current = m_outer;
}

ModalDriver& ModalDriver::Then(const char* what, Step step) {
  std::string name = what ? what : "step " + std::to_string(m_steps.size() + 1);
  m_steps.push_back({name, std::move(step)});
  return *this;
}

ModalDriver& ModalDriver::Do(std::function<void()> action) {
  return Then([action]() {
    action();
    return true;
  });
}

void CALLBACK ModalDriver::Tick(HWND, UINT, UINT_PTR timer, DWORD) {
  // Only the innermost script plays; an outer one waits for it to go.
  if (s_current && s_current->m_timer == timer) s_current->RunNext();
}

void ModalDriver::GiveUp() {
  EndMenu();
  EnumThreadWindows(GetCurrentThreadId(), &CancelDialog, 0);
}

void ModalDriver::RunNext() {
  if (!m_failure.empty()) {
    // Whatever a cancelled window opened on its way out goes too.
    GiveUp();
    return;
  }
  if (Finished()) return;
  // The limit covers the whole script from construction, not one step; the unsigned difference
  // stays right when the tick count wraps.
  if (GetTickCount() - m_started > m_limit) {
    m_failure = m_steps[m_next].what;
    ADD_FAILURE() << "the modal script stopped at \"" << m_failure << "\" of " << m_steps.size() << " steps";
    GiveUp();
    return;
  }
  if (m_running && m_nesting == kStepsWait) return;
  if (m_pause) {
    // Zero means the pause has not begun. It is reset only when a step is done, so a step tried
    // again is not held a second time.
    if (!m_stepSince) m_stepSince = GetTickCount();
    if (GetTickCount() - m_stepSince < m_pause) return;
  }
  // Advanced before the call, so a tick nested in the step plays the following one. If step 2
  // opens a box and step 3 answers it, m_next is 4 when step 2 returns, and a false from step 2 no
  // longer rewinds. Finished() is therefore already true while the last step runs.
  size_t index = m_next++;
  bool outerRunning = m_running;
  m_running = true;
  bool done = m_steps[index].step();
  // Puts back the saved value instead of false, since a nested step ends while the outer one is
  // still running.
  m_running = outerRunning;
  if (done) {
    m_stepSince = 0;
  } else if (m_next == index + 1) {
    // Not ready: try it again, unless a nested tick went on meanwhile.
    m_next = index;
  }
}

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void PostClick(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring ItemText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  int length = GetWindowTextLengthW(control);
  // One character more for the terminator that GetWindowTextW writes: "Save" needs 5, and the
  // resize cuts it back to 4.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int copied = GetWindowTextW(control, &text[0], length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

HWND KeyboardFocus() {
  if (!GetFocus()) {
    HWND top = TopWindow();
    if (top) SetActiveWindow(top);
  }
  return GetFocus();
}

void PressKey(UINT virtualKey) {
  HWND target = KeyboardFocus();
  UINT down = WM_KEYDOWN, up = WM_KEYUP;
  if (!target) {
    target = GetActiveWindow();
    down = WM_SYSKEYDOWN;
    up = WM_SYSKEYUP;
  }
  if (!target) {
    ADD_FAILURE() << "no window of the thread takes key " << virtualKey;
    return;
  }
  // The scan code goes in bits 16 to 23 and the repeat count 1 in the low word; the release adds
  // bits 30 (was down) and 31 (going up). For Enter, scan code 0x1C, that makes 0x001C0001 and
  // 0xC01C0001.
  LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, down, virtualKey, scan | 1);
  PostMessageW(target, up, virtualKey, scan | 1 | (1u << 30) | (1u << 31));
}

void TypeKeys(const wchar_t* text) {
  HWND target = KeyboardFocus();
  if (!target) {
    ADD_FAILURE() << "no window of the thread has the focus to type into";
    return;
  }
  for (const wchar_t* c = text; *c; ++c) PostMessageW(target, WM_CHAR, *c, 1);
}

HWND TopWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindTop, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND FindDialogWith(int id, const wchar_t* controlClass) {
  Search search = {id, controlClass, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &SearchTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace testsupport
