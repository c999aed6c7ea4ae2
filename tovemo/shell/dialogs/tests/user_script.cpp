/*
 * Plays scripted user steps inside modal loops and supplies the window helpers those steps use.
 * Then and Do queue the steps; Start records the script in s_running and sets a thread timer,
 * whose ticks go through Tick to RunNext, which runs one step at a time. Start has to precede the
 * modal call, because that call's message loop dispatches the ticks. Timer, steps and TopWindow
 * all belong to the one thread that runs the dialogs.
 */
#include "user_script.h"

#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

UserScript* UserScript::s_running = nullptr;

UserScript::UserScript(DWORD limitMs) : m_limit(limitMs) {}

UserScript::~UserScript() {
  if (m_timer) KillTimer(nullptr, m_timer);
  // Another script may have started since, and its registration must survive this one's end.
  if (s_running == this) s_running = nullptr;
}

UserScript& UserScript::Then(Step step) {
  m_steps.push_back(std::move(step));
  return *this;
}

UserScript& UserScript::Do(std::function<void()> action) {
  return Then([action]() {
    action();
    return true;
  });
}

void UserScript::Start() {
  s_running = this;
  m_started = GetTickCount();
  // With no window the system ignores the id passed in and returns a new one, which KillTimer
  // needs later.
  m_timer = SetTimer(nullptr, 0, 40, &UserScript::Tick);
}

void CALLBACK UserScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (s_running) s_running->RunNext();
}

void UserScript::RunNext() {
  // Unsigned subtraction stays right when the tick count wraps: started at 0xFFFFFFF0, now 0x10,
  // gives 32 ms. The check stands before Done(), so a finished script whose window stays open also
  // runs into the limit, and each later tick asks the top window to cancel again.
  if (GetTickCount() - m_started > m_limit) {
    if (!m_timedOut) ADD_FAILURE() << "the script stopped at step " << m_next << " of " << m_steps.size();
    m_timedOut = true;
    m_next = m_steps.size();
    // Close whatever is open so the modal call returns.
    if (HWND top = TopWindow()) PostMessageW(top, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (Done()) return;
  // Advanced before the step runs, because the step may open a modal loop whose ticks re-enter
  // RunNext; otherwise the nested tick would run the same step again.
  size_t index = m_next++;
  bool done = m_steps[index]();
  // Not ready: try it again, unless a nested tick went on meanwhile.
  if (!done && m_next == index + 1) m_next = index;
}

namespace {

BOOL CALLBACK FindTop(HWND window, LPARAM found) {
  // A modal dialog disables its owner, so the enabled test passes over windows waiting behind it.
  // FALSE ends the enumeration at the first match.
  if (IsWindowVisible(window) && IsWindowEnabled(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND TopWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindTop, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool IsMessageBox(HWND window) {
  wchar_t name[32] = {};
  if (!window || !GetClassNameW(window, name, 32) || wcscmp(name, L"#32770") != 0) return false;
  // The message boxes of these dialogs have the program's caption, an empty
  // one or "Password Changed"; no dialog of theirs has one of those.
  wchar_t caption[64] = {};
  GetWindowTextW(window, caption, 64);
  return wcscmp(caption, L"Tovemo") == 0 || caption[0] == 0 || wcscmp(caption, L"Password Changed") == 0;
}

std::wstring MessageBoxText(HWND box) {
  if (!IsMessageBox(box)) return L"";
  return TextOf(box, 0xFFFF);
}

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void Type(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }

std::wstring TextOf(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  int length = GetWindowTextLengthW(control);
  // One character more for the terminator, cut off again below. A missing control has length 0 and
  // gives an empty text.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(control, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

void Screenshot(HWND window, const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TOVEMO_SCREENSHOTS", folder, MAX_PATH) || !window) return;
  UpdateWindow(window);
  // The picture is copied from the screen, so the window and its children must have painted before
  // that.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT rect = {};
  GetWindowRect(window, &rect);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A positive height means rows from the bottom up, the order a BMP file uses, so the bits can be
  // written as they are.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, old);
  // GDI may batch its drawing; the bits are read directly below, so the copy has to be complete.
  GdiFlush();
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  DWORD stride = ((width * 3 + 3) / 4) * 4;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
  file.bfSize = file.bfOffBits + stride * height;
  std::wstring path = std::wstring(folder) + L"\\" + name + L".bmp";
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(out, &file, sizeof(file), &written, nullptr);
    WriteFile(out, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr);
    WriteFile(out, bits, stride * height, &written, nullptr);
    CloseHandle(out);
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}
