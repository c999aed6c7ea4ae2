// The main frame as the program makes it: real children (net bar, status
// bar, splitter, navigator with ui's view and skinpak's page, the view
// frames), a seeded repository, a node of ui.dll against the loopback
// service. Modal windows the frame opens are worked from a thread timer.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "album_view_frame_container.h"
#include "account_rules.h"
#include "category_info_pane.h"
#include "category_view_frame.h"
#include "fake_views.h"
#include "frame_messages.h"
#include "frame_test_support.h"
#include "frames_test_support.h"
#include "instance_probe.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "main_frame_window.h"
#include "modal_driver.h"
#include "operation_base.h"
#include "own_windows.h"
#include "progress_dialog.h"
#include "pump.h"
#include "repository_fixture.h"
#include "repository_navigator_window.h"
#include "running_service.h"
#include "shell_messages.h"
#include "skinpak/account_ids.h"
#include "skinpak/frame_ids.h"
#include "skinpak/resource_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "thumb_messages.h"
#include "thumbnail_tab_view.h"
#include "version_check.h"
#include "test_dpi.h"
#include "winkit/com_ptr.h"
#include "winkit/dpi.h"
#include "winkit/message_loop.h"
#include "winkit/posted_records.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace {

using testsupport::ModalDriver;
using testsupport::PumpUntil;
using frametest::StateOf;

std::vector<std::wstring> g_opened;
// Stands in for the launcher, so no browser starts. The addresses go to a global because the frame
// takes a plain function pointer; SetUp empties the list for each test.
bool RecordOpen(const wchar_t* url) {
  g_opened.push_back(url);
  return true;
}

// Pixels top down as 0x00RRGGBB, kClear where they are transparent.
constexpr DWORD kClear = 0xFFFFFFFF;

// GetDIBits converts whatever format the bitmap has to 32 bits a pixel, so that icons, masks and
// strips can be compared with each other. An empty result means the bitmap could not be read in
// full.
std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int width, int height) {
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height, 0);
  BITMAPINFO request = {};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = width;
  // A negative height asks for the top row first, so pixel (x, y) stands at y * width + x.
  request.bmiHeader.biHeight = -height;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(nullptr);
  if (GetDIBits(screen, bitmap, 0, height, pixels.data(), &request, DIB_RGB_COLORS) != height) pixels.clear();
  ReleaseDC(nullptr, screen);
  // Without the top byte two equal colours compare equal whatever stood there, and no pixel can be
  // mistaken for kClear.
  for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

// An icon's pixels and its size (it is square).
std::vector<DWORD> IconPixels(HICON icon, int& size) {
  std::vector<DWORD> pixels;
  ICONINFO info = {};
  size = 0;
  if (!GetIconInfo(icon, &info)) return pixels;
  BITMAP bitmap = {};
  // An icon without a colour bitmap, or one that is not square, leaves size 0 and no pixels, which
  // the callers' size checks then report.
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) && bitmap.bmWidth == bitmap.bmHeight) {
    size = bitmap.bmWidth;
    pixels = BitmapPixels(info.hbmColor, size, size);
    std::vector<DWORD> mask = BitmapPixels(info.hbmMask, size, size);
    // A set mask bit means transparent. BitmapPixels turns it into white, 0xFFFFFF, and an unset
    // bit into 0, so every nonzero value marks a clear pixel.
    for (size_t i = 0; i < pixels.size() && i < mask.size(); ++i)
      if (mask[i]) pixels[i] = kClear;
  }
  // GetIconInfo creates both bitmaps for the caller, so they are deleted here on every path that
  // got them.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return pixels;
}

// The first cell of an animation strip drawn at `size`, magenta clear.
std::vector<DWORD> StripCell(UINT bitmapId, int size) {
  // LR_CREATEDIBSECTION keeps the colours as they are in the resource. Converted to the screen's
  // format, magenta might no longer be exactly 0xFF00FF and the test for clear pixels below would
  // miss it.
  HBITMAP strip = static_cast<HBITMAP>(LoadImageW(winkit::WindowModule().ResourceInstance(), MAKEINTRESOURCEW(bitmapId),
                                                  IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP bitmap = {};
  std::vector<DWORD> cell;
  // The height of the strip is the size of its cells, so a strip drawn for another size gives an
  // empty cell.
  if (strip && GetObjectW(strip, sizeof bitmap, &bitmap) && bitmap.bmHeight == size) {
    std::vector<DWORD> pixels = BitmapPixels(strip, bitmap.bmWidth, size);
    for (int y = 0; y < size && !pixels.empty(); ++y)
      for (int x = 0; x < size; ++x) {
        // The step from row to row is the width of the whole strip, not of the cell. With four
        // cells of 16 the strip is 64 wide, and pixel (2, 1) of the first cell is at 1 * 64 + 2 =
        // 66.
        DWORD pixel = pixels[static_cast<size_t>(y) * bitmap.bmWidth + x];
        cell.push_back(pixel == 0xFF00FF ? kClear : pixel);
      }
  }
  if (strip) DeleteObject(strip);
  return cell;
}

// The pixels of the entry of icon `iconId` drawn at `size`, or nothing.
std::vector<DWORD> DrawnIcon(UINT iconId, int size) {
  HMODULE resources = winkit::WindowModule().ResourceInstance();
  HRSRC group = FindResourceW(resources, MAKEINTRESOURCEW(iconId), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  BYTE* directory = group ? static_cast<BYTE*>(LockResource(LoadResource(resources, group))) : nullptr;
  // The lookup answers with the entry that fits best, which need not have the size asked for; the
  // check of the header below sorts those out.
  int entry = directory ? LookupIconIdFromDirectoryEx(directory, TRUE, size, size, 0) : 0;
  HRSRC image = entry ? FindResourceW(resources, MAKEINTRESOURCEW(entry), MAKEINTRESOURCEW(3) /* RT_ICON */) : nullptr;
  std::vector<DWORD> pixels;
  // The size check keeps the read of the header inside the resource.
  if (!image || SizeofResource(resources, image) < sizeof(BITMAPINFOHEADER)) return pixels;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(resources, image)));
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  // Just an entry of exactly this width with 32-bit colour can be compared pixel for pixel. For
  // anything else the caller gets an empty vector, never a scaled drawing.
  if (header->biWidth != size || header->biBitCount != 32) return pixels;
  // The colour rows follow the header with the bottom row first. Reading from the last row back
  // gives the top-down order of IconPixels: at size 16 the first pixel taken is index 15 * 16 =
  // 240.
  const DWORD* bottomUp = reinterpret_cast<const DWORD*>(data + header->biSize);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) {
      DWORD pixel = bottomUp[y * size + x];
      // Alpha 0 counts as clear. Any other alpha is dropped and the colour kept, which is the form
      // IconPixels returns.
      pixels.push_back(pixel >> 24 ? pixel & 0xFFFFFF : kClear);
    }
  return pixels;
}

// Reads part 0 of the bar. SB_GETTEXTW is not told the buffer's length, so the texts the tests put
// there must stay under 512 characters.
std::wstring StatusText(HWND status) {
  wchar_t text[512] = {};
  SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  return text;
}

RECT ChildRect(HWND parent, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  // The rectangle is passed as its two corner points, which turns screen coordinates into those of
  // the parent's client area, where the layout is checked.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// An empty string can also mean that the clipboard could not be opened or holds no text. The data
// handle stays the clipboard's, so it is unlocked but not freed.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const wchar_t* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void SetClipboardText(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  // Once SetClipboardData has taken the block it belongs to the system, so it is not freed here.
  // The block must be movable memory and unlocked by then.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// A null resource gives -1, so a wait can compare ids even before the frame has a resource to
// show.
int64 IdOf(repos::IResource* resource) {
  int64 id = -1;
  if (resource) resource->GetId(&id);
  return id;
}

// Runs until a cancel is asked for (bounded at 20 s), then reports it.
class WaitForCancelOperation final : public tovemo::OperationBase {
 public:
  // Set first in Run, so that the driver can hold back the close until the operation is really
  // under way.
  bool started = false;

 protected:
  void Run() override {
    started = true;
    // The loop does not ask for a cancel itself: leaving it early rests on Worked(0), called about
    // every 20 ms. Without a cancel, 1000 rounds of 20 ms give the 20 s bound.
    for (int i = 0; i < 1000; ++i) {
      Worked(0);
      Sleep(20);
    }
  }
};

// Options of the service the next fixture starts.
std::string g_serviceOptions;

// Runs the real frame against a service and a repository of its own for each test. SetUp connects
// the host to them but makes no window, so a test can still change settings before it calls
// CreateFrame. The members' order matters: the frame is declared last and so destroyed first,
// while the host it refers to, the views and the message loop still exist.
class MainFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(frametest::EnsureNetModule(), KEL_OK);
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    ASSERT_TRUE(m_seed.Ready());
    // Uses up the changes that the seeding caused, until none comes any more, so that a test sees
    // just the changes it makes itself.
    while (m_seed.Changes().Next(300)) {
    }
    m_host.m_frameServices = &m_views;
    m_host.m_repository = m_seed.Repository();
    // The service picks its ports at run time, so the service file is written here, before the
    // node and the frame exist.
    m_host.UseService(m_service.WebPort(), m_service.RegistrationPort());
    HRESULT made = S_OK;
    m_host.m_node = frametest::MakeNode(m_service.NodePort(), &made);
    ASSERT_TRUE(m_host.m_node) << std::hex << made;
    // The loop is registered but not run: PumpUntil takes the messages, and Idle() runs the idle
    // handlers when a test wants them.
    winkit::WindowModule().AddMessageLoop(&m_loop);
    g_opened.clear();
  }

  void TearDown() override {
    INodeDispatch* node = m_host.m_node.Get();
    // An online node is signed out first and given up to 10 s, so that it is not torn down in the
    // middle of a session.
    if (node && StateOf(node) == _NodeState_Online) {
      node->SignOut();
      PumpUntil([&] { return StateOf(node) == _NodeState_Offline; }, 10000);
    }
    // Some tests have closed the frame by now, so only a live window is destroyed.
    if (m_frame.IsWindow()) DestroyWindow(m_frame.Handle());
    // A condition that is never true makes PumpUntil pump for the whole time. The tests use this
    // form wherever they let things settle or show that nothing happens.
    PumpUntil([] { return false; }, 50);
    winkit::WindowModule().RemoveMessageLoop();
    m_host.m_frameServices = nullptr;
  }

  // A fatal assertion in here returns from this method but not from the test, which is why the
  // tests wrap the call in ASSERT_NO_FATAL_FAILURE. Settings that the frame reads when it is made,
  // such as the hot key, have to be changed before the call.
  void CreateFrame() {
    ASSERT_NE(m_frame.Create(SW_SHOWNORMAL), nullptr);
    // Known only once the window exists, so while Create runs the host still answers null for the
    // application window.
    m_host.m_appWindow = m_frame.Handle();
    m_frame.SetUrlLauncher(&RecordOpen);
    // A fixed place and size, so that the layout does not depend on where the system puts a new
    // window.
    MoveWindow(m_frame.Handle(), 20, 20, 900, 600, TRUE);
    ShowWindow(m_frame.Handle(), SW_SHOWNORMAL);
    UpdateWindow(m_frame.Handle());
    ASSERT_NE(m_frame.Navigator()->View(), nullptr);
    ASSERT_EQ(m_frame.Navigator()->View()->Load(), S_OK);
    PumpUntil([] { return false; }, 300);
  }

  // Takes the waiting messages first and runs the idle handlers after them, as a message loop
  // does. Command states are brought up to date here, and a close or a newer version that was
  // remembered under a modal window is acted on here, so tests call this before they check either.
  void Idle() {
    PumpUntil([] { return false; }, 30);
    m_loop.RunIdleHandlers();
  }

  bool Enabled(UINT id) const { return m_frame.UpdateUiMap().IsEnabled(id); }

  // Selects through the navigator's view and waits for the frame to show the pane.
  void SelectAlbum(repos::IAlbum* album) {
    ASSERT_EQ(m_frame.Navigator()->View()->SelectAlbum(IdOf(album)), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return m_frame.Splitter().Pane(1) == m_frame.AlbumContainer().Handle(); }));
  }
  void SelectCategory(repos::ICategory* category) {
    ASSERT_EQ(m_frame.Navigator()->View()->SelectCategory(IdOf(category)), S_OK);
    // The category frame may already be in the pane with another category, so the pane alone would
    // not prove the change. The id of its resource has to match too.
    ASSERT_TRUE(PumpUntil([&] {
      return m_frame.Splitter().Pane(1) == m_frame.CategoryFrame().Handle() &&
             IdOf(m_frame.CategoryFrame().Resource()) == IdOf(category);
    }));
  }

  // The options are read when the fixture is constructed, so a suite that needs others sets them
  // in SetUpTestSuite, before its first fixture.
  RunningService m_service{g_serviceOptions};
  frames_test::SeededRepository m_seed{2};
  frametest::TestFrameHost m_host;
  // The fake information views with the program's thumbnail tab; the
  // operations under the progress dialog.
  frames_test::FakeViewServices m_views{m_host, &tovemo::MakeThumbnailTabView, nullptr};
  winkit::MessageLoop m_loop;
  tovemo::MainFrameWindow m_frame{m_host};
};

// At each size the tray is asked for, its icons and all four frames have
// that size: the drawn sizes pixel for pixel from their drawing, the sizes
// between and above scaled from the next larger drawing.
TEST(TrayIconArt, LoadsAtTheAskedSizeFromTheDrawingOfThatSizeOrTheNextLarger) {
  for (int size : {16, 20, 24, 32, 28, 40}) {
    SCOPED_TRACE(size);
    tovemo::TrayIcon tray;
    ASSERT_TRUE(tray.LoadIcons(size));
    ASSERT_EQ(tray.FrameCount(), 4u);
    // Pixels can be compared only where a drawing of exactly this size exists. For the other sizes
    // the drawings stay empty.
    const bool drawn = tovemo::TrayArtFor(size).drawnSize == size;
    const struct {
      HICON icon;
      std::vector<DWORD> drawing;
    } art[] = {{tray.OfflineIcon(), drawn ? DrawnIcon(IDI_TRAY_OFFLINE, size) : std::vector<DWORD>()},
               {tray.OnlineIcon(), drawn ? DrawnIcon(IDI_TRAY_ONLINE, size) : std::vector<DWORD>()},
               {tray.Frame(0), drawn ? StripCell(tovemo::TrayArtFor(size).bitmapId, size) : std::vector<DWORD>()},
               {tray.Frame(3), std::vector<DWORD>()}};
    for (const auto& one : art) {
      int loadedSize = 0;
      std::vector<DWORD> pixels = IconPixels(one.icon, loadedSize);
      EXPECT_EQ(loadedSize, size);
      // Where the drawing is empty the size is the whole check. This holds for scaled sizes and
      // for frame 3, because StripCell reads just the first cell of a strip.
      if (drawn && !one.drawing.empty()) {
        EXPECT_TRUE(pixels == one.drawing);
      }
    }
  }
}

TEST_F(MainFrame, LaysOutNetBarSplitterAndStatusBarAndAnswersTheProbe) {
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  wchar_t className[64] = {};
  GetClassNameW(frame, className, 64);
  EXPECT_STREQ(className, L"TovemoMainFrameWindow");
  EXPECT_EQ(winkit::WindowText(frame), winkit::LoadResourceString(IDS_PROGRAM_TITLE));
  EXPECT_NE(GetMenu(frame), nullptr);
  // Without the restore value in wParam the probe is answered and nothing else.
  EXPECT_EQ(static_cast<DWORD>(SendMessageW(frame, kInstanceProbeMessage, 0, 0)), kInstanceProbeAck);

  RECT client;
  GetClientRect(frame, &client);
  RECT bar = ChildRect(frame, m_frame.NetBar().Handle());
  HWND status = m_frame.StatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(GetDlgCtrlID(status), 59393);
  EXPECT_EQ(StatusText(status), winkit::LoadResourceString(IDS_IDLE_MESSAGE));
  RECT statusRect = ChildRect(frame, status);
  RECT splitter = ChildRect(frame, m_frame.Splitter().Handle());
  // Net bar, splitter and status bar have to fill the client area from top to bottom without a
  // gap: each one starts where the one above ends, and the last ends with the client area.
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.right - bar.left, client.right);
  EXPECT_EQ(bar.bottom - bar.top, m_frame.NetBar().Height());
  EXPECT_EQ(statusRect.bottom, client.bottom);
  EXPECT_EQ(splitter.top, bar.bottom);
  EXPECT_EQ(splitter.bottom, statusRect.top);
  EXPECT_EQ(splitter.right - splitter.left, client.right);

  // Navigator left, the category frame right, the album container hidden.
  EXPECT_EQ(m_frame.Splitter().Pane(0), m_frame.Navigator()->Handle());
  EXPECT_EQ(m_frame.Splitter().Pane(1), m_frame.CategoryFrame().Handle());
  EXPECT_TRUE(IsWindowVisible(m_frame.CategoryFrame().Handle()));
  EXPECT_FALSE(IsWindowVisible(m_frame.AlbumContainer().Handle()));
  // 3 and 200 at 96 DPI.
  EXPECT_EQ(m_frame.Splitter().BarWidth(), winkit::ScaleForDpi(3));
  EXPECT_EQ(m_frame.Splitter().MinimumPaneSize(), winkit::ScaleForDpi(200));
  // Set at creation as a quarter of the client less 5; the frame then grew.
  EXPECT_GE(m_frame.Splitter().SplitterPos(), 200);
  RECT navigator = ChildRect(m_frame.Splitter().Handle(), m_frame.Navigator()->Handle());
  RECT view = ChildRect(m_frame.Splitter().Handle(), m_frame.CategoryFrame().Handle());
  // The splitter's position is the right edge of the navigator, and the bar lies between the
  // panes. With the position at 220 and a bar of 3, the right pane starts at 223.
  EXPECT_EQ(navigator.right, m_frame.Splitter().SplitterPos());
  EXPECT_EQ(view.left, navigator.right + m_frame.Splitter().BarWidth());

  // The checks of the two bars, the sink on the node, the tray's offline row.
  EXPECT_TRUE(m_frame.UpdateUiMap().IsChecked(ID_VIEW_NET_BAR));
  EXPECT_TRUE(m_frame.UpdateUiMap().IsChecked(ID_VIEW_STATUS_BAR));
  // 0xFEFEFEFE is the cookie's value while no sink is connected; the tests of the clean-up see it
  // come back.
  EXPECT_NE(m_frame.SinkCookie(), 0xFEFEFEFEu);
  EXPECT_EQ(m_frame.Tray().Tip(), winkit::LoadResourceString(IDS_TRAY_OFFLINE));
  EXPECT_EQ(m_frame.Tray().CurrentIcon(), m_frame.Tray().OfflineIcon());
  EXPECT_EQ(m_frame.Tray().FrameCount(), 4u);
  // The system asks for the DPI's icon size (16 at 96, 24 at 144), and the
  // state icons and the animation's frames are the art drawn at that size,
  // pixel for pixel (a stretched smaller drawing would differ).
  const int traySize = GetSystemMetrics(SM_CXSMICON);
  EXPECT_EQ(traySize, winkit::ScaleForDpi(16));
  const struct {
    HICON icon;
    std::vector<DWORD> drawn;
  } trayArt[] = {{m_frame.Tray().OfflineIcon(), DrawnIcon(IDI_TRAY_OFFLINE, traySize)},
                 {m_frame.Tray().OnlineIcon(), DrawnIcon(IDI_TRAY_ONLINE, traySize)},
                 {m_frame.Tray().Frame(0), StripCell(tovemo::TrayArtFor(traySize).bitmapId, traySize)}};
  for (const auto& art : trayArt) {
    int size = 0;
    std::vector<DWORD> pixels = IconPixels(art.icon, size);
    EXPECT_EQ(size, traySize);
    // IconPixels and DrawnIcon both answer a failure with an empty vector, so without this check
    // two failures would compare as equal art.
    ASSERT_FALSE(art.drawn.empty());
    EXPECT_TRUE(pixels == art.drawn);
  }

  // Never smaller than 640 x 400 at 96 DPI, scaled above.
  MoveWindow(frame, 20, 20, 300, 200, TRUE);
  RECT small;
  GetWindowRect(frame, &small);
  EXPECT_EQ(small.right - small.left, winkit::ScaleForDpi(640));
  EXPECT_EQ(small.bottom - small.top, winkit::ScaleForDpi(400));
  MoveWindow(frame, 20, 20, 900, 600, TRUE);

  // The status-bar toggle hides the bar and gives its room to the splitter.
  SendMessageW(frame, WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
  EXPECT_FALSE(IsWindowVisible(status));
  EXPECT_FALSE(m_frame.UpdateUiMap().IsChecked(ID_VIEW_STATUS_BAR));
  // Read again, because the frame was resized since the first time.
  GetClientRect(frame, &client);
  EXPECT_EQ(ChildRect(frame, m_frame.Splitter().Handle()).bottom, client.bottom);
  SendMessageW(frame, WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
  EXPECT_TRUE(IsWindowVisible(status));

  // Runs only when the environment variable is set, and adds almost two seconds. The forced redraw
  // and the wait after it give all children time to paint before the picture is taken.
  if (getenv("TOVEMO_FRAME_SCREENSHOTS")) {
    SelectAlbum(m_seed.Album());
    PumpUntil([] { return false; }, 1500);
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 300);
    frames_test::SaveScreenshot(L"main-frame.bmp");
  }
}

// Walks one frame through offline, online, three kinds of selection, hidden and offline again.
// After nearly every change Idle() has to run before the states are read, since they would
// otherwise still be those of the step before.
TEST_F(MainFrame, CommandStatesFollowTheNodeAndTheSelection) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  Idle();
  // Offline: only signing in; the frame is visible, so no restore.
  EXPECT_TRUE(Enabled(ID_NET_SIGN_IN_SHEET));
  for (UINT id : std::vector<UINT>{ID_NET_SIGN_OUT, ID_NET_CANCEL_SIGN_IN, ID_NET_OPEN_PAGE, ID_NET_COPY_ADDRESS,
                                   ID_NET_CHANGE_PASSWORD, ID_APP_RESTORE}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  HWND netToolbar = m_frame.NetBar().Toolbar();
  EXPECT_TRUE(SendMessageW(netToolbar, TB_ISBUTTONENABLED, ID_NET_SIGN_IN_SHEET, 0));
  EXPECT_FALSE(SendMessageW(netToolbar, TB_ISBUTTONENABLED, ID_NET_SIGN_OUT, 0));

  // The node is signed in directly and not by a command of the frame, so the frame must learn of
  // the new state from the node.
  ASSERT_TRUE(frametest::SignUpAndSignIn(m_host.m_node.Get(), L"frame-user-1", L"secret-1"));
  Idle();
  for (UINT id : std::vector<UINT>{ID_NET_SIGN_OUT, ID_NET_OPEN_PAGE, ID_NET_COPY_ADDRESS, ID_NET_CHANGE_PASSWORD}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_FALSE(Enabled(ID_NET_SIGN_IN_SHEET));
  EXPECT_FALSE(Enabled(ID_NET_CANCEL_SIGN_IN));
  EXPECT_TRUE(SendMessageW(netToolbar, TB_ISBUTTONENABLED, ID_NET_SIGN_OUT, 0));
  // The tray names the signed-in user.
  EXPECT_EQ(m_frame.Tray().Tip(), winkit::LoadResourceString(IDS_TRAY_ONLINE) + L" frame-user-1");
  EXPECT_EQ(m_frame.Tray().CurrentIcon(), m_frame.Tray().OnlineIcon());
  EXPECT_FALSE(m_frame.Tray().Animating());

  // An album: rename and delete, in the menu map and the navigator's toolbar.
  HWND navToolbar = m_frame.Navigator()->Toolbar();
  ASSERT_NO_FATAL_FAILURE(SelectAlbum(m_seed.Album()));
  Idle();
  EXPECT_TRUE(Enabled(ID_RENAME_SELECTION));
  EXPECT_TRUE(Enabled(ID_DELETE_SELECTION));
  EXPECT_TRUE(SendMessageW(navToolbar, TB_ISBUTTONENABLED, ID_DELETE_SELECTION, 0));
  EXPECT_EQ(IdOf(m_frame.AlbumContainer().Resource()), IdOf(m_seed.Album()));
  EXPECT_TRUE(IsWindowVisible(m_frame.AlbumContainer().Handle()));
  EXPECT_FALSE(IsWindowVisible(m_frame.CategoryFrame().Handle()));

  // The main category (id 0 or below): rename only.
  repos::ICategory* main = nullptr;
  ASSERT_EQ(m_seed.Repository()->GetMainCategory(&main), KEL_OK);
  // The raw pointer stays usable for the checks below because this holder keeps the category until
  // the test ends.
  kelcore::InterfacePtr<repos::ICategory> mainCategory = kelcore::InterfacePtr<repos::ICategory>::Adopt(main);
  // The rule under test depends on the id, so the seed's ids are checked first: 0 or below here,
  // above 0 for the user category further down.
  ASSERT_LE(IdOf(main), 0);
  ASSERT_NO_FATAL_FAILURE(SelectCategory(main));
  Idle();
  EXPECT_TRUE(Enabled(ID_RENAME_SELECTION));
  EXPECT_FALSE(Enabled(ID_DELETE_SELECTION));
  EXPECT_FALSE(SendMessageW(navToolbar, TB_ISBUTTONENABLED, ID_DELETE_SELECTION, 0));
  EXPECT_FALSE(IsWindowVisible(m_frame.AlbumContainer().Handle()));

  // A user category: both.
  ASSERT_GT(IdOf(m_seed.Category()), 0);
  ASSERT_NO_FATAL_FAILURE(SelectCategory(m_seed.Category()));
  Idle();
  EXPECT_TRUE(Enabled(ID_DELETE_SELECTION));
  EXPECT_TRUE(SendMessageW(navToolbar, TB_ISBUTTONENABLED, ID_DELETE_SELECTION, 0));

  // Hidden in the tray, the restore command is offered.
  ShowWindow(m_frame.Handle(), SW_HIDE);
  Idle();
  EXPECT_TRUE(Enabled(ID_APP_RESTORE));
  SendMessageW(m_frame.Handle(), WM_COMMAND, ID_APP_RESTORE, 0);
  EXPECT_TRUE(IsWindowVisible(m_frame.Handle()));

  // Signed out: offline again in the tray.
  m_host.m_node->SignOut();
  ASSERT_TRUE(PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Offline; }, 10000));
  // The node can be offline before the frame has handled the news, so the tray gets 100 ms to
  // follow.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(m_frame.Tray().Tip(), winkit::LoadResourceString(IDS_TRAY_OFFLINE));
  EXPECT_EQ(m_frame.Tray().CurrentIcon(), m_frame.Tray().OfflineIcon());
}

TEST_F(MainFrame, WithNothingSelectedTheCategoryFrameShowsTheMainCategoryAndFollowsItsAlbums) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  repos::ICategory* raw = nullptr;
  ASSERT_EQ(m_seed.Repository()->GetMainCategory(&raw), KEL_OK);
  kelcore::InterfacePtr<repos::ICategory> main = kelcore::InterfacePtr<repos::ICategory>::Adopt(raw);
  const int64 mainId = IdOf(main.Get());
  // Starts with a value other than the expected one, so that the check fails if the view writes
  // nothing.
  RepositorySelectionTypeEnum selection = _RepositorySelection_Album;
  ASSERT_EQ(m_frame.Navigator()->View()->get_SelectionType(&selection), S_OK);
  ASSERT_EQ(selection, _RepositorySelection_None);
  // At start: the main category, its name as the caption, its page loaded.
  EXPECT_EQ(m_frame.Splitter().Pane(1), m_frame.CategoryFrame().Handle());
  EXPECT_EQ(IdOf(m_frame.CategoryFrame().Resource()), mainId);
  EXPECT_EQ(frames_test::Utf8(m_frame.CategoryFrame().Header().Caption()), frames_test::NameOf(main.Get()));
  frames_test::FakeViewRecord* page = frames_test::LastView(tovemo::InfoViewKind::kCategory);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->LastResourceId(), mainId);

  // The first album made in it loads the page again with the new count.
  const int puts = page->resourcePuts;
  testsupport::TempFolder folder;
  EXPECT_TRUE(testsupport::WriteBmp(folder.Path() + L"\\one.bmp", 40, 30, RGB(200, 40, 40)));
  kelcore::InterfacePtr<repos::IAlbumInfo> info;
  KEL::CreateByCid(repos::kAlbumInfoCid, info.Receive());
  frames_test::Text name("First");
  // The album is made through the repository and not through the frame, so the frame has to notice
  // the change by itself.
  info->SetName(name.Get());
  info->SetLocation(frames_test::PathOf(folder.Path()).Get());
  info->SetCategoryId(mainId);
  kelcore::InterfacePtr<repos::IAlbum> first;
  ASSERT_EQ(m_seed.Repository()->CreateAlbum(info.Get(), nullptr, first.Receive()), KEL_OK);
  EXPECT_TRUE(PumpUntil([&] { return page->resourcePuts > puts; }, 20000));
  EXPECT_EQ(page->LastResourceId(), mainId);
  uint32 albums = 0;
  ASSERT_EQ(m_frame.CategoryFrame().Pane().Resource()->GetAlbumCount(&albums), KEL_OK);
  EXPECT_EQ(albums, 1u);

  // The selected album removed leaves nothing selected: the main category again.
  ASSERT_NO_FATAL_FAILURE(SelectAlbum(first.Get()));
  ASSERT_EQ(first->Delete(nullptr), KEL_OK);
  EXPECT_TRUE(PumpUntil([&] { return m_frame.Splitter().Pane(1) == m_frame.CategoryFrame().Handle(); }, 20000));
  EXPECT_TRUE(IsWindowVisible(m_frame.CategoryFrame().Handle()));
  EXPECT_FALSE(IsWindowVisible(m_frame.AlbumContainer().Handle()));
  EXPECT_EQ(IdOf(m_frame.CategoryFrame().Resource()), mainId);
  // The count can lag behind the change of the pane, so it is polled. A failed call counts as not
  // yet.
  EXPECT_TRUE(PumpUntil([&] {
    return KEL_SUCCEEDED(m_frame.CategoryFrame().Pane().Resource()->GetAlbumCount(&albums)) && albums == 0;
  }, 20000));
}

// Signs up a real account first, so that the service refuses the password and not an unknown user.
TEST_F(MainFrame, BadUserClearsTheSavedPasswordAndReopensTheSignInSheet) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  ASSERT_TRUE(frametest::SignUpAndSignIn(m_host.m_node.Get(), L"frame-user-2", L"secret-2"));
  m_host.m_node->SignOut();
  ASSERT_TRUE(PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Offline; }, 10000));

  m_host.m_settings.m_username = L"frame-user-2";
  m_host.m_settings.m_password = L"not-the-password";
  bool sheetSeen = false;
  ModalDriver driver(20000);
  // The driver is set up before the command is sent, because the sheet runs a loop of its own and
  // the step has to be waiting by then.
  driver.Then("the sign-in sheet opens again", [&] {
    HWND page = testsupport::FindDialogWith(IDC_PASSWORD);
    if (!page) return false;
    sheetSeen = true;
    // The page found by its password field is a child of the sheet, so Cancel goes to its parent.
    // It is posted, so that this step has returned before the sheet starts to close.
    PostMessageW(GetParent(page), WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  SendMessageW(m_frame.Handle(), WM_COMMAND, ID_NET_SIGN_IN_SAVED, 0);
  // Ends on success and on failure alike, so that a step that failed is reported with its own text
  // and not as a bare timeout.
  ASSERT_TRUE(PumpUntil([&] { return driver.Finished() || !driver.Failure().empty(); }, 25000));
  EXPECT_TRUE(driver.Failure().empty()) << driver.Failure();
  EXPECT_TRUE(sheetSeen);
  // Just the password is forgotten, in the settings and in the node. The user name stays, so that
  // it need not be typed again.
  EXPECT_TRUE(m_host.m_settings.m_password.empty());
  EXPECT_EQ(m_host.m_settings.m_username, L"frame-user-2");
  winkit::Bstr password;
  m_host.m_node->get_password(password.Receive());
  EXPECT_TRUE(password.Text().empty());
}

TEST_F(MainFrame, AFailedSignInTellsTheUserButNotWhileAReconnectIsPending) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  ASSERT_TRUE(frametest::SignUpAndSignIn(m_host.m_node.Get(), L"frame-user-3", L"secret-3"));
  m_host.m_node->put_AutoReconnect(VARIANT_TRUE);

  // The service ends the session; the node's reconnect cannot reach it.
  ASSERT_EQ(m_service.Control("action=kick&user=frame-user-3&code=99"), 1);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Offline; }, 20000));
  // Changed only after the session has ended, so the sign-in and the kick used the real port and
  // the reconnect alone fails.
  m_host.m_node->put_RemotePort(1);
  HWND nodeWindow = testwindows::FindOwnWindowEvenHidden(L"TovemoNodeMessageWindow");
  ASSERT_NE(nodeWindow, nullptr);
  // Delivers the node's timer message at once, so the test does not depend on how long the node
  // waits before it reconnects.
  SendMessageW(nodeWindow, WM_TIMER, 1001, 0);
  ASSERT_TRUE(PumpUntil([&] {
    // Offline with a count of 1 or more is taken as an attempt made and failed, with another still
    // to come. A count below 0 means that no reconnect is pending.
    LONG count = -1;
    m_host.m_node->get_ReconnectCount(&count);
    return StateOf(m_host.m_node.Get()) == _NodeState_Offline && count >= 1;
  }, 20000));
  PumpUntil([] { return false; }, 500);
  // 0xFFFF is the id of the text in a message box, so a dialog that has this control is taken for
  // one.
  EXPECT_EQ(testsupport::FindDialogWith(0xFFFF), nullptr) << "a message box while a reconnect is pending";

  // Without a pending reconnect the same failure is shown.
  m_host.m_node->CancelSignIn();
  PumpUntil([&] {
    LONG count = 0;
    m_host.m_node->get_ReconnectCount(&count);
    return count < 0;
  }, 5000);
  LONG count = 0;
  m_host.m_node->get_ReconnectCount(&count);
  ASSERT_LT(count, 0);
  std::wstring shown;
  ModalDriver driver(20000);
  driver.Then("the failure is shown", [&] {
    HWND box = testsupport::FindDialogWith(0xFFFF);
    if (!box) return false;
    shown = testsupport::ItemText(box, 0xFFFF);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  // The result is posted by the test itself, so this part needs no real failed attempt and
  // concerns only what the frame does with it.
  PostMessageW(m_frame.Handle(), tovemo::WM_SIGNINRESULT, _NodeSignIn_NoConnection, 0);
  ASSERT_TRUE(PumpUntil([&] { return driver.Finished() || !driver.Failure().empty(); }, 25000));
  std::wstring expected;
  ASSERT_TRUE(tovemo::GetSignInStatusText(_NodeSignIn_NoConnection, expected));
  EXPECT_EQ(shown, expected);

  // Refused past the attempt limits with no retry to come: the sign-in sheet
  // opens and says why.
  std::wstring line;
  ModalDriver sheet(20000);
  sheet.Then("the sign-in sheet with the refusal", [&] {
    HWND page = testsupport::FindDialogWith(IDC_PASSWORD);
    if (!page) return false;
    // The line is read before Cancel goes out, because the page is gone afterwards.
    line = testsupport::ItemText(page, IDC_ERROR_LINE);
    PostMessageW(GetParent(page), WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  PostMessageW(m_frame.Handle(), tovemo::WM_SIGNINRESULT, _NodeSignIn_TooManyAttempts, 0);
  ASSERT_TRUE(PumpUntil([&] { return sheet.Finished() || !sheet.Failure().empty(); }, 25000));
  EXPECT_TRUE(sheet.Failure().empty()) << sheet.Failure();
  ASSERT_TRUE(tovemo::GetSignInStatusText(_NodeSignIn_TooManyAttempts, expected));
  EXPECT_EQ(line, expected);
}

TEST_F(MainFrame, EndOfSessionAndClosingCleanUpOnce) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  // The query only answers.
  EXPECT_EQ(SendMessageW(frame, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(m_frame.CleanUpCount(), 0);
  EXPECT_NE(m_frame.SinkCookie(), 0xFEFEFEFEu);
  EXPECT_EQ(StateOf(m_host.m_node.Get()), _NodeState_Offline);
  // A session that goes on changes nothing; the real end cleans up.
  SendMessageW(frame, WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(m_frame.CleanUpCount(), 0);
  EXPECT_EQ(m_host.m_endSessions, 0);
  SendMessageW(frame, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(m_frame.CleanUpCount(), 1);
  EXPECT_EQ(m_host.m_endSessions, 1);
  EXPECT_EQ(m_frame.SinkCookie(), 0xFEFEFEFEu);
  EXPECT_FALSE(m_frame.Tray().Shown());

  // Two closes in a row: the window goes once, the clean-up does not run again.
  PostMessageW(frame, WM_CLOSE, 0, 0);
  PostMessageW(frame, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame); }, 5000));
  EXPECT_EQ(m_frame.CleanUpCount(), 1);
}

// Has a message loop of its own because it must see WM_QUIT and its exit code.
TEST_F(MainFrame, ClosingTwiceCleansTheNodeAndTheFrameUpOnceAndQuitsWithOne) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  PostMessageW(frame, WM_CLOSE, 0, 0);
  PostMessageW(frame, WM_CLOSE, 0, 0);
  // Starts at -1, which also ends the loop's wait after 5 s as a failure: the check for 1 then
  // does not hold.
  int quitCode = -1;
  DWORD start = GetTickCount();
  while (quitCode < 0 && GetTickCount() - start < 5000) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // With an empty queue it sleeps for at most 10 ms, so the time limit is looked at again
      // without a busy loop.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    if (message.message == WM_QUIT) {
      quitCode = static_cast<int>(message.wParam);
      break;
    }
    DispatchMessageW(&message);
  }
  EXPECT_EQ(quitCode, 1);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(m_frame.CleanUpCount(), 1);
  EXPECT_EQ(m_frame.SinkCookie(), 0xFEFEFEFEu);
  EXPECT_FALSE(m_frame.Tray().Shown());
  // The node went through its clean-up.
  EXPECT_EQ(StateOf(m_host.m_node.Get()), _NodeState_Offline);
}

// The frame must not be destroyed while the progress dialog's loop still runs on its thread. The
// close is therefore remembered, the operation is cancelled, and the window goes at the next idle
// of the frame's own loop.
TEST_F(MainFrame, ACloseDuringAnOperationCancelsItAndWaitsForTheThreadsOwnLoop) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  kelcore::InterfacePtr<WaitForCancelOperation> operation(new WaitForCancelOperation);
  tovemo::ProgressDialog dialog(m_host, false);
  dialog.SetOperation(static_cast<tovemo::IOperation*>(operation.Get()), tovemo::ProgressDialog::kThreaded);
  bool closedUnderTheDialog = false;
  ModalDriver driver(20000);
  // Both conditions count: the operation has entered Run, and the frame has switched its interface
  // off. A close that came earlier would test another case.
  driver.Then("the operation runs", [&] { return operation->started && !m_frame.UserInterfaceEnabled(); })
      .Then("a close comes (as from the stop utility)", [&] {
        PostMessageW(frame, WM_CLOSE, 0, 0);
        return true;
      })
      .Then("the close is remembered", [&] {
        closedUnderTheDialog = !IsWindow(frame);
        // Also ends when the frame is already gone. The test then fails at the check of
        // closedUnderTheDialog and not by running into the driver's limit.
        return m_frame.ClosePending() || closedUnderTheDialog;
      });
  INT_PTR result = dialog.Run(frame);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(driver.Failure().empty()) << driver.Failure();
  EXPECT_FALSE(closedUnderTheDialog);
  // The operation was asked to stop and ended cancelled.
  kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(dialog.GetResultStatus());
  ASSERT_TRUE(status);
  qvresult code = 0;
  status->GetCode(&code);
  EXPECT_EQ(static_cast<uint32>(code), 0x80460065u);
  // Back in the thread's own loop the frame closes.
  ASSERT_TRUE(IsWindow(frame));
  EXPECT_TRUE(m_frame.ClosePending());
  EXPECT_TRUE(m_frame.UserInterfaceEnabled());
  // Idle() stands for the return to the thread's own loop, which is where the remembered close is
  // carried out.
  Idle();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(m_frame.CleanUpCount(), 1);
}

// The same rule as for the progress dialog, but for a dialog that has no operation to cancel.
TEST_F(MainFrame, ACloseUnderAModalDialogEndsTheDialogThenTheFrame) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  ModalDriver driver(20000);
  // The step just waits until the box is open, so that the close surely arrives inside its modal
  // loop.
  driver.Then("the About dialog is open", [&] { return testsupport::FindDialogWith(IDC_ABOUT_VERSION) != nullptr; })
      .Then("a close comes (as from the stop utility)", [&] {
        PostMessageW(frame, WM_CLOSE, 0, 0);
        return true;
      });
  // The dialog ends by the close itself: the driver never clicks a button.
  SendMessageW(frame, WM_COMMAND, ID_APP_ABOUT_BOX, 0);
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ(testsupport::FindDialogWith(IDC_ABOUT_VERSION), nullptr);
  // Not destroyed under the dialog's loop: remembered for the frame's own.
  ASSERT_TRUE(IsWindow(frame));
  EXPECT_TRUE(m_frame.ClosePending());
  Idle();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(m_frame.CleanUpCount(), 1);
}

TEST_F(MainFrame, MinimisingGoesToTheTrayWithTheBalloonOnce) {
  // True means that the balloon is still to be shown. The first minimise shows it and clears the
  // setting.
  m_host.m_settings.m_minimize = true;
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  // Needed for what follows: without an icon in the tray the frame stays on the taskbar when
  // minimised.
  ASSERT_TRUE(m_frame.Tray().Shown());
  SendMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_EQ(m_frame.Tray().BalloonsShown(), 1);
  EXPECT_FALSE(m_host.m_settings.m_minimize);

  // The tray's default command brings it back; the next minimise is quiet.
  SendMessageW(frame, RegisterWindowMessageW(L"WM_TRAYICON"), tovemo::TrayIcon::kIconId, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_FALSE(IsIconic(frame));
  SendMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_EQ(m_frame.Tray().BalloonsShown(), 1);

  // The hot key restores it too.
  SendMessageW(frame, WM_HOTKEY, tovemo::MainFrameWindow::kHotKeyId, 0);
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_FALSE(IsIconic(frame));

  // The setting is saved with the others: a later run shows no balloon.
  ASSERT_TRUE(m_host.m_settings.Save());
  // A second Settings object reads the same file, so the value comes from disk and not from
  // memory.
  tovemo::Settings again;
  again.UseFile(m_host.m_settingsFile);
  ASSERT_TRUE(again.Load());
  EXPECT_FALSE(again.m_minimize);
}

TEST_F(MainFrame, MinimisingWithoutTheSystemCommandGoesToTheTrayToo) {
  // Win+M and "Show desktop" minimise the window directly.
  m_host.m_settings.m_minimize = true;
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  ASSERT_TRUE(m_frame.Tray().Shown());
  // Each pass must end with the frame restored, or the next ShowWindow would find it minimised
  // already. The balloon belongs to the first pass alone, so the count after all three is 1.
  for (int show : {SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_SHOWMINIMIZED}) {
    ShowWindow(frame, show);
    EXPECT_FALSE(IsWindowVisible(frame)) << show;
    EXPECT_TRUE(IsIconic(frame)) << show;
    SendMessageW(frame, WM_HOTKEY, tovemo::MainFrameWindow::kHotKeyId, 0);
    EXPECT_TRUE(IsWindowVisible(frame)) << show;
    EXPECT_FALSE(IsIconic(frame)) << show;
  }
  EXPECT_EQ(m_frame.Tray().BalloonsShown(), 1);
  EXPECT_FALSE(m_host.m_settings.m_minimize);

  // A second start asks the frame to come back itself (it was allowed the foreground).
  ShowWindow(frame, SW_MINIMIZE);
  ASSERT_FALSE(IsWindowVisible(frame));
  // With the restore value in wParam the frame comes back and still answers as it does to a plain
  // probe.
  EXPECT_EQ(SendMessageW(frame, kInstanceProbeMessage, kInstanceProbeRestore, 0),
            static_cast<LRESULT>(kInstanceProbeAck));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_FALSE(IsIconic(frame));
}

// Whether the shell holds the frame's icon (it refuses to change an icon it lacks).
bool IconInTray(HWND frame) {
  // No flag is set in uFlags, so the modify changes nothing and serves purely as a question: it
  // fails when the shell has no icon for this window and id.
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = frame;
  data.uID = tovemo::TrayIcon::kIconId;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Puts an icon of the frame's identity up as the frame's window is made, so
// the shell refuses the frame's own first add.
bool g_iconTakenFirst = false;
LRESULT CALLBACK TakeTheFramesIconFirst(int code, WPARAM wParam, LPARAM lParam) {
  // The hook is called before the new window gets its first messages, so this add comes ahead of
  // the frame's own. The flag stops further attempts once one has succeeded.
  if (code == HCBT_CREATEWND && !g_iconTakenFirst) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) == L"TovemoMainFrameWindow") {
      NOTIFYICONDATAW data = {};
      data.cbSize = sizeof data;
      data.hWnd = window;
      data.uID = tovemo::TrayIcon::kIconId;
      // A tip flag is enough for an entry with the frame's window and id, and a second add of the
      // same pair is refused.
      data.uFlags = NIF_TIP;
      g_iconTakenFirst = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
  }
  // The result is passed on because a nonzero answer to HCBT_CREATEWND would stop the window from
  // being made.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MainFrame, TheTrayIconIsAddedAgainAfterARefusalAndAfterTheShellRestarts) {
  g_iconTakenFirst = false;
  HHOOK hook = SetWindowsHookExW(WH_CBT, &TakeTheFramesIconFirst, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // Called without the usual wrapper, so that the hook is removed even if the creation fails. The
  // failure is looked at right after that.
  CreateFrame();
  UnhookWindowsHookEx(hook);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(g_iconTakenFirst);
  HWND frame = m_frame.Handle();
  EXPECT_FALSE(m_frame.Tray().Shown());
  // Meanwhile a minimise keeps the taskbar button, the only way back.
  SendMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_TRUE(IsIconic(frame));
  // Restored by hand, since the minimise left the frame on the taskbar.
  ShowWindow(frame, SW_RESTORE);

  // The retry puts the frame's own icon up.
  ASSERT_TRUE(PumpUntil([&] { return m_frame.Tray().Shown(); }, 4000));
  EXPECT_TRUE(IconInTray(frame));

  // The shell restarts: its icons are gone and it says so to every window.
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = frame;
  data.uID = tovemo::TrayIcon::kIconId;
  // Takes the icon away without the frame knowing, as a restart of the shell would. Shown() cannot
  // tell this, so the shell itself is asked through IconInTray.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  ASSERT_FALSE(IconInTray(frame));
  // The shell broadcasts this registered message when it has made a new taskbar.
  SendMessageW(frame, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(IconInTray(frame));
  EXPECT_TRUE(m_frame.Tray().Shown());
}

TEST_F(MainFrame, ATrayRightClickOnlyBeepsWhileAnOperationRuns) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  const UINT trayMessage = RegisterWindowMessageW(L"WM_TRAYICON");
  // wParam 0 switches the frame's interface off, and 1, sent further down, switches it on again.
  SendMessageW(frame, tovemo::WM_OPERATIONBUSY, 0, 0);
  EXPECT_FALSE(m_frame.UserInterfaceEnabled());
  bool menuSeen = false;
  {
    // This step is meant not to finish, since a menu is the failure here. So neither Finished()
    // nor Failure() is checked, and the block ends this driver before the next one is made.
    ModalDriver driver(1500);
    driver.Then("no menu", [&] {
      if (testwindows::FindOwnPopupMenu()) {
        menuSeen = true;
        EndMenu();
        return true;
      }
      return false;
    });
    SendMessageW(frame, trayMessage, tovemo::TrayIcon::kIconId, WM_RBUTTONUP);
    PumpUntil([] { return false; }, 300);
  }
  EXPECT_FALSE(menuSeen);
  SendMessageW(frame, tovemo::WM_OPERATIONBUSY, 1, 0);
  EXPECT_TRUE(m_frame.UserInterfaceEnabled());

  // Enabled again: the tray menu opens with the restore command as default.
  UINT defaultItem = 0;
  ModalDriver driver(20000);
  driver.Then("the tray menu", [&] {
    HWND popup = testwindows::FindOwnPopupMenu();
    if (!popup) return false;
    // MN_GETHMENU asks the popup's window for the menu it shows, whose default item can then be
    // read.
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
    // Ends the menu's own loop. Until then the SendMessage that opened the menu does not return.
    EndMenu();
    return true;
  });
  SendMessageW(frame, trayMessage, tovemo::TrayIcon::kIconId, WM_RBUTTONUP);
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ(defaultItem, static_cast<UINT>(ID_APP_RESTORE));
}

TEST_F(MainFrame, HotKeySettingZeroRegistersNothing) {
  m_host.m_settings.m_activate_app = 0;
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  EXPECT_FALSE(m_frame.HotKeyRegistered());
  EXPECT_EQ(m_frame.HotKeyKey(), 0u);
  EXPECT_EQ(m_frame.HotKeyModifiers(), 0u);
}

TEST_F(MainFrame, TheExtendedKeyFlagOfTheHotKeyIsNoWindowsKey) {
  // The setting has the hot key control's flags in the high byte and the key in the low byte:
  // control 0x02 and extended 0x08 make 0x0A, so with VK_RIGHT (0x27) the value is 0x0A27. The
  // flags differ from those of RegisterHotKey, where 0x08 is the Windows key. Copied over
  // unchanged, this setting would register Ctrl+Win+Right.
  const uint32_t setting = (HOTKEYF_CONTROL | HOTKEYF_EXT) << 8 | VK_RIGHT;
  m_host.m_settings.m_activate_app = setting;
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  EXPECT_TRUE(m_frame.HotKeyRegistered());
  EXPECT_EQ(m_frame.HotKeyModifiers(), static_cast<UINT>(MOD_CONTROL));
  EXPECT_EQ(m_frame.HotKeyKey(), static_cast<UINT>(VK_RIGHT));
  EXPECT_EQ(m_host.m_settings.m_activate_app, setting);
  // Ctrl+Right is taken by the frame; Ctrl+Win+Right is still free.
  HWND other = frames_test::TestParent(100, 100);
  // A combination can be registered once in the whole system, so a refusal shows that the frame
  // has it, and a success below shows that it is free.
  EXPECT_FALSE(RegisterHotKey(other, 7, MOD_CONTROL, VK_RIGHT));
  EXPECT_TRUE(RegisterHotKey(other, 8, MOD_CONTROL | MOD_WIN, VK_RIGHT));
  UnregisterHotKey(other, 8);
  DestroyWindow(other);
  // The destroy clean-up gives the key back.
  DestroyWindow(m_frame.Handle());
  // A new window is made for the check because the first one and the frame are gone.
  HWND after = frames_test::TestParent(100, 100);
  EXPECT_TRUE(RegisterHotKey(after, 9, MOD_CONTROL, VK_RIGHT));
  UnregisterHotKey(after, 9);
  DestroyWindow(after);
}

TEST_F(MainFrame, ThePersonalPageIsOnlyBuiltOfANameThatPassesTheRule) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  struct Case {
    const wchar_t* name;
    bool linked;
  };
  // The name becomes the first label of the host name, so a slash, a space or a leading dash in it
  // would give another address or none at all. The empty name stands for a node without a user.
  const Case cases[] = {
      {L"good-name", true},
      {L"evil.example.org/x?", false},
      {L"a b", false},
      {L"-dash", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    winkit::Bstr name = tovemo::NewBstr(c.name);
    m_host.m_node->put_Username(name.Get());
    g_opened.clear();
    // A known text on the clipboard tells a command that copied nothing from one that copied an
    // empty string.
    SetClipboardText(L"untouched");
    // The node is offline, so the menu would not offer these commands. Sent directly, they reach
    // the handlers, which have to apply the rule for names themselves.
    SendMessageW(frame, WM_COMMAND, ID_NET_OPEN_PAGE, 0);
    SendMessageW(frame, WM_COMMAND, ID_NET_COPY_ADDRESS, 0);
    if (c.linked) {
      const std::wstring url = L"http://good-name.tovemo.test:" + std::to_wstring(m_service.WebPort()) + L"/";
      EXPECT_EQ(m_frame.PersonalPageUrl(), url);
      EXPECT_EQ(g_opened, std::vector<std::wstring>{url});
      EXPECT_EQ(ClipboardText(), url);
    } else {
      EXPECT_EQ(m_frame.PersonalPageUrl(), L"") << c.name;
      EXPECT_TRUE(g_opened.empty()) << c.name;
      EXPECT_EQ(ClipboardText(), L"untouched") << c.name;
    }
  }
}

// A pointer in a message is worth something only if it comes from this process. SendPointer
// announces it to the receiver, while a plain SendMessage does not, and the frame must tell the
// two apart.
TEST_F(MainFrame, PointerMessagesTakeOnlyAnnouncedPointers) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  const int64_t album = IdOf(m_seed.Album());
  IRepositoryNavigatorView* view = m_frame.Navigator()->View();

  // A plain send of the same pointer is another sender's: ignored.
  SendMessageW(frame, tovemo::WM_OPENALBUM, 0, reinterpret_cast<LPARAM>(&album));
  // Nothing is expected to happen, so the test waits a fixed time before it looks.
  PumpUntil([] { return false; }, 300);
  RepositorySelectionTypeEnum selection = _RepositorySelection_None;
  view->get_SelectionType(&selection);
  EXPECT_NE(selection, _RepositorySelection_Album);
  EXPECT_NE(m_frame.Splitter().Pane(1), m_frame.AlbumContainer().Handle());

  // Announced: the album's information tab, then the navigator selects it.
  winkit::SendPointer(frame, tovemo::WM_OPENALBUM, 0, &album);
  ASSERT_TRUE(PumpUntil([&] { return m_frame.Splitter().Pane(1) == m_frame.AlbumContainer().Handle(); }));
  int64_t current = -1;
  view->get_CurrentAlbumId(&current);
  EXPECT_EQ(current, album);
  tovemo::AlbumViewFrame& albumFrame = m_frame.AlbumContainer().ViewFrame();
  EXPECT_EQ(albumFrame.CurrentView(), albumFrame.AlbumPane().Handle());
  // A negative id is ignored.
  const int64_t none = -1;
  winkit::SendPointer(frame, tovemo::WM_OPENALBUM, 0, &none);
  // The current album is still the one opened before, so the id -1 has neither changed nor cleared
  // the selection.
  view->get_CurrentAlbumId(&current);
  EXPECT_EQ(current, album);

  // The status text: announced text, a string id, and a forged pointer.
  HWND status = m_frame.StatusBar();
  const std::wstring text = L"3 pictures, 1 selected";
  winkit::SendPointer(frame, tovemo::WM_SETSTATUSTEXT, 0, text.c_str());
  EXPECT_EQ(StatusText(status), text);
  const std::wstring forged = L"forged";
  SendMessageW(frame, tovemo::WM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(forged.c_str()));
  EXPECT_EQ(StatusText(status), text);
  // A plain send is accepted here because lParam holds the id of a string resource and not a
  // pointer.
  SendMessageW(frame, tovemo::WM_SETSTATUSTEXT, 0, IDS_IDLE_MESSAGE);
  EXPECT_EQ(StatusText(status), winkit::LoadResourceString(IDS_IDLE_MESSAGE));
}

TEST_F(MainFrame, RenameTakesTheNewNameAndReportsARefusedOne) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  ASSERT_NO_FATAL_FAILURE(SelectCategory(m_seed.Category()));
  const std::string before = frames_test::NameOf(m_seed.Category());

  std::wstring offered;
  {
    ModalDriver driver(20000);
    driver.Then("the rename dialog with the name", [&] {
      HWND dialog = testsupport::FindDialogWith(IDC_TEXT_ENTRY);
      if (!dialog) return false;
      offered = testsupport::ItemText(dialog, IDC_TEXT_ENTRY);
      SetDlgItemTextW(dialog, IDC_TEXT_ENTRY, L"Holidays");
      // Posted and not sent, because this step runs inside the dialog's own loop and should have
      // returned before the dialog ends.
      testsupport::PostClick(dialog, IDOK);
      return true;
    });
    SendMessageW(m_frame.Handle(), WM_COMMAND, ID_RENAME_SELECTION, 0);
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
  }
  EXPECT_EQ(frames_test::Utf8(offered), before);
  // Fetched anew from the repository, so the test sees the stored name and not what an older
  // object may remember.
  kelcore::InterfacePtr<repos::ICategory> fresh;
  ASSERT_EQ(m_seed.Repository()->GetCategory(IdOf(m_seed.Category()), fresh.Receive()), KEL_OK);
  EXPECT_EQ(frames_test::NameOf(fresh.Get()), "Holidays");

  // An empty name: the repository's setter answers a failure code.
  std::wstring message;
  {
    ModalDriver driver(20000);
    // Two steps in the order of the windows: the message can come only after the dialog was closed
    // with OK.
    driver.Then("the rename dialog", [&] {
      HWND dialog = testsupport::FindDialogWith(IDC_TEXT_ENTRY);
      if (!dialog) return false;
      SetDlgItemTextW(dialog, IDC_TEXT_ENTRY, L"");
      testsupport::PostClick(dialog, IDOK);
      return true;
    })
        .Then("the failure message", [&] {
          HWND box = testsupport::FindDialogWith(0xFFFF);
          if (!box) return false;
          message = testsupport::ItemText(box, 0xFFFF);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          return true;
        });
    SendMessageW(m_frame.Handle(), WM_COMMAND, ID_RENAME_SELECTION, 0);
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
  }
  EXPECT_EQ(message, winkit::LoadResourceString(IDS_CATEGORY_NOT_RENAMED));
  ASSERT_EQ(m_seed.Repository()->GetCategory(IdOf(m_seed.Category()), fresh.Receive()), KEL_OK);
  EXPECT_EQ(frames_test::NameOf(fresh.Get()), "Holidays");

  // A name over 128 characters keeps the dialog open with the text.
  bool stillOpen = false;
  {
    ModalDriver driver(20000);
    driver.Then("a long name", [&] {
      HWND dialog = testsupport::FindDialogWith(IDC_TEXT_ENTRY);
      if (!dialog) return false;
      // 129 characters are one more than the limit.
      SetDlgItemTextW(dialog, IDC_TEXT_ENTRY, std::wstring(129, L'x').c_str());
      // Sent and not posted, so that the refusal has been handled when the next line looks whether
      // the dialog is still there.
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
      testsupport::PostClick(dialog, IDCANCEL);
      return true;
    });
    SendMessageW(m_frame.Handle(), WM_COMMAND, ID_RENAME_SELECTION, 0);
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
  }
  EXPECT_TRUE(stillOpen);
}

TEST_F(MainFrame, DeleteAsksFirstAndRunsOnlyOnYes) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  ASSERT_NO_FATAL_FAILURE(SelectAlbum(m_seed.Album()));
  const int64_t album = IdOf(m_seed.Album());
  // No comes first, so that the album still exists for the pass that answers Yes.
  for (int answer : {IDNO, IDYES}) {
    std::wstring text, caption;
    ModalDriver driver(20000);
    driver.Then("the question", [&] {
      HWND box = testsupport::FindDialogWith(0xFFFF);
      if (!box) return false;
      text = testsupport::ItemText(box, 0xFFFF);
      caption = winkit::WindowText(box);
      PostMessageW(box, WM_COMMAND, answer, 0);
      return true;
    });
    if (answer == IDNO) {
      SendMessageW(m_frame.Handle(), WM_COMMAND, ID_DELETE_SELECTION, 0);
    } else {
      // The navigator's delete request takes the same way.
      HWND navigator = m_frame.Navigator()->Handle();
      // Built by hand as the navigator would send it, with its window, its control id and the
      // delete code.
      NMHDR header = {navigator, static_cast<UINT_PTR>(GetDlgCtrlID(navigator)), tovemo::kNavigatorDelete};
      SendMessageW(m_frame.Handle(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
    EXPECT_EQ(text, tovemo::FormatResource(IDS_DELETE_ALBUM_NAMED, L"Summer"));
    EXPECT_EQ(caption, winkit::LoadResourceString(IDS_DELETE_ALBUM_CAPTION));
    kelcore::InterfacePtr<repos::IAlbum> found;
    qvresult rv = m_seed.Repository()->GetAlbum(album, found.Receive());
    if (answer == IDNO) {
      EXPECT_EQ(rv, KEL_OK);
    } else {
      // A failure code and a success without an album both count as gone.
      EXPECT_TRUE(KEL_FAILED(rv) || !found);
    }
  }
}

TEST_F(MainFrame, AboutShowsTheLongVersionAndTheHomePageLink) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  std::wstring version;
  bool linked = false;
  ModalDriver driver(20000);
  driver.Then("the About dialog", [&] {
    HWND dialog = testsupport::FindDialogWith(IDC_ABOUT_VERSION);
    if (!dialog) return false;
    version = testsupport::ItemText(dialog, IDC_ABOUT_VERSION);
    // The link opens the web host's home page.
    SendMessageW(GetDlgItem(dialog, IDC_ABOUT_LINK), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    linked = !g_opened.empty();
    testsupport::PostClick(dialog, IDOK);
    return true;
  });
  SendMessageW(m_frame.Handle(), WM_COMMAND, ID_APP_ABOUT_BOX, 0);
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ(version, tovemo::FormatResource(IDS_ABOUT_VERSION, m_host.LongVersionText()));
  EXPECT_TRUE(linked);
  ASSERT_FALSE(g_opened.empty());
  EXPECT_EQ(g_opened[0], m_host.Service().WebPage(L"/"));
}

TEST_F(MainFrame, WithNoActiveWindowTheAboutBoxIsStillTheFramesModalWindow) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  // The dialog's owner must then come from the frame and not from whatever window is active.
  SetActiveWindow(nullptr);  // as when another program has the focus
  ASSERT_EQ(GetActiveWindow(), nullptr);
  HWND owner = nullptr;
  bool frameEnabled = true;
  ModalDriver driver(20000);
  driver.Then("the About dialog", [&] {
    HWND dialog = testsupport::FindDialogWith(IDC_ABOUT_VERSION);
    if (!dialog) return false;
    // Owner and enabled state are read while the box is open, because afterwards both have
    // changed.
    owner = GetWindow(dialog, GW_OWNER);
    frameEnabled = IsWindowEnabled(frame) != FALSE;
    testsupport::PostClick(dialog, IDOK);
    return true;
  });
  SendMessageW(frame, WM_COMMAND, ID_APP_ABOUT_BOX, 0);
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ(owner, frame);
  EXPECT_FALSE(frameEnabled);  // so a close meanwhile waits for the box
  EXPECT_TRUE(IsWindowEnabled(frame));
}

TEST_F(MainFrame, TheVersionCheckIsCancelledBeforeTheFrameJoinsIt) {
  // A registration host that takes the request and never answers.
  WSADATA data;
  // The test uses sockets itself, so it starts Winsock for them; WSACleanup at the end matches
  // this call.
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  SOCKET silent = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so the system picks a free one, and getsockname below tells which.
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  int length = sizeof address;
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
  // Called a second time, before the frame exists: the web port stays and just the registration
  // port now leads to the silent socket.
  m_host.UseService(m_service.WebPort(), ntohs(address.sin_port));

  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  // Sends the timer's message itself and so starts the check at once.
  SendMessageW(frame, WM_TIMER, tovemo::MainFrameWindow::kVersionTimer, 0);
  ASSERT_NE(m_frame.VersionRunner(), nullptr);
  // A pointer of the test's own keeps the runner for the checks below, after the frame has let go
  // of it.
  kelcore::InterfacePtr<tovemo::VersionCheckRunner> runner(m_frame.VersionRunner());
  // Wait until the download is under way (connected and waiting).
  SOCKET accepted = INVALID_SOCKET;
  {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(silent, &readable);
    // Ten seconds; the assertion fails if the frame has not connected by then.
    timeval wait = {10, 0};
    ASSERT_EQ(select(0, &readable, nullptr, nullptr, &wait), 1);
    // The connection is accepted and left without an answer, so the download stays in its receive.
    accepted = accept(silent, nullptr, nullptr);
  }
  PumpUntil([] { return false; }, 300);
  DWORD start = GetTickCount();
  // The frame joins the check while it is destroyed, so the time this call takes is the time of
  // the join.
  DestroyWindow(frame);
  DWORD took = GetTickCount() - start;
  ASSERT_NE(runner->Job(), nullptr);
  EXPECT_TRUE(runner->Job()->CancelRequested());
  // The receive limit is 15 s: without the cancel the join would wait for it.
  EXPECT_LT(took, 5000u);
  EXPECT_EQ(m_frame.VersionRunner(), nullptr);
  // Closed only now: an earlier close would have ended the receive by itself and hidden a missing
  // cancel.
  closesocket(accepted);
  closesocket(silent);
  WSACleanup();
}

TEST_F(MainFrame, AutomaticSignInOpensTheSheetWithoutASavedPasswordAndSignsInWithOne) {
  m_host.m_settings.m_auto_sign_in = true;
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  bool sheetSeen = false;
  {
    ModalDriver driver(20000);
    driver.Then("the sign-in sheet", [&] {
      HWND page = testsupport::FindDialogWith(IDC_PASSWORD);
      if (!page) return false;
      sheetSeen = true;
      PostMessageW(GetParent(page), WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    Idle();  // the first idle arms the 300 ms timer
    PumpUntil([&] { return driver.Finished() || !driver.Failure().empty(); }, 10000);
    EXPECT_TRUE(driver.Failure().empty()) << driver.Failure();
  }
  EXPECT_TRUE(sheetSeen);
  // Later idles arm nothing again.
  Idle();
  // Twice the 300 ms of the timer, so a timer armed a second time would have opened the sheet by
  // now.
  PumpUntil([] { return false; }, 600);
  EXPECT_EQ(testsupport::FindDialogWith(IDC_PASSWORD), nullptr);

  // With a saved account that the node accepts, the timer signs in.
  ASSERT_TRUE(frametest::SignUpAndSignIn(m_host.m_node.Get(), L"frame-user-4", L"secret-4"));
  m_host.m_node->SignOut();
  ASSERT_TRUE(PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Offline; }, 10000));
  m_host.m_settings.m_username = L"frame-user-4";
  m_host.m_settings.m_password = L"secret-4";
  // The idle handler arms this timer just once per frame, and that was used up above, so its
  // message is sent directly.
  SendMessageW(m_frame.Handle(), WM_TIMER, tovemo::MainFrameWindow::kSignInTimer, 0);
  EXPECT_TRUE(PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Online; }, 20000));
}

TEST_F(MainFrame, AVersionCheckResultOffersOnlyANewerVersion) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  // wParam 1 comes with the version that was found, here the program's own and so not newer. The
  // second message, with 0 and no version, stands for a check without a result.
  PostMessageW(frame, tovemo::kVersionCheckResultMessage, 1, m_host.OwnVersion());
  PostMessageW(frame, tovemo::kVersionCheckResultMessage, 0, 0);
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(testsupport::FindDialogWith(IDC_VERSION_TEXT), nullptr);

  std::wstring offered;
  ModalDriver driver(20000);
  driver.Then("the update offer", [&] {
    HWND dialog = testsupport::FindDialogWith(IDC_VERSION_TEXT);
    if (!dialog) return false;
    offered = testsupport::ItemText(dialog, IDC_VERSION_TEXT);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  // The major version is in the high word and the minor in the low: 0x00070002 is 7.2, above the
  // host's 0x00060005, which is 6.5.
  PostMessageW(frame, tovemo::kVersionCheckResultMessage, 1, 0x00070002);
  PumpUntil([&] { return driver.Finished() || !driver.Failure().empty(); }, 10000);
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_NE(offered.find(L"7.2"), std::wstring::npos) << offered;
}

TEST_F(MainFrame, ANewerVersionFoundUnderAModalWindowIsOfferedWhenItCloses) {
  // The user types into a box of the program (the sign-up dialog, say):
  // the offer must not take the keys meant for it.
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND frame = m_frame.Handle();
  bool offeredUnderTheBox = false;
  {
    ModalDriver driver(20000);
    driver.Then("the About box is open", [&] {
      if (!testsupport::FindDialogWith(IDC_ABOUT_VERSION)) return false;
      PostMessageW(frame, tovemo::kVersionCheckResultMessage, 1, 0x00070002);
      return true;
    }).Then("the result waits", [&] {
      // Looked at on every poll and kept once true, so an offer that shows up briefly is caught
      // too.
      offeredUnderTheBox = offeredUnderTheBox || testsupport::FindDialogWith(IDC_VERSION_TEXT) != nullptr;
      // The box is closed only after the frame has stored the version. Otherwise the message might
      // be handled after the box had gone, which is the simple case.
      if (m_frame.PendingVersion() != 0x00070002u) return false;
      testsupport::PostClick(testsupport::FindDialogWith(IDC_ABOUT_VERSION), IDOK);
      return true;
    });
    SendMessageW(frame, WM_COMMAND, ID_APP_ABOUT_BOX, 0);
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
  }
  EXPECT_FALSE(offeredUnderTheBox);
  EXPECT_EQ(testsupport::FindDialogWith(IDC_VERSION_TEXT), nullptr);

  // Back in the frame's own loop the offer comes, owned by the frame even
  // with no window of the program active (hidden in the tray, say).
  HWND owner = nullptr;
  std::wstring offered;
  ModalDriver driver(20000);
  driver.Then("the update offer", [&] {
    HWND dialog = testsupport::FindDialogWith(IDC_VERSION_TEXT);
    if (!dialog) return false;
    owner = GetWindow(dialog, GW_OWNER);
    offered = testsupport::ItemText(dialog, IDC_VERSION_TEXT);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  SetActiveWindow(nullptr);
  // The offer is opened from the idle handler and is modal, so this call returns after the driver
  // has cancelled it.
  Idle();
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ(owner, frame);
  EXPECT_NE(offered.find(L"7.2"), std::wstring::npos) << offered;
  EXPECT_EQ(m_frame.PendingVersion(), 0u);
}

TEST_F(MainFrame, TheNewAlbumButtonsDropDownListsTheNewCommands) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  HWND toolbar = m_frame.Navigator()->Toolbar();
  // The toolbar answers -1 for a command it has no button for, and the notification below would
  // then be about nothing.
  ASSERT_GE(SendMessageW(toolbar, TB_COMMANDTOINDEX, ID_NEW_ALBUM, 0), 0);
  std::vector<UINT> items;
  ModalDriver driver(20000);
  driver.Then("the drop-down menu", [&] {
    HWND popup = testwindows::FindOwnPopupMenu();
    if (!popup) return false;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) items.push_back(GetMenuItemID(menu, i));
    EndMenu();
    return true;
  });
  NMTOOLBARW notify = {};
  notify.hdr = {toolbar, static_cast<UINT_PTR>(GetDlgCtrlID(toolbar)), static_cast<UINT>(TBN_DROPDOWN)};
  notify.iItem = ID_NEW_ALBUM;
  // The send returns after the menu was closed. TBDDRET_DEFAULT tells the toolbar that the
  // drop-down was dealt with.
  EXPECT_EQ(SendMessageW(m_frame.Handle(), WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify)),
            TBDDRET_DEFAULT);
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ(items, (std::vector<UINT>{ID_NEW_ALBUM_FROM_MENU, ID_NEW_CATEGORY}));
}

TEST_F(MainFrame, ASuccessfulSignInShowsThePersonalAddressTipOnceAsked) {
  m_host.m_settings.m_webaddr = true;
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  std::wstring link;
  ModalDriver driver(30000);
  // Set up before the sign-in, because the tip can open while SignUpAndSignIn is still pumping
  // messages.
  driver.Then("the web-address tip", [&] {
    HWND tip = testsupport::FindDialogWith(IDC_TIP_AGAIN);
    if (!tip) return false;
    link = testsupport::ItemText(tip, IDC_WEB_LINK);
    PostMessageW(tip, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  ASSERT_TRUE(frametest::SignUpAndSignIn(m_host.m_node.Get(), L"frame-user-5", L"secret-5"));
  PumpUntil([&] { return driver.Finished() || !driver.Failure().empty(); }, 20000);
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ(link, L"http://frame-user-5.tovemo.test:" + std::to_wstring(m_service.WebPort()) + L"/");
}

// A service that takes its time over every node request, so the node's
// passing states last long enough to be seen.
class MainFrameSlowService : public MainFrame {
 protected:
  // Set for the whole suite, since the service starts with the fixture and SetUp would be too
  // late. TearDownTestSuite empties the options again so that later suites get a service without
  // the delay.
  static void SetUpTestSuite() { g_serviceOptions = "--stall-ms 1500"; }
  static void TearDownTestSuite() { g_serviceOptions.clear(); }
};

TEST_F(MainFrameSlowService, TheTrayAnimatesWhileSigningInAndOnlyCancelIsOffered) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  INodeDispatch* node = m_host.m_node.Get();
  // The steps of SignUpAndSignIn are written out here, because that helper returns only when the
  // node is online and the passing state would be over.
  winkit::ComPtr<INodeAccountInfoDispatch> account;
  ASSERT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
  winkit::Bstr name = tovemo::NewBstr(L"frame-user-6"), secret = tovemo::NewBstr(L"secret-6", winkit::Bstr::kSecret),
               email = tovemo::NewBstr(L"frame@example.org");
  account->put_Username(name.Get());
  account->put_password(secret.Get());
  account->put_EmailAddress(email.Get());
  ASSERT_EQ(node->SignUp(account.Get()), S_OK);
  ASSERT_EQ(node->WaitForSignUpStatus(), S_OK);
  node->put_Username(name.Get());
  node->put_password(secret.Get());
  ASSERT_EQ(node->SignIn(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(node) == _NodeState_SignIn; }, 5000));

  EXPECT_TRUE(m_frame.Tray().Animating());
  EXPECT_EQ(m_frame.Tray().Tip(), winkit::LoadResourceString(IDS_TRAY_SIGNING_IN));
  std::vector<size_t> frames;
  // Notes each change of the frame index and stops at three entries. At 300 ms a frame that takes
  // about 600 ms, and the limit of 1400 ms ends the wait before a request delayed by 1500 ms is
  // answered.
  PumpUntil([&] {
    if (frames.empty() || frames.back() != m_frame.Tray().FrameIndex()) frames.push_back(m_frame.Tray().FrameIndex());
    return frames.size() >= 3 || StateOf(node) != _NodeState_SignIn;
  }, 1400);
  EXPECT_GE(frames.size(), 3u) << "the 300 ms animation timer did not advance the icon";
  Idle();
  EXPECT_TRUE(Enabled(ID_NET_CANCEL_SIGN_IN));
  EXPECT_FALSE(Enabled(ID_NET_SIGN_IN_SHEET));
  EXPECT_FALSE(Enabled(ID_NET_SIGN_OUT));

  ASSERT_TRUE(PumpUntil([&] { return StateOf(node) == _NodeState_Online; }, 20000));
  // The frame may hear of the new state a little after the node has it, so the tray gets time to
  // follow.
  PumpUntil([] { return false; }, 100);
  EXPECT_FALSE(m_frame.Tray().Animating());
  EXPECT_EQ(m_frame.Tray().FrameIndex(), 0u);
  EXPECT_EQ(m_frame.Tray().CurrentIcon(), m_frame.Tray().OnlineIcon());
  EXPECT_EQ(m_frame.Tray().Tip(), winkit::LoadResourceString(IDS_TRAY_ONLINE) + L" frame-user-6");
}

// Windows gives a program little time when the session ends, so the host's EndSession must not
// wait for a slow node.
TEST_F(MainFrameSlowService, TheEndOfTheSessionGivesTheNodeOnlyABoundedTime) {
  ASSERT_NO_FATAL_FAILURE(CreateFrame());
  INodeDispatch* node = m_host.m_node.Get();
  winkit::ComPtr<INodeAccountInfoDispatch> account;
  ASSERT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
  winkit::Bstr name = tovemo::NewBstr(L"frame-user-7"), secret = tovemo::NewBstr(L"secret-7", winkit::Bstr::kSecret),
               email = tovemo::NewBstr(L"frame@example.org");
  account->put_Username(name.Get());
  account->put_password(secret.Get());
  account->put_EmailAddress(email.Get());
  ASSERT_EQ(node->SignUp(account.Get()), S_OK);
  ASSERT_EQ(node->WaitForSignUpStatus(), S_OK);
  node->put_Username(name.Get());
  node->put_password(secret.Get());
  // The session ends while the node signs in against a service that takes
  // 1.5 s over every request.
  ASSERT_EQ(node->SignIn(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(node) == _NodeState_SignIn; }, 5000));
  // Taken just before the message, and the host notes its own tick count in EndSession. The
  // difference is right even if the tick counter wraps between the two, because both are unsigned.
  const DWORD started = GetTickCount();
  SendMessageW(m_frame.Handle(), WM_ENDSESSION, TRUE, 0);
  // The settings and the repository wait no longer than the bound.
  EXPECT_EQ(m_host.m_endSessions, 1);
  // 1400 ms is less than the 1500 ms the service takes for one request, so a clean-up that waited
  // for a full answer would fail here.
  EXPECT_LT(m_host.m_endSessionAt - started, 1400u);
  EXPECT_EQ(m_frame.CleanUpCount(), 1);
}

}  // namespace
