// Painting: backgrounds, borders, images and their alternative boxes, and
// the repaint after script changes the page, in a bitmap and on screen.
#include <gtest/gtest.h>

#include <winkit/gdi.h>
#include <winkit/window_impl.h>

#include "html_test_support.h"
#include "screen.h"

namespace {

// Loads small pages, asks for the boxes of their elements and compares pixels at places worked out
// mostly from those boxes. Two tests paint into a bitmap, while the last one shows a page in a
// real window and reads the screen, so it has to pump messages before pixels can be trusted to be
// current. Inside shrinks a box on all four sides, which keeps a border out of a sampled area.
RECT Inside(RECT box, int by) {
  InflateRect(&box, -by, -by);
  return box;
}

TEST(Paint, BackgroundsBordersAndTheCanvas) {
  TestPage page(nullptr, 200, 150);
  ASSERT_EQ(page.Load(L"<style>body { margin: 0; background-color: #fafad2 }"
                      L" #box { margin: 10px; height: 40px; background-color: #3366cc; border: 4px solid #cc0000 }"
                      L" #hidden { visibility: hidden; height: 20px; background-color: #000000 }</style>"
                      L"<div id=box></div><div id=hidden></div>"),
            S_OK);
  RECT box = page.Box(L"box");
  PaintedPage painted(page.Get());
  // This point lies in the 10 pixel margin around the box, where the body's colour shows.
  EXPECT_EQ(painted.At(2, 2), RGB(0xFA, 0xFA, 0xD2));
  // Six pixels clear the 4 pixel border up to a scale of 1.5, where it becomes 6 wide.
  EXPECT_EQ(painted.Share(Inside(box, 6), RGB(0x33, 0x66, 0xCC)), 1.0);
  EXPECT_EQ(painted.At(box.left + 1, (box.top + box.bottom) / 2), RGB(0xCC, 0, 0));
  EXPECT_EQ(painted.At((box.left + box.right) / 2, box.bottom - 1), RGB(0xCC, 0, 0));
  // An element with visibility hidden keeps its box, so there is an area to sample, but its black
  // background must not be painted.
  EXPECT_EQ(painted.Share(page.Box(L"hidden"), RGB(0, 0, 0)), 0.0);
  // At a scale of 1 the content ends near 88 pixels, so this point shows that the body's colour
  // fills the canvas below it too.
  EXPECT_EQ(painted.At(190, 140), RGB(0xFA, 0xFA, 0xD2));
}

TEST(Paint, ImagesAreScaledToTheirBoxAndMissingOnesShowTheirAlternative) {
  TestPage page(nullptr, 300, 150);
  ASSERT_EQ(page.Load(L"<style>body { margin: 0 }</style>"
                      L"<img id=big src=20 width=96 height=64><img id=gone src=21 width=80 height=30 alt=Gone>"),
            S_OK);
  // Images arrive while messages are pumped. Painting waits until neither is pending, the one that
  // fails included.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return page->PendingImages() == 0; }));
  RECT big = page.Box(L"big"), gone = page.Box(L"gone");
  PaintedPage painted(page.Get());
  // The picture has a different colour in each half. Both samples stay 2 pixels off the edges and
  // the middle, where scaling may blend colours: at a scale of 1 they span 2 to 46 and 50 to 94.
  RECT left = {big.left + 2, big.top + 2, (big.left + big.right) / 2 - 2, big.bottom - 2};
  RECT right = {(big.left + big.right) / 2 + 2, big.top + 2, big.right - 2, big.bottom - 2};
  EXPECT_GT(painted.Share(left, RGB(0x20, 0x50, 0xD0)), 0.95);
  EXPECT_GT(painted.Share(right, RGB(0x20, 0xB0, 0x40)), 0.95);
  EXPECT_EQ(painted.At(gone.left, (gone.top + gone.bottom) / 2), RGB(169, 169, 169));
  EXPECT_EQ(painted.At(gone.right - 1, gone.top + 1), RGB(169, 169, 169));
  // The alt text is drawn inside the frame.
  RECT text = {gone.left + 2, gone.top + 2, gone.right - 2, gone.bottom - 2};
  // How many pixels the glyphs cover depends on the font, so it is enough that a little of the
  // area is not white.
  EXPECT_LT(painted.Share(text, RGB(255, 255, 255)), 0.99);
}

class Frame : public winkit::WindowImpl<Frame> {
 public:
  // Win32 takes a system colour as a class brush when it is given as its index plus one.
  static winkit::WindowClassInfo ClassInfo() { return {L"HtmlTestFrame", 0, COLOR_WINDOW + 1}; }
  bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

TEST(Paint, AChangeByScriptIsRepaintedOnScreen) {
  Frame frame;
  // Topmost and in the lower right corner, where no other test puts its
  // windows: the pixels are read back from the screen all tests share.
  RECT rect = {880, 720, 880 + 360, 720 + 260};
  ASSERT_NE(frame.Create(nullptr, &rect, L"Page repaint", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST), nullptr);
  TestHost host;
  TestPage page(frame.Handle(), 360, 260, &host);
  // An id selector outranks a class, so the done rule needs !important to change the background.
  // Joining an array of 4 empty slots gives three stars.
  ASSERT_EQ(page.Load(L"<style>body { margin: 0; font: 14px sans-serif }"
                      L" #status { margin: 20px; padding: 10px; background-color: #d0d8e0; height: 60px }"
                      L" .done { background-color: #2e8b57 !important; color: white }</style>"
                      L"<div id=status>Waiting</div><a id=go href='#' onclick=\"finish(); return false\">Finish</a>"
                      L"<script>function finish() { var s = document.getElementById('status');"
                      L" s.className = 'done'; s.innerText = 'Finished: ' + new Array(4).join('*'); }</script>"),
            S_OK);
  SetForegroundWindow(frame.Handle());
  UpdateWindow(page->PageHandle());
  // The condition is never true, so this pumps for the whole 300 ms and gives the first paint time
  // to reach the screen.
  testsupport::PumpUntil([] { return false; }, 300);
  RECT status = page.Box(L"status");
  HWND view = page->PageHandle();
  // Eight pixels in from the corner is within the 10 pixel padding, so no text can cover the
  // point.
  int x = status.right - 8, y = status.bottom - 8;
  EXPECT_EQ(testsupport::ScreenPixel(view, {x, y}), RGB(0xD0, 0xD8, 0xE0));
  wchar_t folder[MAX_PATH];
  // Screenshots are written only when the variable names a folder.
  bool shots = GetEnvironmentVariableW(L"HTML_SCREENSHOTS", folder, MAX_PATH) > 0;
  if (shots) testsupport::SaveScreenBmp(testsupport::ClientOnScreen(view), std::wstring(folder) + L"\\page_before.bmp");

  // A click on the link runs the page's script, which changes the DOM.
  RECT link = page.Box(L"go");
  LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
  // SendMessage returns after the window has handled the message, so the class name can be read
  // right after the click without pumping.
  SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(view, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(page.Eval(L"document.getElementById('status').className"), L"done");
  // The result is dropped here because the expectation below reads the pixel again and reports the
  // colour it found.
  testsupport::PumpUntil([&] { return testsupport::ScreenPixel(view, {x, y}) == RGB(0x2E, 0x8B, 0x57); }, 2000);
  EXPECT_EQ(testsupport::ScreenPixel(view, {x, y}), RGB(0x2E, 0x8B, 0x57));
  if (shots) testsupport::SaveScreenBmp(testsupport::ClientOnScreen(view), std::wstring(folder) + L"\\page_after.bmp");
  // The page is closed while its parent window still exists; destroying the frame would take its
  // child windows along.
  page->Close();
  DestroyWindow(frame.Handle());
}

}  // namespace
