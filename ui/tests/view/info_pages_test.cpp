// The album and category pages of the resource module in their
// information views: what they read from the shown object, names that are
// markup, and the page without an object.
#include <gtest/gtest.h>

#include <algorithm>

#include <winkit/ax_host.h>
#include <winkit/event_sink.h>

#include "ui/exports.h"
#include "view_test_support.h"

namespace {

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

// A frame with the control in a host window, its page and host set.
class InfoPage {
 public:
  // Both results are kept in fields, since gtest's ASSERT macros cannot be used in a constructor;
  // the tests check them afterwards. The class registration fails on a second InfoPage in the same
  // process because the class already exists, and CreateWindowExW then finds the first
  // registration.
  InfoPage(IUnknown* control, int page, const IID& events) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"InfoPageFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(0, L"InfoPageFrame", L"Info", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30, 420, 320,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    host = CreateWindowExW(0, winkit::kAxHostClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 420, 320,
                           frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    attached = winkit::AxAttachControl(control, host);
    sink.events = events;
    winkit::AdviseSink(control, events, &sink, &cookie);
    IDispatch* dispatch = nullptr;
    control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    // RepositoryHost (5), then URL (2); nothing listens on the host, so
    // the covers show their alternative boxes.
    Put(dispatch, 5, L"127.0.0.1:9");
    loaded = Put(dispatch, 2, SkinpakPage(page).c_str());
    dispatch->Release();
  }
  // Destroying the frame destroys the host window with it. The destructor's body runs before the
  // fields go, so the sink is still alive while the control is being torn down.
  ~InfoPage() { DestroyWindow(frame); }
  // A property put through Invoke has to pass its value as an argument named DISPID_PROPERTYPUT,
  // which is why one argument and one named id are given. The string belongs to this method and is
  // freed after the call.
  static HRESULT Put(IDispatch* dispatch, DISPID id, const wchar_t* text) {
    VARIANT value = Bstr(text);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&value, &named, 1, 1};
    HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    VariantClear(&value);
    return hr;
  }
  // The condition is never true, so messages are pumped for the whole limit of 300, or 4000 when
  // VIEW_PAUSE is set. With no buffer, GetEnvironmentVariableW returns the size it would need,
  // which is zero for a variable that does not exist.
  void Look() {
    UpdateWindow(frame);
    testsupport::PumpUntil([] { return false; }, GetEnvironmentVariableW(L"VIEW_PAUSE", nullptr, 0) ? 4000 : 300);
  }

  HWND frame = nullptr;
  HWND host = nullptr;
  HRESULT attached = E_FAIL;
  HRESULT loaded = E_FAIL;
  TestDispatch sink;
  DWORD cookie = 0;
};

// Tells whether the property was fetched by name at least once; the value and the number of reads
// are not looked at.
bool Read(const PropertyDispatch& object, const wchar_t* name) {
  return std::find(object.gets.begin(), object.gets.end(), name) != object.gets.end();
}

TEST(InfoPages, TheAlbumPageShowsTheAlbum) {
  PropertyDispatch album;
  album.SetText(L"id", L"5");
  album.SetText(L"name", L"<b onclick=\"window.external.notifyAction(666)\">Holiday</b> & more");
  album.SetText(L"brief", L"Two weeks by the sea.");
  VARIANT number = Int(12);
  album.Set(L"pictureCount", number);
  number = Int(3);
  album.Set(L"sharedPictureCount", number);
  IAlbumInfoView* view = nullptr;
  ASSERT_EQ(UICreateAlbumInfoView(&view), S_OK);
  {
    InfoPage page(view, 10003, DIID__IAlbumInfoViewEvents);
    ASSERT_EQ(page.attached, S_OK);
    ASSERT_EQ(page.loaded, S_OK);
    EXPECT_EQ(view->put_album(reinterpret_cast<IAlbumDispatch*>(static_cast<IDispatch*>(&album))), S_OK);
    // No messages are pumped between put_album and these checks, so the reads must be done by the
    // time the call returns.
    for (const wchar_t* name : {L"id", L"name", L"brief", L"pictureCount", L"sharedPictureCount"}) {
      EXPECT_TRUE(Read(album, name)) << name;
    }
    page.Look();
    EXPECT_TRUE(page.sink.calls.empty());
    EXPECT_EQ(view->put_album(nullptr), S_OK);
  }
  // The inner block has destroyed the page and its windows by now, so a count of zero shows that
  // hosting left no reference to the view behind.
  EXPECT_EQ(view->Release(), 0u);
}

TEST(InfoPages, TheCategoryPageShowsItsAccessAndAlbums) {
  PropertyDispatch first, second, category;
  first.SetText(L"id", L"7");
  // An image that cannot load runs its error handler without a click, so this name would call out
  // as soon as it was parsed as markup.
  first.SetText(L"name", L"<img src=x onerror=\"window.external.notifyAction(666)\">");
  second.SetText(L"id", L"8");
  second.SetText(L"name", L"Summer");
  category.SetText(L"id", L"3");
  category.SetText(L"name", L"Family");
  category.SetText(L"brief", L"");
  VARIANT value = Int(1);
  category.Set(L"authorizeMethod", value);
  value = Int(2);
  category.Set(L"albumCount", value);
  category.SetList(L"albums", {&first, &second});
  ICategoryInfoView* view = nullptr;
  ASSERT_EQ(UICreateCategoryInfoView(&view), S_OK);
  {
    InfoPage page(view, 10004, DIID__ICategoryInfoViewEvents);
    ASSERT_EQ(page.loaded, S_OK);
    EXPECT_EQ(view->put_category(reinterpret_cast<ICategoryDispatch*>(static_cast<IDispatch*>(&category))), S_OK);
    for (const wchar_t* name : {L"name", L"brief", L"authorizeMethod", L"albumCount", L"albums"}) {
      EXPECT_TRUE(Read(category, name)) << name;
    }
    // One property from each end of the list shows that the page walked the albums and did not
    // stop at the first.
    EXPECT_TRUE(Read(first, L"name"));
    EXPECT_TRUE(Read(second, L"id"));
    page.Look();
    EXPECT_TRUE(page.sink.calls.empty());
    EXPECT_EQ(view->put_category(nullptr), S_OK);
  }
  EXPECT_EQ(view->Release(), 0u);
}

}  // namespace
