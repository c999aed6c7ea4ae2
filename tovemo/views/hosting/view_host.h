// Hosting of a view control of ui ("AtlAxWin80" of the window library):
// the control gets the application's repository, the node's local
// connection host and the URL of a page of the resource module, in that
// order, and keyboard and mouse messages of the page reach it first, so
// the page has its own Tab navigation and accelerators.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace tovemo {

// What a hosted view takes from the application.
class ViewEnvironment {
 public:
  // The repository dispatch handed to the views (not AddRef'd; may be null).
  virtual IDispatch* RepositoryDispatch() = 0;
  // The node's local connection host (not copied; may be null).
  virtual BSTR LocalConnectionHost() = 0;
  // A new BSTR with the URL of page `pageId` of the resource module, or null.
  virtual BSTR ResourceUrl(UINT pageId) = 0;

 protected:
  ~ViewEnvironment() = default;
};

class ViewHost {
 public:
  // Dispatch ids of the IRepositoryView family's properties.
  static constexpr DISPID kUrlProperty = 2;
  static constexpr DISPID kRepositoryProperty = 4;
  static constexpr DISPID kRepositoryHostProperty = 5;

  explicit ViewHost(ViewEnvironment* environment) : m_environment(environment) {}
  ~ViewHost();
  ViewHost(const ViewHost&) = delete;
  ViewHost& operator=(const ViewHost&) = delete;

  // A host window holding `control`, with its properties set for page
  // `pageId`; null (and no window) when attaching or a property failed.
  // `rect` null: the window library's default rectangle.
  HWND Create(HWND parent, IUnknown* control, UINT pageId, const RECT* rect, UINT windowId);
  // Puts Repository, RepositoryHost and URL; a control without the first
  // two still gets its page. 0 or the failure.
  HRESULT SetProperties(UINT pageId);
  // 1 when the page is shown already; otherwise puts only URL: 0 or the failure.
  HRESULT ShowPage(UINT pageId);
  static bool IsInPlaceActive(IUnknown* control);

  // Create, keep `control` and, when it is in-place active, put the host's
  // message filter into this thread's message loop.
  HWND CreateView(HWND parent, IUnknown* control, UINT pageId, const RECT* rect, UINT windowId);

  HWND Window() const { return m_window; }
  UINT PageId() const { return m_pageId; }
  // The kept control (not AddRef'd), or null.
  IUnknown* Control() const { return m_control; }
  // Releases the kept control; the window goes with its parent.
  void Release();

 private:
  HRESULT PutProperty(IDispatch* control, DISPID id, VARIANT& value);

  ViewEnvironment* m_environment;
  HWND m_window = nullptr;
  UINT m_pageId = 0;
  IUnknown* m_control = nullptr;
};

}  // namespace tovemo
