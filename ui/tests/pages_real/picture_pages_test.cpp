// The two picture pages of the resource module (details and large): in the
// picture information view, and in a RepositoryView that the test can read
// the page of. What they show of the picture, the share state following a
// change, names that are markup, the image URL and the right click on it.
#include <gtest/gtest.h>

#include <algorithm>

#include <winkit/ax_host.h>
#include <winkit/event_sink.h>

#include "ui/exports.h"
#include "view_test_support.h"

namespace {

constexpr DISPID kAction = 0x1F6;
constexpr DISPID kContextMenu = 0x1F7;
const wchar_t kHostile[] = L"<img src=x onerror=\"window.external.notifyAction(666)\">";

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring SkinpakPage(int id) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.rfind(L'\\'));
  return L"res://" + folder + L"\\skinpak.dll/" + std::to_wstring(id);
}

VARIANT Unsigned(ULONG number) {
  VARIANT value;
  value.vt = VT_UI4;
  value.ulVal = number;
  return value;
}

VARIANT Boolean(bool on) {
  VARIANT value;
  value.vt = VT_BOOL;
  value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
  return value;
}

// 2026-07-14 19:05 as an Automation date.
VARIANT Date() {
  SYSTEMTIME time = {2026, 7, 0, 14, 19, 5, 0, 0};
  VARIANT value;
  value.vt = VT_DATE;
  SystemTimeToVariantTime(&time, &value.date);
  return value;
}

void Fill(PropertyDispatch& picture, const wchar_t* name, bool shared) {
  picture.SetText(L"id", L"21");
  picture.SetText(L"name", name);
  picture.SetText(L"brief", L"<b>From the ferry.</b>");
  picture.Set(L"share", Boolean(shared));
  picture.SetText(L"fileName", L"harbour.jpg");
  picture.Set(L"fileSize", Unsigned(254321));
  picture.Set(L"fileModifiedTime", Date());
  picture.SetText(L"imageFormat", L"JPEG");
  picture.Set(L"imageWidth", Unsigned(1200));
  picture.Set(L"imageHeight", Unsigned(800));
}

bool Read(const PropertyDispatch& object, const wchar_t* name) {
  return std::find(object.gets.begin(), object.gets.end(), name) != object.gets.end();
}

// The repository a page reads a changed picture from: "picture" answers
// the fresh copy, which is not shared any more.
struct Store {
  Store() {
    Fill(fresh, L"Harbour at dusk", false);
    VARIANT value;
    value.vt = VT_DISPATCH;
    value.pdispVal = &fresh;
    script.Set(L"picture", value);  // held by the store, released with it
    repository.script = &script;
  }
  PropertyDispatch fresh, script;
  FakeRepository repository;
};

struct PageCase {
  int page;
  const wchar_t* suffix;  // of the custom image URL
};
const PageCase kPages[] = {{10005, L"c1"}, {10006, L"c2"}};
void PrintTo(const PageCase& c, std::ostream* out) { *out << "page " << c.page; }

// The picture view in a frame, its host, repository and page set.
class PictureView {
 public:
  PictureView(IPictureInfoView* view, int page, IRepositoryDispatch* repository) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PicturePageFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(WS_EX_TOPMOST, L"PicturePageFrame", L"Picture", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                            40, 40, 420, 320, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    host = CreateWindowExW(0, winkit::kAxHostClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 420, 320,
                           frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    attached = winkit::AxAttachControl(view, host);
    sink.events = DIID__IPictureInfoViewEvents;
    winkit::AdviseSink(view, DIID__IPictureInfoViewEvents, &sink, &cookie);
    view->put_Repository(repository);
    BSTR text = SysAllocString(L"127.0.0.1:9");  // nothing listens: the image shows its box
    view->put_RepositoryHost(text);
    SysFreeString(text);
    text = SysAllocString(SkinpakPage(page).c_str());
    loaded = view->put_URL(text);
    SysFreeString(text);
  }
  ~PictureView() { DestroyWindow(frame); }
  HWND PageWindow() const {
    HWND control = FindWindowExW(host, nullptr, L"TovemoRepositoryViewWindow", nullptr);
    return control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
  }
  // A right click at a point of the page given at 96 DPI.
  void RightClick(POINT page) {
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    POINT point = {page.x * dpi / 96, page.y * dpi / 96};
    ClientToScreen(PageWindow(), &point);
    SendMessageW(PageWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(PageWindow()), MAKELPARAM(point.x, point.y));
  }
  std::vector<TestDispatch::Call> Calls(DISPID id) const {
    std::vector<TestDispatch::Call> out;
    for (const TestDispatch::Call& call : sink.calls) {
      if (call.id == id) out.push_back(call);
    }
    return out;
  }

  HWND frame = nullptr;
  HWND host = nullptr;
  HRESULT attached = E_FAIL;
  HRESULT loaded = E_FAIL;
  TestDispatch sink;
  DWORD cookie = 0;
};

TEST(PicturePages, ThePictureViewShowsThePictureAndFollowsAChange) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.page);
    Store store;
    PropertyDispatch picture;
    Fill(picture, kHostile, true);
    IPictureInfoView* view = nullptr;
    ASSERT_EQ(UICreatePictureInfoView(&view), S_OK);
    {
      PictureView shown(view, c.page, &store.repository);
      ASSERT_EQ(shown.attached, S_OK);
      ASSERT_EQ(shown.loaded, S_OK);
      // Both page functions of the view are there.
      EXPECT_EQ(view->put_picture(reinterpret_cast<IPictureDispatch*>(static_cast<IDispatch*>(&picture))), S_OK);
      EXPECT_EQ(view->put_AlbumPictureType(1), S_OK);
      for (const wchar_t* name : {L"id", L"name", L"share", L"imageWidth", L"imageHeight"}) {
        EXPECT_TRUE(Read(picture, name)) << name;
      }
      // A change makes the page read the picture again from the repository.
      EXPECT_FALSE(Read(store.fresh, L"share"));
      store.repository.FireChange(L"share");
      EXPECT_TRUE(Read(store.fresh, L"share"));
      // The image is the element "image"; the page beside it is not.
      HDC screen = GetDC(nullptr);
      LONG middle = 210 * 96 / GetDeviceCaps(screen, LOGPIXELSX);  // of the frame, in CSS pixels
      ReleaseDC(nullptr, screen);
      shown.RightClick(POINT{c.page == 10005 ? 40 : middle, 40});
      shown.RightClick(POINT{c.page == 10005 ? 300 : 5, 60});
      std::vector<TestDispatch::Call> menus = shown.Calls(kContextMenu);
      ASSERT_EQ(menus.size(), 2u);
      EXPECT_EQ(menus[0].args[2], L"true");
      EXPECT_EQ(menus[1].args[2], L"false");
      UpdateWindow(shown.frame);
      testsupport::PumpUntil([] { return false; }, GetEnvironmentVariableW(L"VIEW_PAUSE", nullptr, 0) ? 4000 : 300);
      // The name that is markup made no image whose handler calls out.
      EXPECT_TRUE(shown.Calls(kAction).empty());
      EXPECT_EQ(view->put_picture(nullptr), S_OK);
    }
    EXPECT_EQ(view->Release(), 0u);
  }
}

// The page read back: func_load with the picture, as the picture view
// calls it, in a RepositoryView whose page script the test reaches.
class PicturePageText : public ::testing::TestWithParam<PageCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(hosted.attached, S_OK);
    ASSERT_EQ(hosted.view->put_Repository(&store.repository), S_OK);
    BSTR text = SysAllocString(L"127.0.0.1:9");
    ASSERT_EQ(hosted.view->put_RepositoryHost(text), S_OK);
    SysFreeString(text);
    text = SysAllocString(SkinpakPage(GetParam().page).c_str());
    ASSERT_EQ(hosted.view->put_URL(text), S_OK);
    SysFreeString(text);
  }
  std::wstring Eval(const std::wstring& code) { return PageText(hosted.view, L"eval", {Bstr(code.c_str())}); }
  std::wstring TextOf(const wchar_t* id) {
    return Eval(std::wstring(L"document.getElementById('") + id + L"').textContent");
  }
  std::wstring Shown(const wchar_t* id) {
    return Eval(std::wstring(L"document.getElementById('") + id + L"').style.display");
  }
  HRESULT Load(IDispatch* picture) {
    VARIANT value;
    value.vt = VT_DISPATCH;
    value.pdispVal = picture;
    return hosted.view->Load(value);
  }

  Store store;
  // Last, so it goes first: the view calls the store's repository until it is torn down.
  HostedView hosted{420, 320};
};

TEST_P(PicturePageText, ShowsThePicturesDataAsTextAndItsShareState) {
  EXPECT_EQ(Shown(L"none"), L"");  // as the markup has it: shown
  PropertyDispatch picture;
  Fill(picture, kHostile, true);
  ASSERT_EQ(Load(&picture), S_OK);
  EXPECT_EQ(Shown(L"none"), L"none");
  EXPECT_EQ(TextOf(L"name"), kHostile);
  EXPECT_EQ(Eval(L"document.getElementById('picture').getElementsByTagName('img').length"), L"1");
  EXPECT_EQ(TextOf(L"share"), L"Shared");
  std::wstring url = Eval(L"document.getElementById('image').getAttribute('src')");
  std::wstring prefix = std::wstring(L"http://127.0.0.1:9/%24local/p/21/") + GetParam().suffix + L"/";
  EXPECT_EQ(url.substr(0, prefix.size()), prefix) << url;
  unsigned width = 0, height = 0;
  swscanf(url.c_str() + std::min(url.size(), prefix.size()), L"%ux%u", &width, &height);
  EXPECT_NEAR(double(width) / (height ? height : 1), 1.5, 0.02) << url;
  EXPECT_EQ(Eval(L"document.getElementById('image').width + 'x' + document.getElementById('image').height"),
            std::to_wstring(width) + L"x" + std::to_wstring(height));
  if (GetParam().page == 10005) {
    EXPECT_EQ(TextOf(L"brief"), L"<b>From the ferry.</b>");
    EXPECT_EQ(Eval(L"document.getElementById('picture').getElementsByTagName('b').length"), L"0");
    EXPECT_EQ(TextOf(L"file"), L"harbour.jpg");
    EXPECT_EQ(TextOf(L"size"), L"248.4 KB");
    EXPECT_EQ(TextOf(L"dimensions"), L"1200 \u00d7 800 pixels, JPEG");
    EXPECT_EQ(TextOf(L"modified"), L"2026-07-14 19:05");
  } else {
    EXPECT_EQ(TextOf(L"dimensions"), L"1200 \u00d7 800 pixels \u00b7 ");
  }
  // Painted, then kept for a look when asked for (VIEW_SCREENSHOTS).
  UpdateWindow(hosted.frame);
  testsupport::PumpUntil([] { return false; }, 300);
  hosted.Capture(std::wstring(L"picture-page-") + std::to_wstring(GetParam().page));

  // The share state follows the repository's change, and the set.
  store.repository.FireChange(L"share");
  EXPECT_EQ(TextOf(L"share"), L"Not shared");
  EXPECT_EQ(TextOf(L"name"), L"Harbour at dusk");
  EXPECT_EQ(Shown(L"note"), L"none");
  VARIANT set = Unsigned(1);
  EXPECT_EQ(CallPage(hosted.view, L"func_set_album_picture_type", {set}, nullptr), S_OK);
  EXPECT_EQ(Shown(L"note"), L"block");
  EXPECT_EQ(TextOf(L"note"), L"This picture is not among the shared pictures.");

  ASSERT_EQ(Load(nullptr), S_OK);
  EXPECT_EQ(Shown(L"picture"), L"none");
  EXPECT_EQ(Shown(L"none"), L"block");
}

INSTANTIATE_TEST_SUITE_P(Pages, PicturePageText, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           return info.param.page == 10005 ? std::string("Details") : std::string("Large");
                         });

}  // namespace
