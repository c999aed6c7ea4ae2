/*
 * Connects C++ window objects to Win32: class registration, one shared window procedure, routing
 * of control notifications, and helpers for text, centring and strings. Registered classes reserve
 * one pointer of extra window bytes, which WindowProc fills with the WindowBase from the creation
 * parameter at WM_NCCREATE and clears at WM_NCDESTROY. In between, messages go through Process to
 * the object, and those it leaves unhandled go to DefWindowProcW. Enter and Leave bracket each
 * dispatch, so OnFinalMessage waits until no dispatch on the object is still running.
 */
#include "winkit/window.h"

#include <commctrl.h>

#include "winkit/posted_records.h"
#include "winkit/window_boundary.h"
#include "winkit/window_impl.h"
#include "winkit/window_module.h"

namespace winkit {

namespace {

// Keeps the name pointer, not a copy, so a name given to RegisterWindowClass must stay valid for
// later searches.
struct RegisteredClass {
  const wchar_t* name;
  ATOM atom;
};

constexpr int kMaxClasses = 64;
RegisteredClass g_classes[kMaxClasses];
int g_classCount = 0;

}  // namespace

bool WindowBase::IsNotificationMessage(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

bool WindowBase::ForwardNotifications(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!IsNotificationMessage(message)) return false;
  HWND parent = GetParent(window);
  if (!parent) return false;
  result = SendMessageW(parent, message, wParam, lParam);
  return true;
}

bool WindowBase::ReflectNotifications(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // WM_PARENTNOTIFY is left out because its lParam may hold cursor coordinates, which the default
  // case would take for a window handle.
  if (!IsNotificationMessage(message) || message == WM_PARENTNOTIFY) return false;
  HWND control = nullptr;
  switch (message) {
    case WM_COMMAND:
      control = reinterpret_cast<HWND>(lParam);
      break;
    case WM_NOTIFY:
      control = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
      break;
    // For WM_DRAWITEM and WM_MEASUREITEM a zero wParam means a menu sent the message, so no
    // control is looked up.
    case WM_DRAWITEM:
      if (wParam) control = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
      break;
    case WM_MEASUREITEM:
      if (wParam) control = GetDlgItem(window, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
      break;
    case WM_COMPAREITEM:
      if (wParam) control = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
      break;
    case WM_DELETEITEM:
      if (wParam) control = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
      break;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    default:  // the control-colour messages
      control = reinterpret_cast<HWND>(lParam);
      break;
  }
  // A WM_COMMAND from a menu or accelerator has a zero lParam and stops here. The parent check
  // limits reflection to this window's own controls.
  if (!control || !::IsWindow(control) || GetParent(control) != window) return false;
  result = SendMessageW(control, kReflectBase + message, wParam, lParam);
  return true;
}

ATOM RegisterWindowClass(const WindowClassInfo& info) {
  if (!info.name) return 0;
  ModuleLockScope scope;
  for (int i = 0; i < g_classCount; ++i) {
    // The other fields of info are not compared, so the first registration of a name decides its
    // style, cursor and icons.
    if (lstrcmpW(g_classes[i].name, info.name) == 0) return g_classes[i].atom;
  }
  if (g_classCount == kMaxClasses) return 0;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = info.style;
  wc.lpfnWndProc = &WindowProcedures::WindowProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = WindowModule().ModuleInstance();
  wc.hCursor = info.cursor ? LoadCursorW(nullptr, info.cursor) : nullptr;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(info.background);
  if (info.iconId) {
    HINSTANCE resources = WindowModule().ResourceInstance();
    wc.hIcon = static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(info.iconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    wc.hIconSm = static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(info.iconId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  }
  wc.lpszClassName = info.name;
  ATOM atom = RegisterClassExW(&wc);
  if (!atom) {
    // Registered by an earlier run of this code in the process (another
    // module of ours, or before a reset): find it.
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof(existing);
    atom = static_cast<ATOM>(GetClassInfoExW(wc.hInstance, info.name, &existing));
    // The class is accepted only with this window procedure, since another one would not read the
    // object pointer from the extra bytes.
    if (!atom || existing.lpfnWndProc != &WindowProcedures::WindowProc) return 0;
  }
  g_classes[g_classCount++] = RegisteredClass{info.name, atom};
  return atom;
}

// Keeps C++ exceptions from crossing into the system's window code. A handler that throws counts
// as having handled the message: WM_CREATE gets -1, which makes window creation fail, and other
// messages get 0.
bool WindowProcedures::Process(WindowBase* object, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT& result) {
  try {
    return object->ProcessWindowMessage(window, message, wParam, lParam, result);
  } catch (...) {
    ReportHandlerFailure(window, message);
    result = message == WM_CREATE ? -1 : 0;
    return true;
  }
}

void WindowProcedures::Leave(WindowBase* object, HWND window) {
  // If a WM_COMMAND handler calls DestroyWindow, WM_NCDESTROY runs at depth 2 and leaves 1, so the
  // final call waits until the outer handler brings it to 0. The flag is cleared first and the
  // object is not touched after OnFinalMessage, so an override may delete the object.
  if (--object->m_depth == 0 && object->m_finalPending) {
    object->m_finalPending = false;
    try {
      object->OnFinalMessage(window);
    } catch (...) {
      ReportHandlerFailure(window, WM_NCDESTROY);
    }
  }
}

void WindowProcedures::Detach(WindowBase* object, HWND window) {
  object->m_hwnd = nullptr;
  object->m_finalPending = true;
  DrainPostedRecords(window);
}

LRESULT CALLBACK WindowProcedures::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowBase* object = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, 0));
  if (message == WM_NCCREATE && !object) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    object = static_cast<WindowBase*>(create->lpCreateParams);
    if (!object) return FALSE;
    object->m_hwnd = window;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(object));
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) and after WM_NCDESTROY.
  if (!object) return DefWindowProcW(window, message, wParam, lParam);

  Enter(object);
  LRESULT result = 0;
  if (!Process(object, window, message, wParam, lParam, result)) {
    result = DefWindowProcW(window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    // Cleared before Detach, so a later message to this handle goes to DefWindowProcW and not to
    // an object that may be gone.
    SetWindowLongPtrW(window, 0, 0);
    Detach(object, window);
  }
  Leave(object, window);
  return result;
}

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  // GetWindowTextLengthW may report more than the real length, so the copied count sets the final
  // size. For "abc" the buffer has 4 characters and the resize leaves 3.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(window, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

void CenterWindow(HWND window, HWND over) {
  if (!window) return;
  bool child = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0;
  if (!over) over = child ? GetParent(window) : GetWindow(window, GW_OWNER);
  RECT rect;
  GetWindowRect(window, &rect);
  RECT area;
  HMONITOR monitor = MonitorFromWindow(over ? over : window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  RECT centre = info.rcWork;
  if (child && over) {
    GetClientRect(over, &centre);
    MapWindowPoints(over, nullptr, reinterpret_cast<POINT*>(&centre), 2);
  } else if (over && IsWindowVisible(over) && !IsIconic(over)) {
    GetWindowRect(over, &centre);
  }
  area = info.rcWork;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  // A 200 by 100 window over the area from 100,100 to 500,400 lands at x = (100 + 500 - 200) / 2 =
  // 200 and y = (100 + 400 - 100) / 2 = 200.
  int x = (centre.left + centre.right - width) / 2;
  int y = (centre.top + centre.bottom - height) / 2;
  if (!child) {
    if (x + width > area.right) x = area.right - width;
    // Left is checked after right, so a window wider than the area keeps its left edge visible: a
    // width of 2000 in 0 to 1920 moves x from -40 to -80, then to 0.
    if (x < area.left) x = area.left;
    if (y + height > area.bottom) y = area.bottom - height;
    if (y < area.top) y = area.top;
  } else {
    POINT origin = {x, y};
    ScreenToClient(GetParent(window), &origin);
    x = origin.x;
    y = origin.y;
  }
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring LoadResourceString(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0 LoadStringW stores a pointer to the resource text itself, which need
  // not be null-terminated, so the returned length is needed.
  int length = LoadStringW(ResourceInstance(), id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || !text) return std::wstring();
  return std::wstring(text, static_cast<size_t>(length));
}

}  // namespace winkit
