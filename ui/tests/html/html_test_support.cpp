/*
 * Gives the HTML tests a live document to drive, a host that records what pages do, and a bitmap
 * copy of what was painted. A TestPage creates the document, sizes it and binds it to the optional
 * host; after Load, a test queries it through Eval, ById and Box. Page scripts reach the host
 * through its external object, which either loads another address into the bound document or
 * appends text to the host's records. A PaintedPage copies the pixels once, when constructed, so
 * later changes to the document do not show in it.
 */
#include "html_test_support.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <winkit/window_module.h>

namespace {

// Registered while statics are initialised, so COM is ready before the first test and closed after
// the last. GoogleTest takes ownership of the object and deletes it.
class HtmlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    winkit::WindowModule().SetResourceInstance(GetModuleHandleW(nullptr));
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override { CoUninitialize(); }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new HtmlEnvironment);

}  // namespace

std::wstring TestResourceUrl(const std::wstring& name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return L"res://" + std::wstring(path) + L"/" + name;
}

TestPage::TestPage(HWND parent, int width, int height, TestHost* host)
    : m_document(html::Document::Create(parent, host)) {
  // Creation can yield null, so both this line and the destructor check for it. The host is bound
  // after sizing.
  if (m_document) m_document->SetBounds({0, 0, width, height});
  if (host) host->Bind(m_document);
}

TestPage::~TestPage() {
  if (m_document) {
    // The page owns one reference to the document. Close has to come first, because the pointer
    // may be dead after Release.
    m_document->Close();
    m_document->Release();
  }
}

HRESULT TestPage::Load(const std::wstring& markup) { return m_document->LoadMarkup(markup, TestResourceUrl(L"page")); }

HRESULT CallGlobal(IDispatch* global, const wchar_t* name, const std::vector<VARIANT>& args, VARIANT* result) {
  if (!global) return E_POINTER;
  DISPID id;
  LPOLESTR names = const_cast<LPOLESTR>(name);
  HRESULT hr = global->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // DISPPARAMS takes arguments last first, so f(a, b) is passed as {b, a}. The copies are shallow:
  // the caller still owns the strings and objects in args and clears them.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  EXCEPINFO exception = {};
  hr = global->Invoke(id, IID_NULL, 0x400, DISPATCH_METHOD, &params, result, &exception, nullptr);
  // A failing call may fill these strings, and the caller must free them. The structure starts
  // zeroed and SysFreeString accepts null, so this also holds after success.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

// Runs the expression through the page's own eval and returns the result as text. A failure comes
// back as text too, so a comparison shows the code: without a script object it is <error
// 0x80004003>.
std::wstring TestPage::Eval(const std::wstring& expression) {
  VARIANT argument;
  argument.vt = VT_BSTR;
  argument.bstrVal = SysAllocString(expression.c_str());
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = CallGlobal(m_document->Script(), L"eval", {argument}, &result);
  VariantClear(&argument);
  if (FAILED(hr)) {
    wchar_t text[32];
    wsprintfW(text, L"<error 0x%08lX>", static_cast<unsigned long>(hr));
    return text;
  }
  std::wstring out;
  VARIANT text;
  VariantInit(&text);
  // Empty, boolean and null are handled before the general conversion, which would make empty an
  // empty string and refuse null. Other values use a fixed locale, so number formats do not follow
  // the user's settings. A value that cannot be converted gives an empty string.
  if (result.vt == VT_EMPTY) {
    out = L"undefined";
  } else if (result.vt == VT_BOOL) {
    out = result.boolVal ? L"true" : L"false";
  } else if (result.vt == VT_NULL) {
    out = L"null";
  } else if (SUCCEEDED(VariantChangeTypeEx(&text, &result, 0x409, VARIANT_ALPHABOOL, VT_BSTR)) && text.bstrVal) {
    out = text.bstrVal;
  }
  VariantClear(&text);
  VariantClear(&result);
  return out;
}

html::Element* TestPage::ById(const std::wstring& id) {
  return m_document->Root() ? m_document->Root()->ElementById(id) : nullptr;
}

RECT TestPage::Box(const std::wstring& id) {
  // Layout runs first so that the box reflects changes made since the last one.
  m_document->UpdateLayout();
  html::Element* element = ById(id);
  // All -1 marks a missing element or one without a box, which differs from an empty box at the
  // origin.
  if (!element || !element->HasBox()) return RECT{-1, -1, -1, -1};
  return element->Box();
}

PaintedPage::PaintedPage(html::Document* document) {
  SIZE size = document->ViewportSize();
  m_width = size.cx;
  m_height = size.cy;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_width;
  // A negative height makes the bitmap top-down, so row 0 is the top line and At can index by y *
  // width + x. At 32 bits per pixel the rows carry no padding.
  info.bmiHeader.biHeight = -m_height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT area = {0, 0, m_width, m_height};
  document->Paint(dc, area);
  // GDI may batch drawing calls, so they must be flushed before the bits are read directly.
  GdiFlush();
  // The copy has to be made before DeleteObject, which frees the memory behind bits.
  m_pixels.assign(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + m_width * m_height);
  // A bitmap cannot be deleted properly while it is selected into a device context.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

PaintedPage::~PaintedPage() = default;

COLORREF PaintedPage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
  DWORD pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
  // The bitmap holds red in the high byte and COLORREF holds it in the low one, so 0x00FF8000
  // becomes RGB(255, 128, 0).
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The right and bottom edges are excluded. Points outside the bitmap still count in the total, so
// an area half outside and otherwise filled with the colour gives 0.5. An empty area gives 0
// instead of dividing by zero.
double PaintedPage::Share(const RECT& area, COLORREF colour) const {
  long total = 0, matching = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      ++total;
      if (At(x, y) == colour) ++matching;
    }
  }
  return total ? static_cast<double>(matching) / total : 0;
}

class TestHost::External final : public IDispatch {
 public:
  explicit External(TestHost* host) : m_host(host) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  // The count never frees the object. TestHost deletes it in its destructor, so a reference must
  // not be used after the host is gone.
  STDMETHODIMP_(ULONG) Release() override { return --m_refCount; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    // The comparison is case-sensitive, so Load is an unknown name. Only the first name is looked
    // up.
    if (lstrcmpW(names[0], L"load") == 0) {
      *ids = 1;
    } else if (lstrcmpW(names[0], L"record") == 0) {
      *ids = 2;
    } else {
      return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (result) VariantInit(result);
    if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
    VARIANT text;
    VariantInit(&text);
    // Arguments arrive last first, so the highest index is the script's first argument. Further
    // ones are ignored.
    if (FAILED(VariantChangeType(&text, &params->rgvarg[params->cArgs - 1], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
    std::wstring value = text.bstrVal ? text.bstrVal : L"";
    VariantClear(&text);
    // The address is resolved against the current document, and the result of loading goes back to
    // the script. With no document bound, load does nothing and succeeds.
    if (id == 1 && m_host->m_document) return m_host->m_document->Load(m_host->m_document->ResolveUrl(value));
    if (id == 2) m_host->records.push_back(value);
    return S_OK;
  }

 private:
  TestHost* m_host;
  ULONG m_refCount = 1;
};

TestHost::TestHost() : m_external(new External(this)) {}

TestHost::~TestHost() { delete m_external; }

STDMETHODIMP TestHost::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // One pointer can answer all three requests because the handler interface extends IDispatch.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
      !IsEqualIID(iid, winkit::IID_IDocHostUIHandlerDispatch)) {
    return E_NOINTERFACE;
  }
  *out = static_cast<winkit::IDocHostUIHandlerDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP TestHost::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

STDMETHODIMP TestHost::ShowContextMenu(DWORD kind, DWORD x, DWORD y, IUnknown*, IDispatch* element, HRESULT* result) {
  // Each request is kept for the test to inspect, and the answer is whatever the test put in
  // menuAnswer.
  menus.push_back({kind, {static_cast<LONG>(x), static_cast<LONG>(y)}, html::NodeFromDispatch(element)});
  *result = menuAnswer;
  return S_OK;
}

STDMETHODIMP TestHost::GetHostInfo(DWORD* hostFlags, DWORD* doubleClick) {
  *hostFlags = flags;
  *doubleClick = 0;
  return S_OK;
}

STDMETHODIMP TestHost::GetExternal(IDispatch** external) {
  // The caller receives its own reference and is expected to release it.
  m_external->AddRef();
  *external = m_external;
  return S_OK;
}
