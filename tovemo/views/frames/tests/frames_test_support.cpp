/*
 * Sets up the process the frames tests run in and gives them their shared windows and checks. A
 * global test environment, registered during static initialisation, brings up common controls, the
 * resource module, COM and the component runtime before the first test and takes them down after
 * the last. Tests then parent their frames in a window from TestParent, read back what a
 * RecordingView was sent, and compare toolbar pixels with those of the header behind. The one
 * static host is shared by the whole process, so a repository set on it stays until it is replaced
 * or withdrawn.
 */
#include "frames_test_support.h"

#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "repository_fixture.h"
#include "screen.h"
#include "view_messages.h"
#include "winkit/common_controls.h"
#include "winkit/window_module.h"

namespace frames_test {
namespace {

// Builds the path from the directory service's "CurProcD" entry plus the file name, then hands
// that file to the component registrar. The first failing step's code is returned, so the caller's
// assertion shows it.
qvresult RegisterModule(const char* fileName) {
  kelcore::InterfacePtr<qvIServiceManager> services;
  qvresult rv = KEL_GetServices(services.Receive());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIProperties> directory;
  rv = services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                        directory.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIFile> file;
  rv = directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  qvStringContainer name;
  KEL_StringAlloc(&name, fileName, KEL_STRING_MEASURE, 0);
  rv = file->AppendNative(&name);
  // Freed before the result is checked, so the failing return does not leak the string.
  KEL_StringFree(&name);
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  rv = KEL_GetRegistrar(registrar.Receive());
  if (KEL_FAILED(rv)) return rv;
  return registrar->AutoRegister(file.Get());
}

}  // namespace

testsupport::TestHost& Host() {
  static testsupport::TestHost host;
  return host;
}

namespace {

class FramesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(winkit::InitCommonControlClasses());
    m_skinpak = LoadLibraryW(L"skinpak.dll");
    ASSERT_NE(m_skinpak, nullptr);
    winkit::WindowModule().SetResourceInstance(m_skinpak);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Must come before the loop below: RegisterModule gets its services and registrar from the
    // runtime started here. A failed ASSERT leaves SetUp at once, so later steps never run on a
    // half-made runtime.
    ASSERT_EQ(KEL_Init(&m_services, nullptr, nullptr, nullptr, 0), KEL_OK);
    for (const char* module : {"kelaux.dll", "image.dll", "repos.dll"}) {
      ASSERT_EQ(RegisterModule(module), KEL_OK) << module;
    }
  }
  void TearDown() override {
    // The static host outlives this environment, so its repository is withdrawn while the
    // component runtime is still up.
    Host().SetRepository(nullptr);
    KEL_Shutdown(m_services);
    CoUninitialize();
    winkit::WindowModule().SetResourceInstance(nullptr);
  }

 private:
  HMODULE m_skinpak = nullptr;
  qvIServiceManager* m_services = nullptr;
};

::testing::Environment* const g_registered = ::testing::AddGlobalTestEnvironment(new FramesEnvironment);

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Width and height are those of the client area. The class is registered on the first call; a
// failed registration leaves the atom zero, so the next call tries again.
HWND TestParent(int width, int height) {
  static ATOM atom = 0;
  if (!atom) {
    WNDCLASSW info = {};
    info.lpfnWndProc = ParentProc;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = L"TovemoFramesTestParent";
    info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    info.hCursor = LoadCursor(nullptr, IDC_ARROW);
    atom = RegisterClassW(&info);
  }
  RECT rect = {0, 0, width, height};
  // Grows the rectangle outwards, so left and top turn negative; the window size is therefore
  // taken as right - left and bottom - top.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExW(0, L"TovemoFramesTestParent", L"frames test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                         10, 10, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

bool RecordingView::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case tovemo::WM_ACTIVATEVIEW:
    case tovemo::WM_DEACTIVATEVIEW:
      events.push_back(message);
      result = 0;
      return true;
    case tovemo::WM_GETVIEWWINDOW:
      result = reinterpret_cast<LRESULT>(toolbar);
      return true;
    case WM_KEYDOWN:
      keys.push_back(wParam);
      result = 0;
      return true;
    case WM_COMMAND:
      // Recorded before forwarding, so the list also holds commands that the parent goes on to
      // handle.
      commands.push_back(LOWORD(wParam));
      result = forwardCommands ? SendMessageW(GetParent(window), message, wParam, lParam) : 0;
      return true;
  }
  return false;
}

bool SaveScreenshot(const std::wstring& name) {
  RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return testsupport::SaveScreenBmp(screen, name);
}

// The ASSERTs return early, so they all stand before the first GetDC; later failures are only
// recorded, and both device contexts get released.
void ExpectHeaderBehindToolbar(HWND header, HWND toolbar) {
  ASSERT_TRUE(IsWindowVisible(toolbar));
  ASSERT_EQ(GetParent(toolbar), header);
  RECT client = {}, bar = {};
  GetClientRect(header, &client);
  GetWindowRect(toolbar, &bar);
  // Two points convert the whole rectangle from screen to header client coordinates, which the
  // pixel lookups below rely on.
  MapWindowPoints(nullptr, header, reinterpret_cast<POINT*>(&bar), 2);
  // Above the toolbar the header shows nothing but its background.
  ASSERT_GT(bar.top, client.top);
  EXPECT_GE(bar.left, client.left);
  EXPECT_LE(bar.right, client.right);
  EXPECT_LE(bar.bottom, client.bottom);

  const COLORREF unpainted = RGB(255, 0, 255);
  HDC toolbarDc = GetDC(toolbar);
  RECT whole = {0, 0, bar.right - bar.left, bar.bottom - bar.top};
  HBRUSH brush = CreateSolidBrush(unpainted);
  FillRect(toolbarDc, &whole, brush);
  DeleteObject(brush);
  // RDW_UPDATENOW repaints before the call returns, so any pixel the toolbar leaves alone still
  // has the fill colour when read.
  RedrawWindow(toolbar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

  HDC headerDc = GetDC(header);
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  int plain = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON button = {};
    RECT item = {};
    if (!SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) ||
        !SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item))) {
      ADD_FAILURE() << "button " << i << " cannot be read";
      continue;
    }
    // Separators, checked and pressed buttons draw over their whole cell.
    if ((button.fsStyle & BTNS_SEP) || (button.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED | TBSTATE_HIDDEN))) continue;
    ++plain;
    // A rectangle's bottom is exclusive: for an item from 0 to 22 the last row is 21.
    const int y = item.bottom - 1;
    for (int x = item.left; x < item.right; ++x) {
      COLORREF shown = GetPixel(toolbarDc, x, y);
      // Takes the header pixel in the same column, one row above the toolbar: with bar.left 4,
      // bar.top 3 and x 10 that is (14, 2). The background may vary across columns, but must be
      // the same in both rows.
      COLORREF background = GetPixel(headerDc, bar.left + x, bar.top - 1);
      if (shown != background) {
        ADD_FAILURE() << "button " << i << " at (" << x << ", " << y << ") shows " << std::hex << shown
                      << " where the header shows " << background;
        // One failure per button is enough; the outer loop goes on with the next.
        break;
      }
    }
  }
  // Without this, a toolbar whose buttons were all skipped would pass with no pixel compared.
  EXPECT_GT(plain, 0) << "no plain button to look under";
  ReleaseDC(header, headerDc);
  ReleaseDC(toolbar, toolbarDc);
}

}  // namespace frames_test
