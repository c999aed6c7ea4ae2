// Owning wrappers for GDI and USER handles, and scoped device contexts.
// An owner deletes its handle when it goes away or is given another;
// Release() hands the handle over and forgets it.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace winkit {

template <class H, class Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(H handle) : m_handle(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  H Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  void Reset(H handle = nullptr) {
    if (m_handle && m_handle != handle) Traits::Free(m_handle);
    m_handle = handle;
  }
  H Release() {
    H handle = m_handle;
    m_handle = nullptr;
    return handle;
  }

 private:
  H m_handle = nullptr;
};

struct GdiObjectTraits {
  static void Free(HGDIOBJ object) { DeleteObject(object); }
};
struct IconTraits {
  static void Free(HICON icon) { DestroyIcon(icon); }
};
struct MenuTraits {
  static void Free(HMENU menu) { DestroyMenu(menu); }
};
struct ImageListTraits {
  static void Free(HIMAGELIST list) { ImageList_Destroy(list); }
};
struct MemoryDcTraits {
  static void Free(HDC dc) { DeleteDC(dc); }
};

typedef UniqueHandle<HPEN, GdiObjectTraits> UniquePen;
typedef UniqueHandle<HBRUSH, GdiObjectTraits> UniqueBrush;
typedef UniqueHandle<HFONT, GdiObjectTraits> UniqueFont;
typedef UniqueHandle<HBITMAP, GdiObjectTraits> UniqueBitmap;
typedef UniqueHandle<HRGN, GdiObjectTraits> UniqueRegion;
typedef UniqueHandle<HICON, IconTraits> UniqueIcon;
typedef UniqueHandle<HMENU, MenuTraits> UniqueMenu;
typedef UniqueHandle<HIMAGELIST, ImageListTraits> UniqueImageList;
typedef UniqueHandle<HDC, MemoryDcTraits> UniqueMemoryDc;

// A window's device context for a scope (GetDC / ReleaseDC).
class WindowDc {
 public:
  explicit WindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~WindowDc() {
    if (m_dc) ReleaseDC(m_window, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

// BeginPaint / EndPaint for a scope.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : m_window(window) { m_dc = BeginPaint(window, &m_paint); }
  ~PaintScope() { EndPaint(m_window, &m_paint); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Get() const { return m_dc; }
  const RECT& Area() const { return m_paint.rcPaint; }

 private:
  HWND m_window;
  HDC m_dc;
  PAINTSTRUCT m_paint;
};

// An object selected into a device context for a scope.
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(object ? SelectObject(dc, object) : nullptr) {}
  ~SelectScope() {
    if (m_previous) SelectObject(m_dc, m_previous);
  }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// A back buffer for flicker-free painting: a memory device context with a
// bitmap of the area's size, compatible with the target. Present() copies
// it to the target (SRCCOPY); the destructor frees it without copying.
class BackBuffer {
 public:
  BackBuffer(HDC target, const RECT& area);
  ~BackBuffer();
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  // Null when the buffer could not be made; paint straight to the target then.
  HDC Get() const { return m_dc.Get(); }
  bool Present();

 private:
  HDC m_target;
  RECT m_area;
  UniqueMemoryDc m_dc;
  UniqueBitmap m_bitmap;
  HGDIOBJ m_previous = nullptr;
};

}  // namespace winkit
