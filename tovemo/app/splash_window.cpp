/*
 * Shows the start-up picture with its labels and progress bar while an operation runs. The owner
 * creates the window, sets the bitmap and places the controls, then calls Run, which shows the
 * window and starts the operation. The task methods turn progress into bar positions and label
 * text, and FinishTask fills the bar and closes the window. The labels have no background of their
 * own, so a change of text makes the splash repaint the picture beneath them.
 */
#include "splash_window.h"

#include <commctrl.h>

#include "app_log.h"
#include "first_paint_log.h"
#include "skinpak/resource_ids.h"
#include "winkit/dpi.h"
#include "winkit/message_map.h"

namespace tovemo {
namespace {

// Client coordinates of the splash before scaling; Place converts them to the current DPI.
struct Placement {
  int x, y, width, height;
};
// Title, version, copyright, step label, progress bar. The version (with
// its build) and the copyright each take a row of their own below the bar:
// side by side at the bar's width neither fits.
const Placement kPlaces[] = {{154, 90, 306, 18}, {78, 222, 310, 16}, {78, 238, 310, 16}, {78, 180, 310, 18},
                             {78, 200, 310, 12}};

std::string Utf8(const std::wstring& text) {
  std::string utf8;
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return utf8;
  utf8.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
  return utf8;
}

// The places are given at 96 DPI, like the bitmap.
void Place(HWND control, const Placement& p) {
  SetWindowPos(control, nullptr, winkit::ScaleForDpi(p.x), winkit::ScaleForDpi(p.y), winkit::ScaleForDpi(p.width),
               winkit::ScaleForDpi(p.height), SWP_NOACTIVATE | SWP_NOZORDER);
}

}  // namespace

// A static control asks its parent for colours. The parent's map ends in ReflectNotifications,
// which sends the question back with kReflectBase added, and so it arrives here.
bool SplashLabel::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<SplashLabel> map[] = {
      winkit::OnMessage(winkit::WindowBase::kReflectBase + WM_CTLCOLORSTATIC, &SplashLabel::OnCtlColor),
      winkit::OnMessage(WM_SETTEXT, &SplashLabel::OnSetText),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// The transparent mode and the null brush leave the pixels behind the text alone, so the picture
// shows through. It also means that the label cannot wipe out its old text, which OnSetText has to
// see to.
LRESULT SplashLabel::OnCtlColor(UINT, WPARAM wParam, LPARAM, bool&) {
  SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

// The control's own procedure runs first, so the new text is already stored when the repaint draws
// the label.
LRESULT SplashLabel::OnSetText(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  LRESULT result = CallOwnProcedure(message, wParam, lParam);
  // Nothing of the old text may stay: the splash repaints its bitmap under
  // the label before the label draws itself again.
  HWND parent = GetParent(m_hwnd);
  RECT rect;
  GetWindowRect(m_hwnd, &rect);
  // The two corners are converted from screen to parent coordinates as two points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  InvalidateRect(parent, &rect, TRUE);
  // RDW_UPDATENOW paints before the call returns, so the new text appears even while a job keeps
  // the thread from its message loop.
  RedrawWindow(parent, &rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return result;
}

SplashWindow::SplashWindow(ProgramHost& host) : ProgressSink(host) {
  m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32) {
    // Looked up at run time; when it is not found the pointer stays null and Animate uses
    // ShowWindow.
    m_animateWindow =
        reinterpret_cast<AnimateWindowProc>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "AnimateWindow")));
  }
}

// The window goes first, because its labels use the font and its painting uses the bitmap until it
// is destroyed.
SplashWindow::~SplashWindow() {
  if (IsWindow()) DestroyWindow(m_hwnd);
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_labelFont) DeleteObject(m_labelFont);
  if (m_event) CloseHandle(m_event);
}

HWND SplashWindow::Create(const std::wstring& title) {
  return WindowImpl<SplashWindow>::Create(nullptr, nullptr, title.c_str(), WS_POPUP | kOptions);
}

// Progress messages are tried first. Reflection comes last, for what the entries above have not
// handled.
bool SplashWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<SplashWindow> map[] = {
      winkit::Chain(&SplashWindow::ProcessProgressMessage),
      winkit::OnMessage(WM_CREATE, &SplashWindow::OnCreate),
      winkit::OnMessage(WM_DESTROY, &SplashWindow::OnDestroy),
      winkit::OnMessage(WM_PAINT, &SplashWindow::OnPaint),
      winkit::OnMessage(WM_PRINTCLIENT, &SplashWindow::OnPrintClient),
      winkit::OnMessage(WM_ERASEBKGND, &SplashWindow::OnEraseBackground),
      winkit::OnMessage(WM_TIMER, &SplashWindow::OnTimer),
      winkit::Chain(&SplashWindow::ReflectNotifications),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// The controls are made without a size; PlaceControls gives them one. Returning -1 makes the
// creation of the window fail, so a splash that exists has all its labels and its bar.
LRESULT SplashWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  LOGFONTW font = {};
  if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(font), &font, 0)) m_labelFont = CreateFontIndirectW(&font);
  const DWORD labelStyle = WS_CHILD | WS_VISIBLE | SS_SIMPLE | SS_WORDELLIPSIS;
  for (int i = 0; i < 4; ++i) {
    const INT_PTR id = i == 3 ? kStepLabelId : -1;
    HWND label = CreateWindowExW(0, WC_STATICW, L"", labelStyle, 0, 0, 0, 0, m_hwnd, reinterpret_cast<HMENU>(id),
                                 winkit::WindowModule().ModuleInstance(), nullptr);
    if (!label || !m_labels[i].Subclass(label)) return -1;
    // The title, index 0, keeps the control's default font; the other three take the icon title
    // font when it could be made.
    if (i > 0 && m_labelFont) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(m_labelFont), FALSE);
  }
  HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressId)),
                             winkit::WindowModule().ModuleInstance(), nullptr);
  return bar ? 0 : -1;
}

// Drops the operation also when the window is destroyed by another way than Close. `handled` is
// cleared so that the message goes on to further processing.
LRESULT SplashWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_operation.Reset();
  handled = false;
  return 0;
}

// The new bitmap is loaded and checked before the old one is deleted, so a failure leaves the
// present picture in place. Call it after Create and before Show: the window takes the size of the
// picture here, and Show centres it by that size.
bool SplashWindow::SetBitmap() {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(winkit::ResourceInstance(), MAKEINTRESOURCEW(IDB_SPLASH), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return false;
  BITMAP info = {};
  if (!GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) {
    DeleteObject(bitmap);
    return false;
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = bitmap;
  // A negative height marks a top-down bitmap, so -300 is stored as 300.
  m_artSize = {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
  // m_artSize is the size in the bitmap's own pixels and m_bitmapSize the size on the screen: at
  // 144 DPI a width of 400 becomes 600.
  m_bitmapSize = {winkit::ScaleForDpi(m_artSize.cx), winkit::ScaleForDpi(m_artSize.cy)};
  if (m_hwnd) SetWindowPos(m_hwnd, nullptr, 0, 0, m_bitmapSize.cx, m_bitmapSize.cy,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void SplashWindow::PlaceControls(const std::wstring& title, const std::wstring& version,
                                 const std::wstring& copyright) {
  const std::wstring* texts[] = {&title, &version, &copyright};
  for (int i = 0; i < 3; ++i) {
    SetWindowTextW(Label(i), texts[i]->c_str());
    Place(Label(i), kPlaces[i]);
  }
  Place(StepLabelWindow(), kPlaces[3]);
  Place(ProgressBar(), kPlaces[4]);
}

// Fades only when the window's style has the bit for that direction. Without the bit or the
// function, or when the animation fails, ShowWindow does the work, so the window ends up shown or
// hidden either way.
void SplashWindow::Animate(DWORD ms, DWORD flags, int fallbackShow) {
  const DWORD option = (flags & AW_HIDE) ? kFadeOut : kFadeIn;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_STYLE));
  if ((style & option) && m_animateWindow && m_animateWindow(m_hwnd, ms, flags)) return;
  ShowWindow(m_hwnd, fallbackShow);
}

void SplashWindow::Show() {
  winkit::CenterWindow(m_hwnd);
  Animate(300, AW_BLEND, SW_SHOW);
  // Paints at once, because the job started next may keep the thread busy.
  UpdateWindow(m_hwnd);
}

void SplashWindow::Run(IOperation* operation) {
  m_operation = kelcore::InterfacePtr<IOperation>(operation);
  Show();
  // Set before the start, so that a start timer firing during the job does not start it again.
  m_jobStarted = true;
  // The local pointer keeps the operation alive through the call: FinishTask closes the window,
  // which resets m_operation, possibly while the operation is still running.
  kelcore::InterfacePtr<IOperation> held = m_operation;
  if (held) StartSynchronous(held.Get());
}

void SplashWindow::Close() {
  if (!IsWindow()) return;
  Animate(200, AW_HIDE | AW_BLEND, SW_HIDE);
  m_operation.Reset();
  DestroyWindow(m_hwnd);
}

// The other way to start the job, for a window not started through Run. The timer is stopped
// before the start, so it does not fire again during the job; without an operation nothing starts.
LRESULT SplashWindow::OnTimer(UINT, WPARAM id, LPARAM, bool&) {
  if (id != kStartTimerId || m_jobStarted) return 0;
  KillTimer(m_hwnd, kStartTimerId);
  kelcore::InterfacePtr<IOperation> held = m_operation;
  if (!held) return 0;
  m_jobStarted = true;
  StartSynchronous(held.Get());
  return 0;
}

void SplashWindow::Paint(HDC dc) {
  if (!m_bitmap) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, m_bitmap);
  if (m_artSize.cx == m_bitmapSize.cx && m_artSize.cy == m_bitmapSize.cy) {
    BitBlt(dc, 0, 0, m_bitmapSize.cx, m_bitmapSize.cy, memory, 0, 0, SRCCOPY);
  } else {
    int mode = SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen, or the brush
    // pattern may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, m_bitmapSize.cx, m_bitmapSize.cy, memory, 0, 0, m_artSize.cx, m_artSize.cy, SRCCOPY);
    SetStretchBltMode(dc, mode);
  }
  // A bitmap can be selected into one device context at a time, so it is taken out again for the
  // next paint.
  SelectObject(memory, old);
  DeleteDC(memory);
}

LRESULT SplashWindow::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hwnd, &ps);
  if (dc) Paint(dc);
  EndPaint(m_hwnd, &ps);
  return 0;
}

// AnimateWindow has the window draw itself through this message during a fade; without it the
// picture would be missing from the animation.
LRESULT SplashWindow::OnPrintClient(UINT, WPARAM wParam, LPARAM, bool&) {
  Paint(reinterpret_cast<HDC>(wParam));
  return 0;
}

// Reports the background as erased. The picture covers the whole client area, and filling it
// beforehand would flicker.
LRESULT SplashWindow::OnEraseBackground(UINT, WPARAM, LPARAM, bool&) { return 1; }

// The bar needs the style before the marquee can start, and the marquee is stopped before the
// style is taken away.
void SplashWindow::SetMarquee(bool on) {
  HWND bar = ProgressBar();
  LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
  if (on) {
    SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
  } else {
    SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  }
}

void SplashWindow::Reset() {
  SetWindowTextW(StepLabelWindow(), L"");
  SetMarquee(false);
  SendMessageW(ProgressBar(), PBM_SETRANGE32, 0, 0);
  SendMessageW(ProgressBar(), PBM_SETPOS, 0, 0);
}

// A known total gives a bar that counts: after StartTask(5) and AddProgress(2) it stands at 2 of
// 5. Zero or less means an unknown length and gives the moving marquee.
void SplashWindow::StartTask(int totalUnits) {
  HWND bar = ProgressBar();
  if (totalUnits > 0) {
    SetMarquee(false);
    SendMessageW(bar, PBM_SETRANGE32, 0, totalUnits);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
  } else {
    SendMessageW(bar, PBM_SETRANGE32, 0, 0);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
    SetMarquee(true);
  }
}

void SplashWindow::AddProgress(int units) { SendMessageW(ProgressBar(), PBM_DELTAPOS, static_cast<WPARAM>(units), 0); }

void SplashWindow::FinishTask() {
  HWND bar = ProgressBar();
  SetWindowTextW(StepLabelWindow(), L"");
  if (GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) {
    SetMarquee(false);
    // A marquee has no end position, so a range of 0 to 1 with the position at 1 shows a full bar.
    SendMessageW(bar, PBM_SETRANGE32, 0, 1);
    SendMessageW(bar, PBM_SETPOS, 1, 0);
  } else {
    // PBM_GETRANGE with FALSE returns the upper limit, so a bar at 3 of 5 jumps to 5.
    SendMessageW(bar, PBM_SETPOS, SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 0);
  }
  if (AppLogOn(kLogDebug)) {
    KEL_LogPrint("splash: finished with the bar at %d of %d", static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)),
                 static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0)));
  }
  // Must stay last: it destroys the label and the bar used above.
  Close();
}

// "Loading" and "Skins" give "Loading: Skins"; one of them alone stands without the colon, and
// when both are empty the waiting text from the resources is used.
std::wstring SplashWindow::LabelText(const std::wstring& taskLabel, const std::wstring& stepLabel) {
  std::wstring text = taskLabel;
  if (!stepLabel.empty()) {
    if (!text.empty()) text += L": ";
    text += stepLabel;
  }
  if (text.empty()) text = winkit::LoadResourceString(IDS_SPLASH_WAIT);
  return text;
}

void SplashWindow::ShowLabels(const std::wstring& taskLabel, const std::wstring& stepLabel) {
  const std::wstring text = LabelText(taskLabel, stepLabel);
  SetWindowTextW(StepLabelWindow(), text.c_str());
  if (AppLogOn(kLogDebug)) LogLabels(text);
}

void SplashWindow::LogLabels(const std::wstring& stepText) const {
  std::string line = "splash:";
  for (int i = 0; i < 3; ++i) line += " [" + Utf8(winkit::WindowText(m_labels[i].Handle())) + "]";
  line += " [" + Utf8(stepText) + "] bar " + std::to_string(SendMessageW(ProgressBar(), PBM_GETPOS, 0, 0));
  line += ", " + std::to_string(FirstPaintLog::SinceProcessStart()) + " ms after the process started";
  // The text goes through "%s", so a percent sign in a label is not read as a format.
  KEL_LogPrint("%s", line.c_str());
}

}  // namespace tovemo
