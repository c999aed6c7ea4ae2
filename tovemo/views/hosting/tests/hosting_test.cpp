// ViewHost with ui.dll's RepositoryView in a real "AtlAxWin80" window: the
// properties in their order, a control without a Repository property,
// switching pages, a failing page, and the message filter that hands the
// page's keys to the control.
#include <gtest/gtest.h>

#include <winkit/ax_host.h>
#include <winkit/message_loop.h>
#include <winkit/window_module.h>

#include "ui/exports.h"
#include "page_url.h"
#include "view_host.h"
#include "view_test_support.h"

namespace {

// The application side of the tests: the test executable is the resource
// module, with a repository of the tests and a host text.
class TestEnvironment : public tovemo::ViewEnvironment {
 public:
  TestEnvironment() { m_host = SysAllocString(L"127.0.0.1:8765"); }
  ~TestEnvironment() { SysFreeString(m_host); }
  IDispatch* RepositoryDispatch() override { return &repository; }
  BSTR LocalConnectionHost() override { return m_host; }
  BSTR ResourceUrl(UINT pageId) override {
    ++urlsMade;
    return tovemo::MakePageUrl(GetModuleHandleW(nullptr), pageId);
  }
  FakeRepository repository;
  int urlsMade = 0;

 private:
  BSTR m_host;
};

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeFrame() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &FrameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"HostingTestFrame";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"HostingTestFrame", L"Hosting", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                         40, 40, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

IRepositoryView* ViewOf(HWND host) {
  IRepositoryView* view = nullptr;
  winkit::AxGetControl(host, IID_IRepositoryView, reinterpret_cast<void**>(&view));
  return view;
}

HWND PageWindowOf(HWND host) {
  HWND control = FindWindowExW(host, nullptr, L"TovemoRepositoryViewWindow", nullptr);
  return control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
}

// A RepositoryView aggregated into an object whose IDispatch knows no
// Repository: what a control without that property answers.
class WithoutRepository : public IDispatch {
 public:
  WithoutRepository() {
    IClassFactory* factory = nullptr;
    typedef HRESULT(STDAPICALLTYPE * GetClassObject)(REFCLSID, REFIID, void**);
    GetClassObject get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ui.dll"), "DllGetClassObject")));
    if (get && SUCCEEDED(get(CLSID_RepositoryView, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      factory->CreateInstance(static_cast<IDispatch*>(this), IID_IUnknown, reinterpret_cast<void**>(&inner));
      factory->Release();
    }
  }
  ~WithoutRepository() {
    if (inner) inner->Release();
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
    } else {
      return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --refCount; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* badArgument) override {
    puts.push_back(id);
    if (id == tovemo::ViewHost::kRepositoryProperty) return DISP_E_MEMBERNOTFOUND;
    IDispatch* view = nullptr;
    HRESULT hr = inner->QueryInterface(IID_IRepositoryView, reinterpret_cast<void**>(&view));
    if (FAILED(hr)) return hr;
    hr = view->Invoke(id, iid, locale, flags, params, result, exception, badArgument);
    view->Release();
    return hr;
  }
  IUnknown* inner = nullptr;
  ULONG refCount = 1;
  std::vector<DISPID> puts;
};

class Hosting : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = MakeFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(UICreateRepositoryView(&view), S_OK);
  }
  void TearDown() override {
    if (frame) DestroyWindow(frame);
    if (view) {
      EXPECT_EQ(view->Release(), 0u);
    }
  }
  TestEnvironment environment;
  HWND frame = nullptr;
  IRepositoryView* view = nullptr;
};

TEST_F(Hosting, TheControlGetsRepositoryHostAndPageBeforeThePageRuns) {
  tovemo::ViewHost host(&environment);
  RECT rect = {10, 20, 310, 220};
  HWND window = host.Create(frame, view, 200, &rect, 77);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), frame);
  EXPECT_EQ(GetDlgCtrlID(window), 77);
  RECT placed;
  GetWindowRect(window, &placed);
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.bottom, 220);
  EXPECT_EQ(host.PageId(), 200u);
  // The page's script saw the repository and the host while it loaded.
  EXPECT_EQ(PageText(view, L"func_which"), L"hosted");
  EXPECT_EQ(PageText(view, L"func_host"), L"127.0.0.1:8765");
  EXPECT_EQ(PageText(view, L"func_repository"), L"given");
  EXPECT_TRUE(environment.repository.HasSinks());
  // Without a rectangle the window starts empty at the origin.
  tovemo::ViewHost other(&environment);
  IRepositoryView* second = nullptr;
  ASSERT_EQ(UICreateRepositoryView(&second), S_OK);
  HWND empty = other.Create(frame, second, 201, nullptr, 0);
  ASSERT_NE(empty, nullptr);
  GetClientRect(empty, &placed);
  EXPECT_EQ(placed.right, 0);
  EXPECT_EQ(PageText(second, L"func_which"), L"second");
  DestroyWindow(empty);
  second->Release();
}

TEST(PageUrl, NamesTheModulesFullPathAndTheDecimalId) {
  BSTR url = tovemo::MakePageUrl(GetModuleHandleW(nullptr), 10001);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(std::wstring(url), PageUrl(10001));
  EXPECT_EQ(std::wstring(url).rfind(L"res://", 0), 0u);
  SysFreeString(url);
  // A handle that is no module gives no URL.
  EXPECT_EQ(tovemo::MakePageUrl(reinterpret_cast<HMODULE>(static_cast<INT_PTR>(0x10)), 1), nullptr);
}

TEST_F(Hosting, ShowPageSwitchesOnlyTheUrl) {
  tovemo::ViewHost host(&environment);
  ASSERT_NE(host.Create(frame, view, 200, nullptr, 0), nullptr);
  int urls = environment.urlsMade;
  EXPECT_EQ(host.ShowPage(200), 1);
  EXPECT_EQ(environment.urlsMade, urls);
  EXPECT_EQ(host.ShowPage(201), 0);
  EXPECT_EQ(host.PageId(), 201u);
  EXPECT_EQ(PageText(view, L"func_which"), L"second");
  // A page the module does not have: the load's failure, the id kept.
  EXPECT_EQ(host.ShowPage(299), INET_E_RESOURCE_NOT_FOUND);
  EXPECT_EQ(host.PageId(), 201u);
}

TEST_F(Hosting, AControlWithoutARepositoryPropertyStillGetsItsPage) {
  WithoutRepository control;
  ASSERT_NE(control.inner, nullptr);
  tovemo::ViewHost host(&environment);
  HWND window = host.Create(frame, static_cast<IDispatch*>(&control), 200, nullptr, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(control.puts, (std::vector<DISPID>{4, 5, 2}));
  IRepositoryView* inner = ViewOf(window);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(PageText(inner, L"func_which"), L"hosted");
  EXPECT_EQ(PageText(inner, L"func_repository"), L"none");
  EXPECT_EQ(PageText(inner, L"func_host"), L"127.0.0.1:8765");
  inner->Release();
  DestroyWindow(window);
}

TEST_F(Hosting, AFailingPageOrControlLeavesNoWindow) {
  tovemo::ViewHost host(&environment);
  EXPECT_EQ(host.Create(frame, view, 299, nullptr, 0), nullptr);
  EXPECT_EQ(FindWindowExW(frame, nullptr, winkit::kAxHostClass, nullptr), nullptr);
  EXPECT_EQ(host.PageId(), 0u);
  // Not a control: attaching fails.
  TestDispatch plain;
  EXPECT_EQ(host.Create(frame, &plain, 200, nullptr, 0), nullptr);
  EXPECT_EQ(FindWindowExW(frame, nullptr, winkit::kAxHostClass, nullptr), nullptr);
  EXPECT_FALSE(tovemo::ViewHost::IsInPlaceActive(&plain));
  EXPECT_TRUE(tovemo::ViewHost::IsInPlaceActive(view));
  EXPECT_EQ(plain.refCount, 1u);
}

TEST_F(Hosting, KeysOfThePageReachTheControlThroughTheThreadsLoop) {
  winkit::MessageLoop loop;
  ASSERT_TRUE(winkit::WindowModule().AddMessageLoop(&loop));
  {
    tovemo::ViewHost host(&environment);
    RECT rect = {0, 0, 300, 200};
    HWND window = host.CreateView(frame, view, 200, &rect, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(host.Control(), static_cast<IUnknown*>(view));
    HWND page = PageWindowOf(window);
    ASSERT_NE(page, nullptr);
    // Tab inside the page moves through its links: the filter takes it
    // before any accelerator table of the frame would.
    MSG tab = {page, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_TRUE(loop.PreTranslateMessage(&tab));
    EXPECT_EQ(PageText(view, L"func_focus"), L"first");
    EXPECT_TRUE(loop.PreTranslateMessage(&tab));
    EXPECT_EQ(PageText(view, L"func_focus"), L"second");
    // A key the page does not use goes on to the normal dispatch, and so
    // does a key of a window outside the host.
    MSG letter = {page, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(loop.PreTranslateMessage(&letter));
    MSG outside = {frame, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_FALSE(loop.PreTranslateMessage(&outside));
    MSG paint = {page, WM_PAINT, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(loop.PreTranslateMessage(&paint));
    // The filter leaves with the window: the loop no longer calls it.
    DestroyWindow(window);
    EXPECT_FALSE(loop.PreTranslateMessage(&tab));
    // A second view on the same thread joins the loop as well.
    IRepositoryView* second = nullptr;
    ASSERT_EQ(UICreateRepositoryView(&second), S_OK);
    HWND again = host.CreateView(frame, second, 200, &rect, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(host.Control(), static_cast<IUnknown*>(second));
    second->Release();
    MSG secondTab = {PageWindowOf(again), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_TRUE(loop.PreTranslateMessage(&secondTab));
    DestroyWindow(again);
  }
  EXPECT_EQ(winkit::WindowModule().RemoveMessageLoop(), &loop);
}

}  // namespace

namespace {

TEST_F(Hosting, TheLicensedClassIsTheSameHost) {
  HWND window = CreateWindowExW(0, winkit::kAxHostLicenseClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, frame,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(winkit::AxAttachControl(view, window), S_OK);
  // A second control is refused; the first stays.
  IRepositoryView* second = nullptr;
  ASSERT_EQ(UICreateRepositoryView(&second), S_OK);
  EXPECT_EQ(winkit::AxAttachControl(second, window), E_INVALIDARG);
  EXPECT_EQ(second->Release(), 0u);
  IRepositoryView* attached = ViewOf(window);
  EXPECT_EQ(attached, view);
  if (attached) attached->Release();
  BSTR url = tovemo::MakePageUrl(GetModuleHandleW(nullptr), 201);
  EXPECT_EQ(view->put_URL(url), S_OK);
  SysFreeString(url);
  EXPECT_EQ(PageText(view, L"func_which"), L"second");
  // Not a host window at all.
  EXPECT_EQ(winkit::AxAttachControl(view, frame), E_INVALIDARG);
  DestroyWindow(window);
}

}  // namespace
