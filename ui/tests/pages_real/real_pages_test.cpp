// The pages of the resource module over the repository module itself: a
// seeded repository behind ui.dll's dispatch objects, its images served by
// a net node. The navigator lists the seeded tree; the album, category and
// picture pages show the bound resource, read back from the page and seen
// on the screen; a share change made in the repository reaches the page.
#include <gtest/gtest.h>

#include <cstdlib>

#include <winkit/ax_host.h>
#include <winkit/event_sink.h>
#include <winkit/gdi.h>

#include "engine_environment.h"
#include "kelhelpers/strings.h"
#include "screen.h"
#include "seeded_repository.h"
#include "ui/exports.h"
#include "view_test_support.h"

namespace {

using pagestest::SeededRepository;

constexpr DISPID kAction = 0x1F6;
constexpr DISPID kContextMenu = 0x1F7;
constexpr DISPID kSelChange = 0x1F8;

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

std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], int(out.size()));
  out.resize(n > 0 ? size_t(n - 1) : 0);
  return out;
}

HRESULT PutText(IDispatch* control, DISPID id, const std::wstring& text) {
  VARIANT value = Bstr(text.c_str());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  HRESULT hr = control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  VariantClear(&value);
  return hr;
}

// Whether a screen colour is near B | G << 8 | R << 16.
bool Near(COLORREF pixel, uint32_t colour) {
  int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
  return std::abs(GetRValue(pixel) - r) < 28 && std::abs(GetGValue(pixel) - g) < 28 && std::abs(GetBValue(pixel) - b) < 28;
}

std::wstring Hex(COLORREF pixel) {
  wchar_t text[16];
  wsprintfW(text, L"#%02X%02X%02X", GetRValue(pixel), GetGValue(pixel), GetBValue(pixel));
  return text;
}

// A 24-bit BMP of a window's client area, into VIEW_SCREENSHOTS when it is set.
void Capture(HWND window, const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VIEW_SCREENSHOTS", folder, MAX_PATH)) return;
  UpdateWindow(window);
  testsupport::PumpUntil([] { return false; }, 300);
  testsupport::SaveScreenBmp(testsupport::ClientOnScreen(window), std::wstring(folder) + L"\\" + name + L".bmp");
}

// A topmost frame with a control in an "AtlAxWin80" host, towards the lower
// right of the test screen: its pixels are read back.
class Frame {
 public:
  Frame(IUnknown* control, int width, int height) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RealPagesFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(WS_EX_TOPMOST, L"RealPagesFrame", L"Pages", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                            1260 - width, 1004 - height, width, height, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
    host = CreateWindowExW(0, winkit::kAxHostClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                           height, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    attached = winkit::AxAttachControl(control, host);
  }
  ~Frame() { DestroyWindow(frame); }
  HWND PageWindow() const {
    HWND control = FindWindowExW(host, nullptr, L"TovemoRepositoryViewWindow", nullptr);
    return control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
  }
  // The screen colour at a point of the page given in CSS pixels.
  COLORREF Pixel(POINT page) const {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return testsupport::ScreenPixel(PageWindow(), {page.x * dpi / 96, page.y * dpi / 96});
  }
  // Waits (bounded) until the page shows `colour` at `page`.
  bool Shows(POINT page, uint32_t colour, COLORREF* seen) const {
    testsupport::PumpUntil([&] {
      UpdateWindow(frame);
      return Near(*seen = Pixel(page), colour);
    }, 15000);
    return Near(*seen, colour);
  }

  HWND frame = nullptr;
  HWND host = nullptr;
  HRESULT attached = E_FAIL;
};

class RealPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(seeded.Ready()); }

  template <class I>
  static I* Wrap(HRESULT (*create)(I**), void* handle) {
    I* object = nullptr;
    EXPECT_EQ(create(&object), S_OK);
    if (object) {
      EXPECT_EQ(static_cast<IBaseDispatch*>(object)->put_Handle(handle), S_OK);
    }
    return object;
  }

  SeededRepository seeded;
};

TEST_F(RealPages, TheNavigatorListsTheSeededCategoriesAndAlbums) {
  IRepositoryNavigatorView* view = nullptr;
  ASSERT_EQ(UICreateRepositoryNavigatorView(&view), S_OK);
  {
    Frame shown(view, 260, 260);
    ASSERT_EQ(shown.attached, S_OK);
    TestDispatch sink;
    sink.events = DIID__IRepositoryNavigatorViewEvents;
    DWORD cookie = 0;
    ASSERT_EQ(winkit::AdviseSink(view, DIID__IRepositoryNavigatorViewEvents, &sink, &cookie), S_OK);
    ASSERT_EQ(view->put_Repository(seeded.Dispatch()), S_OK);
    ASSERT_EQ(PutText(view, 5, seeded.ImageHost()), S_OK);
    ASSERT_EQ(PutText(view, 2, SkinpakPage(10001)), S_OK);
    ASSERT_EQ(view->Load(), S_OK);

    // Walking the tree by keyboard from its first row visits what the
    // repository holds: each category, then its albums.
    std::vector<std::wstring> expected, seen;
    for (const auto& category : seeded.Categories()) {
      expected.push_back(L"1:" + std::to_wstring(category.id));
      for (const auto& album : category.albums) expected.push_back(L"2:" + std::to_wstring(album.id));
    }
    ASSERT_EQ(expected.size(), 6u);
    auto selection = [&] {
      RepositorySelectionTypeEnum type = _RepositorySelection_None;
      LONGLONG category = -1, album = -1;
      view->get_SelectionType(&type);
      view->get_CurrentCategoryId(&category);
      view->get_CurrentAlbumId(&album);
      return std::to_wstring(type) + L":" + std::to_wstring(type == 2 ? album : category);
    };
    ASSERT_EQ(view->SelectCategory(seeded.Categories().front().id), S_OK);
    seen.push_back(selection());
    IOleInPlaceActiveObject* active = nullptr;
    ASSERT_EQ(view->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)), S_OK);
    for (size_t i = 1; i < expected.size(); ++i) {
      MSG message = {shown.PageWindow(), WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
      if (active->TranslateAccelerator(&message) != S_OK) SendMessageW(shown.PageWindow(), WM_KEYDOWN, VK_DOWN, 0);
      SendMessageW(shown.PageWindow(), WM_KEYUP, VK_DOWN, 0);
      seen.push_back(selection());
    }
    active->Release();
    EXPECT_EQ(seen, expected);
    size_t changes = 0;
    for (const TestDispatch::Call& call : sink.calls) changes += call.id == kSelChange;
    EXPECT_EQ(changes, expected.size());
    // The album named with markup made nothing that calls out.
    Capture(shown.frame, L"real-navigator");
    for (const TestDispatch::Call& call : sink.calls) EXPECT_NE(call.id, kAction);
    // A category made in the repository appears through the change event.
    auto info = enginetest::Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
    KEL::LocalString name("Archive");
    info->SetName(&name.Get());
    kelcore::InterfacePtr<repos::ICategory> archive;
    ASSERT_EQ(seeded.Repository()->CreateCategory(info.Get(), nullptr, archive.Receive()), KEL_OK);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return view->SelectCategory(pagestest::IdOf(archive.Get())) == S_OK &&
                                       selection() == L"1:" + std::to_wstring(pagestest::IdOf(archive.Get())); },
                          15000));
  }
  EXPECT_EQ(view->Release(), 0u);
}

// A page and what it must show of the object given to func_load.
struct ShownCase {
  const char* what;
  int page;
  IDispatch* object;
  std::vector<std::pair<std::wstring, std::wstring>> texts;  // element id, its text
  const wchar_t* image;                                      // selector of an image that must show, or null
  uint32_t colour;
};

// The page read back: the object handed to func_load as the information
// views hand it, in a RepositoryView whose page script the test reaches.
TEST_F(RealPages, TheInfoPagesShowTheBoundResource) {
  const auto& summer = seeded.Album("Summer");
  const auto& travel = seeded.Category("Travel");
  const auto& family = seeded.Category("Family");
  kelcore::InterfacePtr<repos::IPicture> harbour = seeded.Picture("harbour.jpg");
  ASSERT_TRUE(harbour);
  std::wstring harbourName = Wide(pagestest::NameOf(harbour.Get()));
  IAlbumDispatch* album = Wrap(&UICreateAlbumDispatch, summer.album.Get());
  ICategoryDispatch* travelDispatch = Wrap(&UICreateCategoryDispatch, travel.category.Get());
  ICategoryDispatch* familyDispatch = Wrap(&UICreateCategoryDispatch, family.category.Get());
  IPictureDispatch* picture = Wrap(&UICreatePictureDispatch, harbour.Get());
  const std::wstring hostile = Wide(pagestest::kHostileName);
  const ShownCase cases[] = {
      {"album", 10003, album, {{L"name", L"Summer"}, {L"pictures", L"2"}, {L"shared", L"1"}}, L"#cover",
       pagestest::kCoverColour},
      {"category", 10004, travelDispatch,
       {{L"name", L"Travel"}, {L"brief", L"Trips with friends."}, {L"access", L"Public"}, {L"count", L"1"},
        {L"albums", L"Summer"}},
       L"#albums img", pagestest::kCoverColour},
      {"password category", 10004, familyDispatch,
       {{L"name", L"Family"}, {L"access", L"With a password"}, {L"albums", hostile}}, nullptr, 0},
      {"picture details", 10005, picture,
       {{L"name", harbourName}, {L"share", L"Shared"}, {L"file", L"harbour.jpg"},
        {L"dimensions", L"240 \u00d7 160 pixels, JPEG"}},
       L"#image", pagestest::kHarbourColour},
      {"large picture", 10006, picture,
       {{L"name", harbourName}, {L"share", L"Shared"}, {L"dimensions", L"240 \u00d7 160 pixels \u00b7 "}}, L"#image",
       pagestest::kHarbourColour},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.what);
    HostedView hosted(420, 320);
    ASSERT_EQ(hosted.attached, S_OK);
    ASSERT_EQ(hosted.view->put_Repository(seeded.Dispatch()), S_OK);
    ASSERT_EQ(PutText(hosted.view, 5, seeded.ImageHost()), S_OK);
    ASSERT_EQ(PutText(hosted.view, 2, SkinpakPage(c.page)), S_OK);
    VARIANT object;
    object.vt = VT_DISPATCH;
    object.pdispVal = c.object;
    ASSERT_EQ(hosted.view->Load(object), S_OK);
    auto eval = [&](const std::wstring& code) { return PageText(hosted.view, L"eval", {Bstr(code.c_str())}); };
    for (const auto& [id, text] : c.texts) {
      EXPECT_EQ(eval(L"document.getElementById('" + id + L"').textContent"), text) << id;
    }
    // Names were inserted as text: the only images are the page's own.
    EXPECT_EQ(eval(L"(function () { var n = 0, all = document.getElementsByTagName('img');"
                   L" for (var i = 0; i < all.length; ++i) if (all[i].getAttribute('src') === 'x') ++n; return n; })()"),
              L"0");
    if (c.page == 10005) {
      std::wstring modified = eval(L"document.getElementById('modified').textContent");
      int year = 0, month = 0, day = 0, hour = 0, minute = 0;
      EXPECT_EQ(swscanf(modified.c_str(), L"%4d-%2d-%2d %2d:%2d", &year, &month, &day, &hour, &minute), 5)
          << modified;
      EXPECT_GE(year, 2020) << modified;
    }
    if (c.image) {
      std::wstring selector = std::wstring(L"document.querySelector('") + c.image + L"')";
      EXPECT_TRUE(testsupport::PumpUntil(
          [&] { return eval(selector + L".complete && " + selector + L".naturalWidth > 0") == L"true"; }, 15000))
          << eval(selector + L".src");
      std::wstring centre = eval(L"(function (e) { return Math.round(e.offsetLeft + e.offsetWidth / 2) + ',' +"
                                 L" Math.round(e.offsetTop + e.offsetHeight / 2); })(" + selector + L")");
      POINT point = {0, 0};
      swscanf(centre.c_str(), L"%ld,%ld", &point.x, &point.y);
      HDC dc = GetDC(nullptr);
      int dpi = GetDeviceCaps(dc, LOGPIXELSX);
      ReleaseDC(nullptr, dc);
      point = {point.x * dpi / 96, point.y * dpi / 96};
      COLORREF pixel = 0;
      testsupport::PumpUntil([&] {
        UpdateWindow(hosted.frame);
        return Near(pixel = hosted.ScreenPixel(point), c.colour);
      }, 10000);
      EXPECT_TRUE(Near(pixel, c.colour)) << "at " << point.x << "," << point.y << " " << Hex(pixel).c_str();
    }
    Capture(hosted.frame, std::wstring(L"real-") + std::to_wstring(c.page) + L"-" + Wide(c.what));
    if (c.page >= 10005) {
      // Unshared in the repository through another copy: the page follows.
      kelcore::InterfacePtr<repos::IPicture> copy;
      ASSERT_EQ(seeded.Repository()->GetPicture(pagestest::IdOf(harbour.Get()), copy.Receive()), KEL_OK);
      ASSERT_EQ(copy->SetShare(0), KEL_OK);
      ASSERT_EQ(copy->Commit(), KEL_OK);
      EXPECT_TRUE(testsupport::PumpUntil(
          [&] { return eval(L"document.getElementById('share').textContent") == L"Not shared"; }, 15000));
      ASSERT_EQ(copy->SetShare(1), KEL_OK);
      ASSERT_EQ(copy->Commit(), KEL_OK);
      EXPECT_TRUE(testsupport::PumpUntil(
          [&] { return eval(L"document.getElementById('share').textContent") == L"Shared"; }, 15000));
    }
  }
  for (IUnknown* object : std::initializer_list<IUnknown*>{album, travelDispatch, familyDispatch, picture}) {
    if (object) object->Release();
  }
}

// The information views themselves over the seeded resources: the picture
// and the album cover come from the node and show where the pages put them;
// a right click on the picture is one on the image.
TEST_F(RealPages, TheInfoViewsShowThePictureAndTheCover) {
  kelcore::InterfacePtr<repos::IPicture> tower = seeded.Picture("tower.jpg");
  ASSERT_TRUE(tower);
  IPictureDispatch* picture = Wrap(&UICreatePictureDispatch, tower.Get());
  IAlbumDispatch* album = Wrap(&UICreateAlbumDispatch, seeded.Album("Summer").album.Get());
  struct ViewCase {
    int page;
    POINT inside;  // a point of the page within the image
  };
  // The large picture is centred: the middle of the 420-pixel frame, in CSS pixels.
  HDC screen = GetDC(nullptr);
  LONG middle = 210 * 96 / GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  for (const ViewCase& c : {ViewCase{10005, {40, 40}}, ViewCase{10006, {middle, 60}}}) {
    SCOPED_TRACE(c.page);
    IPictureInfoView* view = nullptr;
    ASSERT_EQ(UICreatePictureInfoView(&view), S_OK);
    {
      Frame shown(view, 420, 320);
      ASSERT_EQ(shown.attached, S_OK);
      TestDispatch sink;
      sink.events = DIID__IPictureInfoViewEvents;
      DWORD cookie = 0;
      ASSERT_EQ(winkit::AdviseSink(view, DIID__IPictureInfoViewEvents, &sink, &cookie), S_OK);
      ASSERT_EQ(view->put_Repository(seeded.Dispatch()), S_OK);
      ASSERT_EQ(PutText(view, 5, seeded.ImageHost()), S_OK);
      ASSERT_EQ(PutText(view, 2, SkinpakPage(c.page)), S_OK);
      ASSERT_EQ(view->put_picture(picture), S_OK);
      COLORREF seen = 0;
      EXPECT_TRUE(shown.Shows(c.inside, pagestest::kTowerColour, &seen)) << Hex(seen).c_str();
      Capture(shown.frame, L"real-view-" + std::to_wstring(c.page));
      POINT point = c.inside;
      HDC dc = GetDC(nullptr);
      int dpi = GetDeviceCaps(dc, LOGPIXELSX);
      ReleaseDC(nullptr, dc);
      point = {point.x * dpi / 96, point.y * dpi / 96};
      ClientToScreen(shown.PageWindow(), &point);
      SendMessageW(shown.PageWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(shown.PageWindow()),
                   MAKELPARAM(point.x, point.y));
      ASSERT_FALSE(sink.calls.empty());
      EXPECT_EQ(sink.calls.back().id, kContextMenu);
      EXPECT_EQ(sink.calls.back().args.back(), L"true");
      EXPECT_EQ(view->put_picture(nullptr), S_OK);
    }
    EXPECT_EQ(view->Release(), 0u);
  }
  IAlbumInfoView* albumView = nullptr;
  ASSERT_EQ(UICreateAlbumInfoView(&albumView), S_OK);
  {
    Frame shown(albumView, 420, 320);
    ASSERT_EQ(albumView->put_Repository(seeded.Dispatch()), S_OK);
    ASSERT_EQ(PutText(albumView, 5, seeded.ImageHost()), S_OK);
    ASSERT_EQ(PutText(albumView, 2, SkinpakPage(10003)), S_OK);
    ASSERT_EQ(albumView->put_album(album), S_OK);
    // The 160 x 120 cover at the top left, inside the page's padding.
    COLORREF seen = 0;
    EXPECT_TRUE(shown.Shows(POINT{95, 73}, pagestest::kCoverColour, &seen)) << Hex(seen).c_str();
    Capture(shown.frame, L"real-view-10003");
    EXPECT_EQ(albumView->put_album(nullptr), S_OK);
  }
  EXPECT_EQ(albumView->Release(), 0u);
  picture->Release();
  album->Release();
}

}  // namespace
