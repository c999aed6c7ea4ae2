/*
 * Tests reach the page's script by name through IDispatch and compare answers as plain strings:
 * CallPage makes the COM call and Text flattens the VARIANT that comes back. In the other
 * direction, fake dispatch objects hand out one-based DISPIDs from a list of names and log what
 * they receive. A global gtest environment sets up OLE and the hosting window classes before a
 * test builds a HostedView. Reference counts on the fakes delete nothing, so whoever creates one
 * owns it and must keep it alive while a caller may still hold its pointer.
 */
#include "view_test_support.h"

#include <objbase.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <winkit/ax_host.h>
#include <winkit/gdi.h>
#include <winkit/window_module.h>

#include "screen.h"
#include "ui/exports.h"

namespace {

class ViewEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    winkit::WindowModule().SetResourceInstance(GetModuleHandleW(nullptr));
    // S_FALSE, meaning OLE was already initialised on this thread, also passes; it still needs the
    // matching OleUninitialize in TearDown.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_TRUE(winkit::RegisterAxHostClasses());
  }
  void TearDown() override { OleUninitialize(); }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ViewEnvironment);

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// The delta a change carries: one property, `tag`.
class Delta final : public TestDispatch {
 public:
  // `tag` sits at index 0 of `names`, so a sink resolves it to DISPID 1 and reads `answer`. The
  // string belongs to this object until the destructor clears it.
  explicit Delta(const wchar_t* tag) {
    names.push_back(L"tag");
    answer.vt = VT_BSTR;
    answer.bstrVal = SysAllocString(tag);
  }
  ~Delta() { VariantClear(&answer); }
};

}  // namespace

std::wstring PageUrl(int id) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return L"res://" + std::wstring(path) + L"/" + std::to_wstring(id);
}

// Unwraps one level of by-reference VARIANT, then spells empty, null and boolean values as script
// does. Everything else goes through OLE conversion, and a value that can't be converted gives an
// empty string.
std::wstring Text(const VARIANT& value) {
  const VARIANT* v = &value;
  if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  if (v->vt == VT_EMPTY) return L"undefined";
  if (v->vt == VT_NULL) return L"null";
  // Handled before the general conversion, which would turn true into "-1".
  if (v->vt == VT_BOOL) return v->boolVal ? L"true" : L"false";
  VARIANT text;
  VariantInit(&text);
  std::wstring out;
  // The fixed US English locale keeps number formatting the same whatever the user's regional
  // settings.
  if (SUCCEEDED(VariantChangeTypeEx(&text, const_cast<VARIANT*>(v), 0x409, 0, VT_BSTR)) && text.bstrVal) {
    out = text.bstrVal;
  }
  VariantClear(&text);
  return out;
}

// The caller owns the string: either clear the VARIANT or pass it to CallPage, which clears its
// arguments.
VARIANT Bstr(const wchar_t* text) {
  VARIANT value;
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  return value;
}

VARIANT Int(long number) {
  VARIANT value;
  value.vt = VT_I4;
  value.lVal = number;
  return value;
}

// Takes over `args` and clears them on each path, so callers can pass Bstr(...) inline. `result`
// is handed to Invoke as it stands, so the caller initialises it first and clears it afterwards.
HRESULT CallPage(IRepositoryView* view, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
  IDispatch* script = nullptr;
  HRESULT hr = view->get_Script(&script);
  if (FAILED(hr) || !script) {
    for (VARIANT& arg : args) VariantClear(&arg);
    // A successful call that yields no script object is still reported as a failure.
    return FAILED(hr) ? hr : E_FAIL;
  }
  DISPID id;
  LPOLESTR names = const_cast<LPOLESTR>(name);
  hr = script->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    // DISPPARAMS holds arguments last to first, so {a, b} is sent as rgvarg[0] = b, rgvarg[1] = a.
    // These are shallow copies sharing strings and pointers with `args`; clearing both would free
    // them twice.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception = {};
    hr = script->Invoke(id, IID_NULL, 0x400, DISPATCH_METHOD, &params, result, &exception, nullptr);
    // The caller of Invoke must free these strings. They are null unless an exception filled them
    // in, and SysFreeString accepts null.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  script->Release();
  for (VARIANT& arg : args) VariantClear(&arg);
  return hr;
}

// An unknown function name, for example, gives "<0x80020006>", so a failed call shows up in a text
// comparison.
std::wstring PageText(IRepositoryView* view, const wchar_t* name, std::vector<VARIANT> args) {
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = CallPage(view, name, std::move(args), &result);
  if (FAILED(hr)) {
    wchar_t text[32];
    wsprintfW(text, L"<0x%08lX>", static_cast<unsigned long>(hr));
    return text;
  }
  std::wstring out = Text(result);
  VariantClear(&result);
  return out;
}

STDMETHODIMP TestDispatch::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A source asks its sink for the event interface by IID. Answering `events` with the plain
  // IDispatch pointer is enough, because a dispinterface is called through Invoke.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
      !IsEqualIID(iid, events)) {
    return E_NOINTERFACE;
  }
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP TestDispatch::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

// Matching is case-sensitive and looks only at the first name given. IDs start at 1 because 0 is
// DISPID_VALUE, the default member.
STDMETHODIMP TestDispatch::GetIDsOfNames(REFIID, LPOLESTR* given, UINT, LCID, DISPID* ids) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == given[0]) {
      *ids = static_cast<DISPID>(i + 1);
      return S_OK;
    }
  }
  *ids = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP TestDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT*) {
  if (result) VariantInit(result);
  // With `names` empty any ID is accepted, which lets an event sink record whatever is fired at
  // it. Otherwise an ID out of range is refused before anything is recorded.
  if (!names.empty() && (id < 1 || static_cast<size_t>(id) > names.size())) return DISP_E_MEMBERNOTFOUND;
  Call call{id, flags, {}, {}};
  // Walks rgvarg backwards to restore the method's order: with three arguments it reads indexes 2,
  // 1, 0.
  for (UINT i = params ? params->cArgs : 0; i > 0; --i) {
    const VARIANT& arg = params->rgvarg[i - 1];
    call.types.push_back(arg.vt);
    call.args.push_back((arg.vt & VT_BYREF) ? L"&" + Text(arg) : Text(arg));
  }
  calls.push_back(call);
  // The caller gets its own copy, so `answer` stays valid for later calls.
  if (result && answer.vt != VT_EMPTY) VariantCopy(result, &answer);
  return S_OK;
}

FakeRepository::FakeRepository() : m_point(this, DIID__IRepositoryDispatchEvents) { AddConnectionPoint(&m_point); }

FakeRepository::~FakeRepository() { m_point.ReleaseSinks(); }

// The delta lives on the stack and `argument` only borrows it, hence no VariantClear. A sink must
// not use the pointer after Fire returns.
void FakeRepository::FireChange(const wchar_t* tag) {
  Delta delta(tag);
  VARIANT argument;
  argument.vt = VT_DISPATCH;
  argument.pdispVal = &delta;
  m_point.Fire(0x1F5, &argument, 1);
}

STDMETHODIMP FakeRepository::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The class has several COM bases, so IUnknown and IDispatch are both answered through
  // IRepositoryDispatch. That keeps one identity pointer and avoids an ambiguous cast.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IRepositoryDispatch) ||
      IsEqualIID(iid, IID_IBaseDispatch)) {
    *out = static_cast<IRepositoryDispatch*>(this);
  } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
    *out = static_cast<IConnectionPointContainer*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP FakeRepository::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

STDMETHODIMP FakeRepository::get_Handle(void** out) {
  *out = nullptr;
  return S_FALSE;
}

STDMETHODIMP FakeRepository::get_id(BSTR* out) {
  *out = SysAllocString(L"test");
  return S_OK;
}

// Builds frame, host, then view, and attaches only if both view and host exist; otherwise
// `attached` stays E_FAIL. The default 420 x 320 frame lands at (840, 684), and larger sizes are
// clamped to the screen's origin.
HostedView::HostedView(int width, int height) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &FrameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"ViewTestFrame";
  // Registration fails harmlessly for later instances, since the class from the first one is still
  // there under that name.
  RegisterClassW(&wc);
  // Topmost and towards the lower right corner of the 1280 x 1024 test
  // screen, away from other tests' windows: pixels are read back from it.
  frame = CreateWindowExW(WS_EX_TOPMOST, L"ViewTestFrame", L"View test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                          std::max(0, 1260 - width), std::max(0, 1004 - height), width, height, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  host = CreateWindowExW(0, winkit::kAxHostClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                         0, 0, width, height, frame, reinterpret_cast<HMENU>(1), GetModuleHandleW(nullptr), nullptr);
  if (UICreateRepositoryView(&view) == S_OK && host) attached = winkit::AxAttachControl(view, host);
}

// Destroying the frame also destroys the host window inside it; only then is the test's own
// reference to the view dropped.
HostedView::~HostedView() {
  if (frame) DestroyWindow(frame);
  if (view) view->Release();
}

// Looks only at direct children of the host, and gives null if the control's window doesn't exist.
HWND HostedView::ControlWindow() const { return host ? FindWindowExW(host, nullptr, L"TovemoRepositoryViewWindow", nullptr) : nullptr; }

HWND HostedView::PageWindow() const {
  HWND control = ControlWindow();
  return control ? FindWindowExW(control, nullptr, L"TovemoPageWindow", nullptr) : nullptr;
}

// Needs a non-null `view`. Each intermediate interface is released once the next step is done with
// it; the cookie is what a later Unadvise takes.
HRESULT HostedView::Advise(IDispatch* sink, DWORD* cookie) {
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = view->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(DIID__IRepositoryViewEvents, &point);
  container->Release();
  if (FAILED(hr)) return hr;
  hr = point->Advise(sink, cookie);
  point->Release();
  return hr;
}

// Has the page compute the centre as "x,y" text, then scales CSS pixels to device pixels: at 120
// dpi, 100 becomes 100 * 120 / 96 = 125. The offsets count from the element's offsetParent.
POINT HostedView::CentreOf(const wchar_t* id) {
  IDispatch* script = nullptr;
  view->get_Script(&script);
  if (script) script->Release();
  std::wstring expression = std::wstring(L"(function (e) { return Math.round(e.offsetLeft + e.offsetWidth / 2) + ',' +"
                                         L" Math.round(e.offsetTop + e.offsetHeight / 2); })(document.getElementById('") +
                            id + L"'))";
  VARIANT result;
  VariantInit(&result);
  CallPage(view, L"eval", {Bstr(expression.c_str())}, &result);
  std::wstring text = Text(result);
  VariantClear(&result);
  POINT point = {0, 0};
  // If the script failed, the text holds no numbers and the point stays (0, 0).
  swscanf(text.c_str(), L"%ld,%ld", &point.x, &point.y);
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  point.x = point.x * dpi / 96;
  point.y = point.y * dpi / 96;
  return point;
}

COLORREF HostedView::ScreenPixel(POINT client) { return testsupport::ScreenPixel(PageWindow(), client); }

// Screenshots are opt-in: without the environment variable nothing is written and the result is
// false.
bool HostedView::Capture(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VIEW_SCREENSHOTS", folder, MAX_PATH)) return false;
  return testsupport::SaveScreenBmp(testsupport::ClientOnScreen(frame), std::wstring(folder) + L"\\" + name + L".bmp");
}

PropertyDispatch::~PropertyDispatch() {
  for (auto& value : m_values) VariantClear(&value.second);
}

// Replacing a value keeps its position, so a DISPID the page has already looked up still means the
// same property.
void PropertyDispatch::Set(const wchar_t* name, const VARIANT& value) {
  VARIANT copy;
  VariantInit(&copy);
  VariantCopy(&copy, const_cast<VARIANT*>(&value));
  for (auto& entry : m_values) {
    if (entry.first == name) {
      VariantClear(&entry.second);
      entry.second = copy;
      return;
    }
  }
  m_values.emplace_back(name, copy);
}

void PropertyDispatch::SetText(const wchar_t* name, const wchar_t* text) {
  VARIANT value = Bstr(text);
  Set(name, value);
  VariantClear(&value);
}

// The stored array holds one reference on each item until the entry is replaced or this object is
// destroyed. Items that don't delete themselves must therefore outlive it.
void PropertyDispatch::SetList(const wchar_t* name, const std::vector<IDispatch*>& items) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
  for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
    VARIANT item;
    item.vt = VT_DISPATCH;
    item.pdispVal = items[i];
    // Copies the VARIANT and adds a reference to the object, so `item` itself is not cleared.
    SafeArrayPutElement(array, &i, &item);
  }
  VARIANT value;
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = array;
  Set(name, value);
  // Frees the temporary array and its references; Set has already stored a separate copy.
  VariantClear(&value);
}

STDMETHODIMP PropertyDispatch::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP PropertyDispatch::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

STDMETHODIMP PropertyDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) {
  // Checked first, so "commit" resolves to the method even if a property has that name. Its fixed
  // ID lies outside the one-based property range as long as there are fewer than 1000 properties.
  if (lstrcmpW(names[0], L"commit") == 0) {
    *ids = 1000;
    return S_OK;
  }
  for (size_t i = 0; i < m_values.size(); ++i) {
    if (m_values[i].first == names[0]) {
      *ids = static_cast<DISPID>(i + 1);
      return S_OK;
    }
  }
  *ids = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

// Calls to commit and property puts share the `puts` log, so a test can check that the commit came
// after the puts. Flags without a put bit are treated as a read.
STDMETHODIMP PropertyDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                      EXCEPINFO*, UINT*) {
  if (result) VariantInit(result);
  if (id == 1000) {
    puts.push_back(L"commit");
    return S_OK;
  }
  if (id < 1 || static_cast<size_t>(id) > m_values.size()) return DISP_E_MEMBERNOTFOUND;
  auto& entry = m_values[static_cast<size_t>(id - 1)];
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
    // For a property put, rgvarg[0] is the new value. Later reads return it, since it replaces the
    // stored one.
    puts.push_back(entry.first + L"=" + Text(params->rgvarg[0]));
    VariantClear(&entry.second);
    VariantCopy(&entry.second, &params->rgvarg[0]);
    return S_OK;
  }
  // Logged in order of first read, even when the caller passes no `result`.
  if (std::find(gets.begin(), gets.end(), entry.first) == gets.end()) gets.push_back(entry.first);
  return result ? VariantCopy(result, &entry.second) : S_OK;
}
