// The information views and the navigator view over their aggregated
// RepositoryView, hosted in a real "AtlAxWin80" window: the shown object
// handed to the page, the re-fired events, the picture view's right clicks,
// and the navigator's selection, page calls and right clicks.
#include <gtest/gtest.h>

#include <winkit/ax_host.h>
#include <winkit/com_ptr.h>
#include <winkit/event_sink.h>

#include "ui/exports.h"
#include "view_test_support.h"

namespace {

constexpr DISPID kAction = 0x1F6;
constexpr DISPID kContextMenu = 0x1F7;
constexpr DISPID kSelChange = 0x1F8;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A frame with an "AtlAxWin80" child holding `control`, its page loaded.
class Hosted {
 public:
  Hosted(IUnknown* control, int page, const IID& events) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"AggregatedViewFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(0, L"AggregatedViewFrame", L"Views", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30,
                            400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    host = CreateWindowExW(0, winkit::kAxHostClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400,
                           300, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    attached = winkit::AxAttachControl(control, host);
    sink.events = events;
    advised = winkit::AdviseSink(control, events, &sink, &cookie);
    IDispatch* dispatch = nullptr;
    control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (dispatch) {
      VARIANT url = Bstr(PageUrl(page).c_str());
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS params = {&url, &named, 1, 1};
      loaded = dispatch->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
      VariantClear(&url);
      dispatch->Release();
    }
  }
  ~Hosted() {
    if (frame) DestroyWindow(frame);
  }
  HWND PageWindow() const {
    HWND control = FindWindowExW(host, nullptr, L"TovemoRepositoryViewWindow", nullptr);
    return control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
  }
  // A right click at the centre of the element `id` (laid out at 96 DPI
  // by the page; scaled here like the page window is).
  void RightClick(POINT page) {
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    POINT point = {page.x * dpi / 96, page.y * dpi / 96};
    ClientToScreen(PageWindow(), &point);
    SendMessageW(PageWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(PageWindow()),
                 MAKELPARAM(point.x, point.y));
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
  HRESULT advised = E_FAIL;
  HRESULT loaded = E_FAIL;
  TestDispatch sink;
  DWORD cookie = 0;
};

// A resource object of the tests: the page reads its `tag`.
class Shown : public TestDispatch {
 public:
  explicit Shown(const wchar_t* tag) {
    names.push_back(L"tag");
    answer.vt = VT_BSTR;
    answer.bstrVal = SysAllocString(tag);
  }
  ~Shown() { VariantClear(&answer); }
  // The views hold the object through its dual interface and call only
  // IUnknown and IDispatch on it.
  template <class I>
  I* As() {
    return reinterpret_cast<I*>(static_cast<IDispatch*>(this));
  }
};

// The page's reports (Action 900 and 901) with their first argument.
std::vector<std::wstring> Reports(const Hosted& hosted, long action) {
  std::vector<std::wstring> out;
  for (const TestDispatch::Call& call : hosted.Calls(kAction)) {
    if (call.args.size() == 3 && call.args[0] == std::to_wstring(action)) out.push_back(call.args[1]);
  }
  return out;
}

// The centre of the n-th block of the info test page (60x40 at margin 10).
POINT Block(int n) { return POINT{40, 30 + n * 50}; }

TEST(InfoViews, TheShownObjectReachesThePageEveryTimeItIsPut) {
  IAlbumInfoView* view = nullptr;
  ASSERT_EQ(UICreateAlbumInfoView(&view), S_OK);
  Shown album(L"holiday");
  // Before a page exists the album is kept and the put says S_FALSE.
  EXPECT_EQ(view->put_album(album.As<IAlbumDispatch>()), S_FALSE);
  {
    Hosted hosted(view, 102, DIID__IAlbumInfoViewEvents);
    ASSERT_EQ(hosted.attached, S_OK);
    ASSERT_EQ(hosted.advised, S_OK);
    ASSERT_EQ(hosted.loaded, S_OK);
    // The same album twice: stored once, loaded twice.
    EXPECT_EQ(view->put_album(album.As<IAlbumDispatch>()), S_OK);
    EXPECT_EQ(view->put_album(album.As<IAlbumDispatch>()), S_OK);
    EXPECT_EQ(Reports(hosted, 900), (std::vector<std::wstring>{L"&object:holiday", L"&object:holiday"}));
    // The re-fired Action carries the page's values by reference.
    std::vector<TestDispatch::Call> actions = hosted.Calls(kAction);
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions[0].types, (std::vector<VARTYPE>{VT_I4, VT_BYREF | VT_VARIANT, VT_BYREF | VT_VARIANT}));
    IAlbumDispatch* got = nullptr;
    ASSERT_EQ(view->get_album(&got), S_OK);
    EXPECT_EQ(got, album.As<IAlbumDispatch>());
    got->Release();
    EXPECT_EQ(view->put_album(nullptr), S_OK);
    EXPECT_EQ(Reports(hosted, 900).back(), L"&null");
    // A right click on an album page fires nothing at the container.
    hosted.RightClick(Block(0));
    EXPECT_TRUE(hosted.Calls(kContextMenu).empty());
    // The forwarded members and their checks.
    EXPECT_EQ(view->get_URL(nullptr), E_POINTER);
    BSTR url = nullptr;
    ASSERT_EQ(view->get_URL(&url), S_OK);
    EXPECT_EQ(std::wstring(url ? url : L""), PageUrl(102));
    SysFreeString(url);
    EXPECT_EQ(view->put_URL(nullptr), E_INVALIDARG);
    EXPECT_EQ(album.refCount, 1u);
  }
  EXPECT_EQ(view->Release(), 0u);
}

TEST(InfoViews, TheCategoryViewAnswersItsControlInterfacesThroughTheInnerView) {
  ICategoryInfoView* view = nullptr;
  ASSERT_EQ(UICreateCategoryInfoView(&view), S_OK);
  IOleObject* object = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  // The inner view's interface, counted on the outer control.
  IUnknown* identity = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  IUnknown* own = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&own)), S_OK);
  EXPECT_EQ(identity, own);
  identity->Release();
  own->Release();
  object->Release();
  // The inner view's own interface is not reachable.
  IRepositoryView* inner = reinterpret_cast<IRepositoryView*>(1);
  EXPECT_EQ(view->QueryInterface(IID_IRepositoryView, reinterpret_cast<void**>(&inner)), E_NOINTERFACE);
  IProvideClassInfo2* info = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
  GUID source = GUID_NULL;
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_TRUE(IsEqualGUID(source, DIID__ICategoryInfoViewEvents));
  info->Release();
  {
    Hosted hosted(view, 102, DIID__ICategoryInfoViewEvents);
    ASSERT_EQ(hosted.loaded, S_OK);
    Shown category(L"travel");
    EXPECT_EQ(view->put_category(category.As<ICategoryDispatch>()), S_OK);
    EXPECT_EQ(Reports(hosted, 900), std::vector<std::wstring>{L"&object:travel"});
    // A page without "func_load": the lookup's failure, the category kept.
    BSTR other = SysAllocString(PageUrl(101).c_str());
    ASSERT_EQ(view->put_URL(other), S_OK);
    SysFreeString(other);
    EXPECT_EQ(view->put_category(nullptr), DISP_E_UNKNOWNNAME);
    ICategoryDispatch* got = reinterpret_cast<ICategoryDispatch*>(1);
    ASSERT_EQ(view->get_category(&got), S_OK);
    EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(view->Release(), 0u);
}

TEST(InfoViews, ThePictureViewHandsItsSetToThePageAndTellsClicksOnTheImage) {
  IPictureInfoView* view = nullptr;
  ASSERT_EQ(UICreatePictureInfoView(&view), S_OK);
  ULONG kind = 0;
  ASSERT_EQ(view->get_AlbumPictureType(&kind), S_OK);
  EXPECT_EQ(kind, 3u);
  Shown picture(L"beach");  // outlives the view, which holds it
  {
    Hosted hosted(view, 102, DIID__IPictureInfoViewEvents);
    ASSERT_EQ(hosted.loaded, S_OK);
    // No picture given yet: a new URL hands nothing to the page.
    EXPECT_TRUE(Reports(hosted, 901).empty());
    EXPECT_EQ(view->put_AlbumPictureType(7), S_OK);
    EXPECT_EQ(Reports(hosted, 901), std::vector<std::wstring>{L"&number:7"});
    EXPECT_EQ(view->put_picture(nullptr), S_OK);
    EXPECT_EQ(Reports(hosted, 900), std::vector<std::wstring>{L"&null"});
    // Once a picture was given, a new page gets the set and the picture.
    EXPECT_EQ(view->put_picture(picture.As<IPictureDispatch>()), S_OK);
    BSTR url = SysAllocString(PageUrl(100).c_str());
    EXPECT_EQ(view->put_URL(url), S_OK);
    SysFreeString(url);
    url = SysAllocString(PageUrl(102).c_str());
    EXPECT_EQ(view->put_URL(url), S_OK);
    SysFreeString(url);
    EXPECT_EQ(Reports(hosted, 901).back(), L"&number:7");
    EXPECT_EQ(Reports(hosted, 900).back(), L"&object:beach");
    // Right clicks: the element "image" is the picture, "Image" is not,
    // and neither is the page's background.
    hosted.RightClick(Block(0));
    hosted.RightClick(Block(1));
    hosted.RightClick(POINT{300, 250});
    std::vector<TestDispatch::Call> menus = hosted.Calls(kContextMenu);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].types, (std::vector<VARTYPE>{VT_I4, VT_I4, VT_BOOL}));
    EXPECT_EQ(menus[0].args[2], L"true");
    EXPECT_EQ(menus[1].args[2], L"false");
    EXPECT_EQ(menus[2].args[2], L"false");
  }
  EXPECT_EQ(view->Release(), 0u);
}

// The navigator page hands the tests a function that evaluates script in
// the page (Action 950 from its func_load); the sink keeps it.
class ProbeSink : public TestDispatch {
 public:
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    if (id == kAction && params && params->cArgs == 3 && params->rgvarg[2].vt == VT_I4 &&
        params->rgvarg[2].lVal == 950 && params->rgvarg[1].vt == (VT_BYREF | VT_VARIANT) &&
        params->rgvarg[1].pvarVal->vt == VT_DISPATCH && !probe) {
      probe = winkit::ComPtr<IDispatch>(params->rgvarg[1].pvarVal->pdispVal);
      return S_OK;
    }
    return TestDispatch::Invoke(id, iid, locale, flags, params, result, exception, argError);
  }
  std::wstring Eval(const wchar_t* code) {
    if (!probe) return L"<no probe>";
    VARIANT argument = Bstr(code);
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = probe->Invoke(DISPID_VALUE, IID_NULL, 0x400, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&argument);
    std::wstring text = FAILED(hr) ? L"<failed>" : Text(result);
    VariantClear(&result);
    return text;
  }
  winkit::ComPtr<IDispatch> probe;
};

class Navigator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(UICreateRepositoryNavigatorView(&view), S_OK);
    hosted = new Hosted(view, 103, DIID__IRepositoryNavigatorViewEvents);
    ASSERT_EQ(hosted->loaded, S_OK);
    ASSERT_EQ(hosted->advised, S_OK);
    ASSERT_EQ(view->put_Repository(&repository), S_OK);
    probe.events = DIID__IRepositoryNavigatorViewEvents;
    ASSERT_EQ(winkit::AdviseSink(view, DIID__IRepositoryNavigatorViewEvents, &probe, &probeCookie), S_OK);
    ASSERT_EQ(view->Load(), S_OK);
    ASSERT_NE(probe.probe.Get(), nullptr);
    probe.calls.clear();
    EXPECT_EQ(Calls(), L"load:undefined");
  }
  void TearDown() override {
    delete hosted;
    probe.probe.Reset();
    if (view) {
      EXPECT_EQ(view->Release(), 0u);
    }
  }
  // The page functions called since the last look.
  std::wstring Calls() { return probe.Eval(L"func_calls()"); }
  LONGLONG CategoryId() {
    LONGLONG id = 0;
    view->get_CurrentCategoryId(&id);
    return id;
  }
  LONGLONG AlbumId() {
    LONGLONG id = 0;
    view->get_CurrentAlbumId(&id);
    return id;
  }
  RepositorySelectionTypeEnum Type() {
    RepositorySelectionTypeEnum type = static_cast<RepositorySelectionTypeEnum>(-1);
    view->get_SelectionType(&type);
    return type;
  }
  size_t SelChanges() { return hosted->Calls(kSelChange).size(); }

  IRepositoryNavigatorView* view = nullptr;
  Hosted* hosted = nullptr;
  FakeRepository repository;
  ProbeSink probe;
  DWORD probeCookie = 0;
};

TEST_F(Navigator, StartsWithNothingSelected) {
  EXPECT_EQ(Type(), _RepositorySelection_None);
  EXPECT_EQ(CategoryId(), -1);
  EXPECT_EQ(AlbumId(), -1);
  LONG status = 5;
  ASSERT_EQ(view->get_ExpandStatus(&status), S_OK);
  EXPECT_EQ(status, 0);
  ICategoryDispatch* category = reinterpret_cast<ICategoryDispatch*>(1);
  EXPECT_EQ(view->get_CurrentCategory(&category), S_FALSE);
  EXPECT_EQ(category, nullptr);
  EXPECT_EQ(view->get_CurrentAlbum(nullptr), E_POINTER);
}

TEST_F(Navigator, SelectingThroughThePageUpdatesTheSelectionAndFiresSelChange) {
  EXPECT_EQ(view->SelectAlbum(42), S_OK);
  EXPECT_EQ(Calls(), L"album:string:42");
  EXPECT_EQ(Type(), _RepositorySelection_Album);
  EXPECT_EQ(AlbumId(), 42);
  EXPECT_EQ(CategoryId(), -1);
  EXPECT_EQ(SelChanges(), 1u);
  EXPECT_EQ(view->SelectCategory(0), S_OK);
  EXPECT_EQ(Type(), _RepositorySelection_Category);
  EXPECT_EQ(CategoryId(), 0);
  EXPECT_EQ(AlbumId(), -1);
  EXPECT_EQ(SelChanges(), 2u);
  // Negative ids are refused before the page is asked.
  EXPECT_EQ(view->SelectAlbum(-1), S_FALSE);
  EXPECT_EQ(view->SelectCategory(-3), S_FALSE);
  EXPECT_EQ(Calls(), L"category:string:0");
  EXPECT_EQ(SelChanges(), 2u);
  // A repository that cannot find it: the lookup's failure comes back.
  ICategoryDispatch* category = nullptr;
  EXPECT_EQ(view->get_CurrentCategory(&category), E_NOTIMPL);
  EXPECT_EQ(category, nullptr);
}

TEST_F(Navigator, ThePagesReportsAreCheckedStrictly) {
  struct Case {
    const wchar_t* call;  // the page's own notifySelChange
    RepositorySelectionTypeEnum selection;
    LONGLONG category;
    LONGLONG album;
    size_t events;
  };
  // Each case starts from album 42 selected.
  const Case cases[] = {
      {L"func_report(1, '42')", _RepositorySelection_Category, 42, -1, 1},
      {L"func_report(2, '9223372036854775807')", _RepositorySelection_Album, -1, 9223372036854775807LL, 1},
      {L"func_report(2, 17)", _RepositorySelection_Album, -1, 17, 1},
      {L"func_report(0, 'anything')", _RepositorySelection_None, -1, -1, 1},
      // Not an id: the id concerned is -1, nothing else changes, no event
      // (so "abc" never turns into the main category 0).
      {L"func_report(1, 'abc')", _RepositorySelection_Album, -1, 42, 0},
      {L"func_report(1, '12x')", _RepositorySelection_Album, -1, 42, 0},
      {L"func_report(1, '')", _RepositorySelection_Album, -1, 42, 0},
      {L"func_report(1, null)", _RepositorySelection_Album, -1, 42, 0},
      {L"func_report(2, 1.5)", _RepositorySelection_Album, -1, -1, 0},
      {L"func_report(2, '99999999999999999999')", _RepositorySelection_Album, -1, -1, 0},
      // An unknown type changes nothing.
      {L"func_report(3, '5')", _RepositorySelection_Album, -1, 42, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_EQ(view->SelectAlbum(42), S_OK);
    size_t before = SelChanges();
    EXPECT_EQ(probe.Eval(c.call), L"undefined");  // S_OK whatever the update did
    EXPECT_EQ(Type(), c.selection);
    EXPECT_EQ(CategoryId(), c.category);
    EXPECT_EQ(AlbumId(), c.album);
    EXPECT_EQ(SelChanges() - before, c.events);
  }
}

TEST_F(Navigator, ExpandRenameAndTheirPageCalls) {
  VARIANT_BOOL expanded = 5;
  EXPECT_EQ(view->IsCategoryExpanded(3, &expanded), S_OK);
  EXPECT_EQ(expanded, VARIANT_TRUE);
  EXPECT_EQ(view->IsCategoryExpanded(4, &expanded), S_OK);
  EXPECT_EQ(expanded, VARIANT_FALSE);
  EXPECT_EQ(view->IsCategoryExpanded(4, nullptr), E_POINTER);
  EXPECT_EQ(view->ExpandCategory(3, 1), S_OK);
  EXPECT_EQ(view->ExpandCategory(-2, 0), S_OK);  // negative ids go to the page
  EXPECT_EQ(view->Rename(), S_OK);
  EXPECT_EQ(view->ExpandAllCategories(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Calls(), L"expand:3:true,expand:-2:false,rename,all:true");
  LONG status = 0;
  ASSERT_EQ(view->get_ExpandStatus(&status), S_OK);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(hosted->Calls(kSelChange).empty());
}

TEST_F(Navigator, RightClicksSelectWhatWasHitAndFireContextMenu) {
  auto centre = [&](const wchar_t* id) {
    std::wstring code = std::wstring(L"(function (e) { return Math.round(e.offsetLeft + e.offsetWidth / 2) + ',' + "
                                     L"Math.round(e.offsetTop + e.offsetHeight / 2); })(document.getElementById('") +
                        id + L"'))";
    POINT point = {0, 0};
    swscanf(probe.Eval(code.c_str()).c_str(), L"%ld,%ld", &point.x, &point.y);
    return point;
  };
  hosted->RightClick(centre(L"album7"));
  hosted->RightClick(centre(L"category3"));
  hosted->RightClick(centre(L"negative"));
  hosted->RightClick(centre(L"plain"));
  std::vector<TestDispatch::Call> menus = hosted->Calls(kContextMenu);
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[0].types, (std::vector<VARTYPE>{VT_I4, VT_I4, VT_I4, VT_I8}));
  EXPECT_EQ(menus[0].args[2], L"2");
  EXPECT_EQ(menus[0].args[3], L"7");
  EXPECT_EQ(menus[1].args[2], L"1");
  EXPECT_EQ(menus[1].args[3], L"3");
  // "-5" from the album lookup: nothing hit, and no category asked for.
  EXPECT_EQ(menus[2].args[2], L"0");
  EXPECT_EQ(menus[2].args[3], L"-1");
  EXPECT_EQ(menus[3].args[2], L"0");
  EXPECT_EQ(menus[3].args[3], L"-1");
  // The clicked album and category were selected before the menu.
  EXPECT_EQ(Calls(), L"album:string:7,category:string:3");
  EXPECT_EQ(Type(), _RepositorySelection_Category);
  EXPECT_EQ(CategoryId(), 3);
}

}  // namespace
