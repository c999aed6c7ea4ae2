/*
 * Runs a page's window, from creation through layout, scrolling, painting and timers to Close.
 * Changes only set dirty flags and ask for a paint; UpdateLayout does the pending work, and code
 * that needs positions calls it first. It goes from sheets to styles, then layout, then scroll
 * bars and controls. Nodes under focus, mouse or press are plain pointers that UnregisterNode and
 * NodeRemoved must clear. Paths that can run script or close the page take a DocumentHold, so the
 * document outlives them.
 */
#include "html/document.h"

#include <algorithm>

#include <winkit/gdi.h>
#include <winkit/window_module.h>

#include "html/image.h"
#include "html/layout.h"
#include "html/node.h"
#include "html/page_window.h"
#include "html/paint.h"
#include "html/resource_url.h"
#include "html/script_engine.h"
#include "html/style.h"
#include "html/text.h"
#include "html/window_object.h"

namespace html {

// The caller receives the reference that Detach gives up. When the window cannot be created, the
// ComPtr drops the document and null is returned.
Document* Document::Create(HWND parent, winkit::IDocHostUIHandlerDispatch* host) {
  auto document = winkit::ComPtr<Document>::Adopt(new Document(host));
  if (!document->CreateWindowFor(parent)) return nullptr;
  return document.Detach();
}

Document::Document(winkit::IDocHostUIHandlerDispatch* host)
    : m_host(host), m_layout(new LayoutResult()), m_fonts(new FontCache()) {}

Document::~Document() { Close(); }

ULONG Document::Release() {
  ULONG count = --m_refCount;
  if (count == 0) delete this;
  return count;
}

// No host and a failing host both count as no flags, which leaves the 3D border on.
DWORD Document::HostFlags() {
  DWORD flags = 0, doubleClick = 0;
  if (!m_host || FAILED(m_host->GetHostInfo(&flags, &doubleClick))) return 0;
  return flags;
}

bool Document::CreateWindowFor(HWND parent) {
  m_page = new PageWindow(this);
  DWORD exStyle = (HostFlags() & winkit::kDocHostNo3DBorder) ? 0 : WS_EX_CLIENTEDGE;
  RECT rect = {0, 0, 0, 0};
  if (parent) GetClientRect(parent, &rect);
  DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP : 0;
  // Without a parent the page gets a message-only window: it is not shown, but it can still
  // receive timers.
  HWND window = m_page->Create(parent ? parent : HWND_MESSAGE, &rect, L"", style, parent ? exStyle : 0);
  if (!window) {
    delete m_page;
    m_page = nullptr;
    return false;
  }
  HDC dc = GetDC(window);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(window, dc);
  // 96 dpi is one device pixel per CSS pixel, so 144 dpi gives 1.5.
  m_scale = dpi > 0 ? dpi / 96.0f : 1.0f;
  m_size = {rect.right - rect.left, rect.bottom - rect.top};
  return true;
}

HWND Document::PageHandle() const { return m_page ? m_page->Handle() : nullptr; }

IDispatch* Document::Script() const { return m_script ? m_script->Global() : nullptr; }

void Document::Close() {
  if (m_closed) return;
  DocumentHold hold(this);
  ClosePage();
  m_closed = true;
  if (m_page) {
    // m_page is cleared before the window goes, so messages sent during DestroyWindow find a
    // document without a page. The page object is deleted here only if it has no window.
    PageWindow* page = m_page;
    m_page = nullptr;
    page->Detach();
    if (page->IsWindow()) {
      DestroyWindow(page->Handle());
    } else {
      delete page;
    }
  }
  m_host = nullptr;
}

void Document::RegisterNode(Node* node) { m_nodes.insert(node); }

// Last chance to clear the plain pointers to this node before they dangle.
void Document::UnregisterNode(Node* node) {
  m_nodes.erase(node);
  if (node == m_focus) m_focus = nullptr;
  if (node == m_hover) m_hover = nullptr;
  if (node == m_pressed) m_pressed = nullptr;
}

// Removing a node takes its whole subtree out of the page, so a focused, hovered or pressed
// descendant is forgotten as well.
void Document::NodeRemoved(Node* node) {
  if (m_focus && node->Contains(m_focus)) m_focus = nullptr;
  if (m_hover && node->Contains(m_hover)) m_hover = nullptr;
  if (m_pressed && node->Contains(m_pressed)) m_pressed = nullptr;
}

void Document::Invalidate() {
  m_styleDirty = true;
  m_layoutDirty = true;
  InvalidatePaint();
}

// The whole page is invalid until its next paint: further changes before it
// ask nothing of the window manager (each InvalidateRect is a round trip to
// Wine's server, and a page being built changes once per node).
void Document::InvalidatePaint() {
  if (m_paintPending || !m_page || !m_page->IsWindow()) return;
  // A failed request leaves the flag false, so the next change tries again.
  m_paintPending = InvalidateRect(m_page->Handle(), nullptr, FALSE) != FALSE;
}

// A window without a parent has no useful client area; the size last given to SetBounds stands in
// for it.
SIZE Document::ViewportSize() const {
  if (m_page && m_page->IsWindow() && GetParent(m_page->Handle())) {
    RECT client;
    GetClientRect(m_page->Handle(), &client);
    return {client.right, client.bottom};
  }
  return m_size;
}

void Document::SetBounds(const RECT& rect) {
  m_size = {rect.right - rect.left, rect.bottom - rect.top};
  if (m_page && m_page->IsWindow()) {
    SetWindowPos(m_page->Handle(), nullptr, rect.left, rect.top, m_size.cx, m_size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_layoutDirty = true;
  InvalidatePaint();
}

void Document::OnSize() {
  m_layoutDirty = true;
  InvalidatePaint();
}

// Lists the default sheet first, then the page's sheets in document order. The pointers in `out`
// belong to m_sheets and are valid until the next call replaces it.
void Document::CollectSheets(std::vector<const StyleSheet*>& out) {
  out.push_back(&DefaultStyleSheet());
  std::vector<SheetEntry> kept;
  std::vector<Element*> all;
  m_root->CollectElements(all);
  for (Element* element : all) {
    std::wstring text;
    if (element->Is(L"style")) {
      text = element->TextContent();
    } else if (element->Is(L"link") && EqualsIgnoreCase(Trim(element->AttributeOr(L"rel")), L"stylesheet")) {
      auto found = m_linkedSheets.find(ResolveUrl(element->AttributeOr(L"href")));
      // A link whose address has no entry in m_linkedSheets adds nothing.
      if (found == m_linkedSheets.end()) continue;
      text = found->second;
    } else {
      continue;
    }
    SheetEntry entry{element, text, nullptr};
    for (SheetEntry& old : m_sheets) {
      // A sheet is parsed again only when its element or text changed. Without this, each style
      // update, even for a mouse move, would parse the whole page's CSS.
      if (old.owner == element && old.text == text && old.sheet) entry.sheet = std::move(old.sheet);
    }
    if (!entry.sheet) entry.sheet = ParseStyleSheet(text);
    kept.push_back(std::move(entry));
  }
  m_sheets = std::move(kept);
  m_sheetsUseHover = false;
  for (const SheetEntry& entry : m_sheets) {
    out.push_back(entry.sheet.get());
    for (const Rule& rule : entry.sheet->rules) {
      for (const Selector& selector : rule.selectors) {
        for (const Compound& part : selector.parts) {
          if (part.hover) m_sheetsUseHover = true;
        }
      }
    }
  }
}

void Document::UpdateLayout() {
  // m_updating stops re-entry: changing scroll bars can send size messages to the window while
  // layout is still running.
  if (m_closed || !m_root || m_updating) return;
  m_updating = true;
  if (m_styleDirty) {
    std::vector<const StyleSheet*> sheets;
    CollectSheets(sheets);
    MatchState state;
    state.hover = m_hover;
    state.focus = m_focus;
    ResolveStyles(m_root.Get(), sheets, state, m_scale);
    m_styleDirty = false;
    m_layoutDirty = true;
  }
  // Showing or hiding a scroll bar changes the width: at most a few rounds.
  for (int round = 0; round < 3 && m_layoutDirty; ++round) {
    // Cleared before the work, so that a size change caused by UpdateScrollBars can set it again
    // and start another round at the new width.
    m_layoutDirty = false;
    LayoutPage(m_root.Get(), ViewportSize().cx, *m_fonts, m_scale, m_layout.get());
    UpdateScrollBars();
  }
  SyncControls();
  m_updating = false;
}

void Document::UpdateScrollBars() {
  SIZE view = ViewportSize();
  SIZE extent = m_layout->extent;
  // The outer max covers pages smaller than the view: extent 300 and view 500 give -200, which
  // becomes 0.
  m_scroll.x = std::max(0L, std::min(m_scroll.x, extent.cx - view.cx));
  m_scroll.y = std::max(0L, std::min(m_scroll.y, extent.cy - view.cy));
  if (!m_page || !m_page->IsWindow() || !GetParent(m_page->Handle())) return;
  HWND window = m_page->Handle();
  SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  // The range is inclusive and the thumb covers nPage units, so the last position is nMax - nPage
  // + 1. An extent of 1000 and a view of 400 give 999 - 400 + 1 = 600, the same limit as the clamp
  // above.
  info.nMax = extent.cy > 0 ? extent.cy - 1 : 0;
  info.nPage = static_cast<UINT>(std::max(view.cy, 0L));
  info.nPos = m_scroll.y;
  bool vertical = extent.cy > view.cy;
  ShowScrollBar(window, SB_VERT, vertical);
  SetScrollInfo(window, SB_VERT, &info, TRUE);
  info.nMax = extent.cx > 0 ? extent.cx - 1 : 0;
  info.nPage = static_cast<UINT>(std::max(view.cx, 0L));
  info.nPos = m_scroll.x;
  // One pixel of overflow is tolerated before the horizontal bar appears.
  bool horizontal = extent.cx > view.cx + 1;
  ShowScrollBar(window, SB_HORZ, horizontal);
  SetScrollInfo(window, SB_HORZ, &info, TRUE);
}

void Document::ScrollTo(int x, int y) {
  // The limits below depend on the extent, which is stale until pending changes are laid out.
  UpdateLayout();
  SIZE view = ViewportSize();
  SIZE extent = m_layout->extent;
  POINT next = {std::max(0L, std::min(static_cast<LONG>(x), extent.cx - view.cx)),
                std::max(0L, std::min(static_cast<LONG>(y), extent.cy - view.cy))};
  if (next.x == m_scroll.x && next.y == m_scroll.y) return;
  m_scroll = next;
  if (m_page && m_page->IsWindow()) {
    SetScrollPos(m_page->Handle(), SB_VERT, m_scroll.y, TRUE);
    SetScrollPos(m_page->Handle(), SB_HORZ, m_scroll.x, TRUE);
  }
  SyncControls();
  InvalidatePaint();
}

void Document::ScrollIntoView(Element* element) {
  UpdateLayout();
  if (!element->HasBox()) return;
  RECT box = element->Box();
  SIZE view = ViewportSize();
  int y = m_scroll.y;
  if (box.top < y) {
    y = box.top;
  } else if (box.bottom > y + view.cy) {
    // Scrolls just far enough to show the bottom edge, but not past the top of a box taller than
    // the view. With a view of 400, a box from 500 to 560 gives 160 and one from 500 to 1100 gives
    // 500.
    y = std::min(static_cast<int>(box.top), static_cast<int>(box.bottom - view.cy));
  }
  ScrollTo(m_scroll.x, y);
}

void Document::OnScroll(int bar, WORD code) {
  UpdateLayout();
  SIZE view = ViewportSize();
  int line = static_cast<int>(20 * m_scale);
  int page = bar == SB_VERT ? view.cy : view.cx;
  int at = bar == SB_VERT ? m_scroll.y : m_scroll.x;
  // The position comes from GetScrollInfo because the scroll message itself carries only 16 bits
  // of it.
  SCROLLINFO info = {sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
  switch (code) {
    case SB_LINEUP: at -= line; break;
    case SB_LINEDOWN: at += line; break;
    case SB_PAGEUP: at -= page; break;
    case SB_PAGEDOWN: at += page; break;
    case SB_TOP: at = 0; break;
    case SB_BOTTOM: at = bar == SB_VERT ? m_layout->extent.cy : m_layout->extent.cx; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      if (m_page && GetScrollInfo(m_page->Handle(), bar, &info)) at = info.nTrackPos;
      break;
    default:
      return;
  }
  if (bar == SB_VERT) {
    ScrollTo(m_scroll.x, at);
  } else {
    ScrollTo(at, m_scroll.y);
  }
}

void Document::OnWheel(int delta) {
  int lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // A positive delta means away from the user, so it scrolls up. One notch of 120 at 3 lines and
  // scale 1 moves 120 * 3 * 20 / 120 = 60 pixels.
  ScrollTo(m_scroll.x, m_scroll.y - delta * lines * static_cast<int>(20 * m_scale) / WHEEL_DELTA);
}

void Document::Paint(HDC dc, const RECT& area) {
  UpdateLayout();
  PaintPage(dc, *m_layout, m_scroll, area, m_hasFocus ? m_focus : nullptr, *m_fonts);
}

void Document::OnPaint(HWND window) {
  DocumentHold hold(this);
  m_paintPending = false;  // a change from here on asks for a paint of its own
  winkit::PaintScope paint(window);
  if (m_closed || !m_root) {
    RECT area = paint.Area();
    FillRect(paint.Get(), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  // Must come before GetClientRect: layout may show or hide scroll bars, which changes the client
  // area the buffer is made for.
  UpdateLayout();
  RECT client;
  GetClientRect(window, &client);
  winkit::BackBuffer buffer(paint.Get(), client);
  // Without a buffer the page is drawn straight to the window, which may flicker but still shows
  // it.
  HDC target = buffer.Get() ? buffer.Get() : paint.Get();
  Paint(target, paint.Area());
  if (buffer.Get()) buffer.Present();
}

std::wstring Document::ResolveUrl(const std::wstring& url) const { return html::ResolveUrl(m_url, url); }

// Looks only at direct children of the head; the first title element wins, even when it is empty.
std::wstring Document::Title() const {
  Element* head = m_root ? m_root->Head() : nullptr;
  if (!head) return std::wstring();
  for (Node* child : head->Children()) {
    Element* element = child->AsElement();
    if (element && element->Is(L"title")) return Trim(CollapseSpaces(element->TextContent()));
  }
  return std::wstring();
}

// Returns 0 when there is no window, nothing to run or no system timer.
long Document::AddTimer(IDispatch* function, const std::wstring& code, UINT milliseconds, bool repeat) {
  if (!m_page || !m_page->IsWindow() || (!function && code.empty())) return 0;
  long id = m_nextTimer++;
  // Restarts at 1, as 0 means failure to the caller.
  if (m_nextTimer > 0x7FFFFFF0) m_nextTimer = 1;
  if (!SetTimer(m_page->Handle(), static_cast<UINT_PTR>(id), milliseconds ? milliseconds : USER_TIMER_MINIMUM,
                nullptr)) {
    return 0;
  }
  m_timers[id] = Timer{Hold(function), code, repeat};
  return id;
}

void Document::RemoveTimer(long id) {
  auto found = m_timers.find(id);
  if (found == m_timers.end()) return;
  if (m_page && m_page->IsWindow()) KillTimer(m_page->Handle(), static_cast<UINT_PTR>(id));
  // Dropped once the timer is gone.
  winkit::ComPtr<IDispatch> function = std::move(found->second.function);
  // The entry goes before `function` is released at the end of the scope, so code run by that
  // release finds m_timers without it.
  m_timers.erase(found);
}

void Document::OnTimer(UINT_PTR id) {
  DocumentHold hold(this);
  auto found = m_timers.find(static_cast<long>(id));
  if (found == m_timers.end()) {
    // A tick can still arrive for a timer with no entry; its system timer is stopped as well.
    if (m_page && m_page->IsWindow()) KillTimer(m_page->Handle(), id);
    return;
  }
  // Function and code are copied out because the handler may remove this very timer and with it
  // the entry.
  winkit::ComPtr<IDispatch> function = Hold(found->second.function.Get());
  std::wstring code = found->second.code;
  // A one-shot timer is removed before its handler runs, so a handler that pumps messages is not
  // called a second time.
  if (!found->second.repeat) RemoveTimer(static_cast<long>(id));
  if (function) {
    VARIANT result;
    CallFunction(function.Get(), m_window.Get(), nullptr, 0, &result);
    VariantClear(&result);
  } else if (m_script) {
    m_script->Run(code, L"timer");
  }
}

}  // namespace html
