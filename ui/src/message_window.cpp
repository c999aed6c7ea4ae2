/*
 * Makes hidden windows whose messages go to a MessageWindowHandler. CreateMessageWindow()
 * registers the class if needed and passes the handler as creation parameter; MessageWindowProc()
 * stores it in the window's user data and calls it from then on. The registered names are
 * remembered in one table, which UnregisterMessageWindowClasses() works through at unload.
 */
#include "message_window.h"

#include <wchar.h>

#include <winkit/com_module.h>
#include <winkit/window_boundary.h>

namespace ui {

namespace {

// The classes registered by this library, for their removal at unload; the
// names are the callers' constants.
constexpr int kMaxClasses = 4;
// The pointers are kept, not the text, so a class name has to live until the unload.
const wchar_t* g_classes[kMaxClasses] = {};
int g_classCount = 0;

void LogFailure(const wchar_t* what, DWORD error) {
  // wsprintfW does not know the buffer's size. The fixed text, ten digits and the terminator take
  // 26 characters, which leaves at most 134 for `what`.
  wchar_t text[160];
  wsprintfW(text, L"ui: %s failed (%lu)\n", what, static_cast<unsigned long>(error));
  OutputDebugStringW(text);
}

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_NCCREATE find no handler and get the default treatment.
  if (message == WM_NCCREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  MessageWindowHandler* handler =
      reinterpret_cast<MessageWindowHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // The handler is forgotten with the window's last message, which it does not receive itself.
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  if (handler && message != WM_NCDESTROY) {
    // An exception must not travel through the system's window code, so it is reported here and
    // the message counts as answered with 0.
    try {
      bool handled = false;
      LRESULT result = handler->OnWindowMessage(message, wParam, lParam, &handled);
      if (handled) return result;
    } catch (...) {
      winkit::ReportCaughtFailure(L"ui: a message of a hidden window");
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HRESULT LastError() {
  DWORD error = GetLastError();
  // An error of 0 would turn into S_OK, so it becomes E_FAIL; error 5 gives 0x80070005.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Registers the class once; a class this library registered before stays.
HRESULT RegisterClassOnce(const wchar_t* className) {
  for (int i = 0; i < g_classCount; ++i) {
    if (wcscmp(g_classes[i], className) == 0) return S_OK;
  }
  // A fifth distinct class name is refused; kMaxClasses has to grow with the callers.
  if (g_classCount == kMaxClasses) return E_UNEXPECTED;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = 0;
  windowClass.lpfnWndProc = MessageWindowProc;
  windowClass.hInstance = winkit::Module().Instance();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = className;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    // Taken before logging, which may change the thread's last error.
    HRESULT hr = LastError();
    LogFailure(L"registering a hidden window class", GetLastError());
    return hr;
  }
  g_classes[g_classCount++] = className;
  return S_OK;
}

}  // namespace

HRESULT CreateMessageWindow(const wchar_t* className, MessageWindowHandler* handler, HWND* out) {
  *out = nullptr;
  HRESULT hr = RegisterClassOnce(className);
  if (FAILED(hr)) return hr;
  // The handler can be called before this returns, while the caller's handle is still null.
  HWND window = CreateWindowExW(0, className, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                winkit::Module().Instance(), handler);
  if (!window) {
    hr = LastError();
    LogFailure(L"creating a hidden window", GetLastError());
    return hr;
  }
  *out = window;
  return S_OK;
}

void UnregisterMessageWindowClasses() {
  // The system keeps a class that still has a window, so the windows have to be destroyed before
  // this.
  for (int i = 0; i < g_classCount; ++i) UnregisterClassW(g_classes[i], winkit::Module().Instance());
  g_classCount = 0;
}

}  // namespace ui
