// Helpers of the page document's tests: pumping with a bound, a page
// loaded from markup or from the test executable's resources, calls into
// its script, and pixels of a painted page.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <winkit/doc_host_ui_handler.h>

#include "html/document.h"
#include "html/node.h"
#include "pump.h"

// "res://<this executable>/<name>".
std::wstring TestResourceUrl(const std::wstring& name);

// The page's host: records the context menus it is asked for and answers
// them with `menuAnswer`; its window.external has load(url), which loads
// the page at url (relative to the page), and record(text).
class TestHost final : public winkit::IDocHostUIHandlerDispatch {
 public:
  TestHost();
  ~TestHost();
  void Bind(html::Document* document) { m_document = document; }

  struct Menu {
    DWORD kind;
    POINT at;
    html::Node* element;  // not held; compare only
  };
  std::vector<Menu> menus;
  std::vector<std::wstring> records;
  HRESULT menuAnswer = S_OK;
  DWORD flags = 0x40005;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refCount; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP ShowContextMenu(DWORD kind, DWORD x, DWORD y, IUnknown*, IDispatch* element, HRESULT* result) override;
  STDMETHODIMP GetHostInfo(DWORD* flags, DWORD* doubleClick) override;
  STDMETHODIMP ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return E_NOTIMPL; }
  STDMETHODIMP HideUI() override { return E_NOTIMPL; }
  STDMETHODIMP UpdateUI() override { return E_NOTIMPL; }
  STDMETHODIMP EnableModeless(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnDocWindowActivate(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnFrameWindowActivate(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP ResizeBorder(long, long, long, long, IUnknown*, VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetOptionKeyPath(BSTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetDropTarget(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExternal(IDispatch** external) override;
  STDMETHODIMP TranslateUrl(DWORD, BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP FilterDataObject(IUnknown*, IUnknown**) override { return E_NOTIMPL; }

 private:
  class External;
  ULONG m_refCount = 1;
  html::Document* m_document = nullptr;
  External* m_external;
};

// A document owned by the test; message-only unless given a parent.
class TestPage {
 public:
  explicit TestPage(HWND parent = nullptr, int width = 400, int height = 300, TestHost* host = nullptr);
  ~TestPage();
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;

  html::Document* operator->() const { return m_document; }
  html::Document* Get() const { return m_document; }

  HRESULT Load(const std::wstring& markup);
  // The script's value of `expression` (through the engine's eval) as text;
  // "<error 0x...>" when it throws.
  std::wstring Eval(const std::wstring& expression);
  html::Element* ById(const std::wstring& id);
  RECT Box(const std::wstring& id);

 private:
  html::Document* m_document;
};

// Calls a function of the page's global object by name.
HRESULT CallGlobal(IDispatch* global, const wchar_t* name, const std::vector<VARIANT>& args, VARIANT* result);

// The colour of a pixel of the page painted into a bitmap of its size.
class PaintedPage {
 public:
  explicit PaintedPage(html::Document* document);
  ~PaintedPage();
  COLORREF At(int x, int y) const;
  // The share of pixels of `area` with colour `colour`, 0 to 1.
  double Share(const RECT& area, COLORREF colour) const;

 private:
  int m_width = 0, m_height = 0;
  std::vector<DWORD> m_pixels;
};
