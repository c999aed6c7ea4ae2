// The user's input on a page: mouse, keys, focus and context menus become
// page events, then the defaults of page_subset.h.
#include <windowsx.h>

#include "html/document.h"
#include "html/layout.h"
#include "html/node.h"
#include "html/page_window.h"
#include "html/script_engine.h"
#include "html/text.h"
#include "html/window_object.h"

namespace html {

namespace {

// Turns each %XX into one character: "a%20b" becomes "a b". Byte sequences are not joined as
// UTF-8, so "%C3%A9" gives two characters.
std::wstring PercentDecode(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow the sign, so a "%4" at the very end stays as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      wchar_t hex[3] = {text[i + 1], text[i + 2], 0};
      wchar_t* end = nullptr;
      long value = wcstol(hex, &end, 16);
      // wcstol stops at the first character that is no hex digit. For "%4G" it ends after one
      // digit, and the percent sign is kept as plain text.
      if (end == hex + 2) {
        out += static_cast<wchar_t>(value);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Starts at the element itself and climbs, so a click on an image or span inside a link still
// finds the link. Null gives null.
Element* LinkOf(Element* element) {
  for (; element; element = element->ParentElement()) {
    if (element->IsLink()) return element;
  }
  return nullptr;
}

Element* FocusableOf(Element* element) {
  for (; element; element = element->ParentElement()) {
    if (element->IsFocusable()) return element;
  }
  return nullptr;
}

EventInit KeyInit(WPARAM key) {
  EventInit init;
  init.keyCode = static_cast<long>(key);
  // GetKeyState sets the high bit while a key is down, which makes the returned SHORT negative.
  init.ctrl = GetKeyState(VK_CONTROL) < 0;
  init.shift = GetKeyState(VK_SHIFT) < 0;
  init.alt = GetKeyState(VK_MENU) < 0;
  return init;
}

}  // namespace

// Runs the handlers of the target and, for bubbling types, of its ancestors. The result is true
// when the caller should go on with the default action, which includes the case that no page is
// open. A null target means the document root.
bool Document::FireEvent(Node* target, EventType type, const EventInit& init) {
  if (m_closed || !m_root || !m_window) return true;
  DocumentHold hold(this);
  if (!target) target = m_root.Get();
  std::vector<winkit::ComPtr<Node>> path;
  for (Node* node = target; node; node = node->Parent()) {
    // The path is fixed and held before any handler runs, so changes to the tree neither reroute
    // the event nor free a node on the way.
    path.push_back(Hold(node));
    if (!EventBubbles(type)) break;
  }
  auto event = winkit::ComPtr<EventObject>::Adopt(EventObject::Create(type, target, init));
  winkit::ComPtr<WindowObject> window = Hold(m_window.Get());
  // Events nest, for example when a click handler calls Focus and blur fires. The outer event is
  // kept here and put back after the loop.
  IDispatch* outer = window->CurrentEvent();
  window->SetEvent(event.Get());
  for (const winkit::ComPtr<Node>& held : path) {
    if (m_closed) break;
    Node* node = held.Get();
    event->SetCurrentTarget(node);
    VARIANT argument;
    argument.vt = VT_DISPATCH;
    argument.pdispVal = event.Get();
    if (IDispatch* found = HandlerOf(node->Handlers(), type)) {
      // The handler may replace or remove itself while it runs, so it is held for the length of
      // the call.
      winkit::ComPtr<IDispatch> handler = Hold(found);
      VARIANT result;
      CallFunction(handler.Get(), node, &argument, 1, &result);
      // Only this single handler can cancel by returning false. What the listeners below return is
      // ignored, so they must cancel through the event object.
      if (result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE) event->PreventDefault();
      VariantClear(&result);
    }
    for (const winkit::ComPtr<IDispatch>& listener : node->Handlers().Listeners(type)) {
      VARIANT result;
      CallFunction(listener.Get(), node, &argument, 1, &result);
      VariantClear(&result);
    }
    // Tested after all listeners of the node have run: stopping propagation keeps the event from
    // the ancestors, not from the other listeners here.
    if (event->PropagationStopped()) break;
  }
  event->SetCurrentTarget(nullptr);
  window->SetEvent(outer);
  window.Reset();
  bool go = !event->DefaultPrevented();
  event.Reset();
  path.clear();
  return go;
}

Element* Document::HitTest(POINT client) {
  // The layout is refreshed first, so the hit is tested against current boxes. A client y of 50
  // with a scroll of 200 tests page y 250.
  UpdateLayout();
  POINT page = {client.x + m_scroll.x, client.y + m_scroll.y};
  return html::HitTest(*m_layout, page);
}

Element* Document::ElementFromPoint(int x, int y) {
  if (!m_root) return nullptr;
  SIZE view = ViewportSize();
  // Right and bottom edges are outside: a view 800 wide takes x from 0 to 799. A point inside the
  // view that hits nothing falls back to the body, then to the document element.
  if (x < 0 || y < 0 || x >= view.cx || y >= view.cy) return nullptr;
  Element* hit = HitTest({x, y});
  if (hit) return hit;
  Element* body = m_root->Body();
  return body ? body : m_root->DocumentElement();
}

bool Document::FireMouse(Element* target, EventType type, POINT client, WPARAM keys, int button) {
  EventInit init;
  // Script sees unscaled units, rounded to the nearest: at scale 1.5 a client x of 100 gives
  // 66.67, plus 0.5 and cut to 67. The screen position stays in device pixels.
  init.client = {static_cast<LONG>(client.x / m_scale + 0.5f), static_cast<LONG>(client.y / m_scale + 0.5f)};
  POINT screen = client;
  if (m_page && m_page->IsWindow()) ClientToScreen(m_page->Handle(), &screen);
  init.screen = screen;
  init.button = button;
  init.ctrl = (keys & MK_CONTROL) != 0;
  init.shift = (keys & MK_SHIFT) != 0;
  init.alt = GetKeyState(VK_MENU) < 0;
  return FireEvent(target, type, init);
}

// Moves the page's focus in a fixed order: m_focus, change and blur on the old element, the native
// focus, then the focus event. Elements of another document, outside the tree or not focusable are
// ignored.
void Document::Focus(Element* element) {
  if (!element || m_closed || element->Owner() != this || !m_root || !m_root->Contains(element)) return;
  if (!element->IsFocusable()) return;
  DocumentHold hold(this);
  if (m_focus == element) {
    // Nothing changes for the page here, so no events fire; only the keyboard goes back to the
    // field if it had strayed.
    if (element->Control() && GetFocus() != element->Control()) SetFocus(element->Control());
    return;
  }
  Element* old = m_focus;
  // Set before the events and before SetFocus, because OnControlFocus compares against it to tell
  // a move made here from one made by the user.
  m_focus = element;
  if (old) {
    winkit::ComPtr<Element> held = Hold(old);
    if (old->Control() && old->Value() != old->ValueAtFocus()) FireEvent(old, EventType::kChange, EventInit());
    FireEvent(old, EventType::kBlur, EventInit());
  }
  if (m_focus != element) return;  // a blur handler moved the focus
  // This is the text against which a later change event is decided.
  element->SetValueAtFocus(element->Value());
  UpdateLayout();
  if (element->Control()) {
    SetFocus(element->Control());
  } else if (m_page && m_page->IsWindow() && GetParent(m_page->Handle()) && GetFocus() != m_page->Handle()) {
    SetFocus(m_page->Handle());
  }
  Invalidate();
  FireEvent(element, EventType::kFocus, EventInit());
}

void Document::Blur(Element* element) {
  if (!element || m_focus != element) return;
  DocumentHold hold(this);
  // With m_focus already null, the field's own loss of focus is ignored by OnControlFocus, and
  // blur fires just once, below.
  m_focus = nullptr;
  if (element->Control() && GetFocus() == element->Control() && m_page) SetFocus(m_page->Handle());
  Invalidate();
  FireEvent(element, EventType::kBlur, EventInit());
}

void Document::RunLink(Element* link) {
  std::wstring href = link->AttributeOr(L"href");
  // Only javascript: links do anything here. The prefix is 11 characters long, so the code starts
  // at index 11 and is percent-decoded before it runs.
  if (StartsWithIgnoreCase(href, L"javascript:") && m_script) {
    m_script->Run(PercentDecode(href.substr(11)), L"link");
  }
}

// A click without a mouse position, used for Enter in OnKey. The link runs only if no handler
// cancelled, and the element is held because its own handler may remove it.
void Document::Click(Element* element) {
  if (!element || m_closed) return;
  DocumentHold hold(this);
  winkit::ComPtr<Element> held = Hold(element);
  EventInit init;
  if (FireEvent(element, EventType::kClick, init) && !m_closed) {
    if (Element* link = LinkOf(element)) RunLink(link);
  }
}

// Tab stops follow the order of CollectElements and wrap at both ends. Elements without a box or
// not visible are left out, which is why the layout is updated first.
void Document::MoveFocus(bool backwards) {
  UpdateLayout();
  std::vector<Element*> all, stops;
  if (!m_root) return;
  m_root->CollectElements(all);
  for (Element* element : all) {
    if (element->IsFocusable() && element->HasBox() && element->Style().visible) stops.push_back(element);
  }
  if (stops.empty()) return;
  // Stays -1 when nothing has the focus or the focused element is no stop; then the first stop is
  // taken, or the last when going backwards.
  int at = -1;
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] == m_focus) at = static_cast<int>(i);
  }
  int count = static_cast<int>(stops.size());
  // Going back adds count - 1 instead of subtracting 1, so the remainder is never negative: with 4
  // stops, index 0 goes back to 3, and index 3 goes forward to 4 % 4 = 0.
  int next = at < 0 ? (backwards ? count - 1 : 0) : (at + (backwards ? count - 1 : 1)) % count;
  Element* target = stops[static_cast<size_t>(next)];
  Focus(target);
  // A blur or focus handler may have sent the focus elsewhere, and then the view stays where it
  // is.
  if (m_focus == target) ScrollIntoView(target);
}

// Handles plain Tab and Shift+Tab for the page window and its children, so Tab also leaves an edit
// field. S_FALSE means the message was not used.
HRESULT Document::TranslateAccelerator(const MSG* message) {
  if (!message || m_closed || !m_root || !m_page) return S_FALSE;
  HWND page = m_page->Handle();
  if (message->hwnd != page && !IsChild(page, message->hwnd)) return S_FALSE;
  if (message->message != WM_KEYDOWN || message->wParam != VK_TAB) return S_FALSE;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return S_FALSE;
  DocumentHold hold(this);
  Element* target = m_focus ? m_focus : m_root->Body();
  if (FireEvent(target, EventType::kKeyDown, KeyInit(VK_TAB)) && !m_closed) MoveFocus(GetKeyState(VK_SHIFT) < 0);
  // The key counts as used even if a handler cancelled the move.
  return S_OK;
}

// Returns true when the key is used up, either by a handler that cancelled it or by a default
// action here. Without a target it goes to the focused element, else to the body.
bool Document::OnKey(UINT message, WPARAM key, LPARAM flags, Element* target) {
  if (m_closed || !m_root) return false;
  DocumentHold hold(this);
  if (!target) target = m_focus ? m_focus : m_root->Body();
  if (message == WM_CHAR) {
    // Control characters such as the 1 from Ctrl+A or the 8 from Backspace give no keypress; Enter
    // is the exception.
    if (key < 32 && key != '\r') return false;
    EventInit init;
    init.charCode = static_cast<long>(key);
    return !FireEvent(target, EventType::kKeyPress, init);
  }
  if (message == WM_KEYUP) return !FireEvent(target, EventType::kKeyUp, KeyInit(key));
  if (!FireEvent(target, EventType::kKeyDown, KeyInit(key))) return true;
  if (m_closed) return true;
  bool field = target && target->Control();
  switch (key) {
    case VK_TAB:
      MoveFocus(GetKeyState(VK_SHIFT) < 0);
      return true;
    case VK_RETURN:
      // Enter acts as a click on a focused link or button. In an edit field it is left to the
      // control.
      if (m_focus && !field && (m_focus->IsLink() || m_focus->Is(L"button"))) {
        Click(m_focus);
        return true;
      }
      return false;
    default:
      break;
  }
  // Arrows, Home and End move the caret in an edit field, so they must not scroll the page.
  if (field) return false;
  SIZE view = ViewportSize();
  // One arrow step is 40 unscaled units, or 60 pixels at scale 1.5.
  int line = static_cast<int>(40 * m_scale);
  switch (key) {
    case VK_UP: ScrollTo(m_scroll.x, m_scroll.y - line); return true;
    case VK_DOWN: ScrollTo(m_scroll.x, m_scroll.y + line); return true;
    case VK_LEFT: ScrollTo(m_scroll.x - line, m_scroll.y); return true;
    case VK_RIGHT: ScrollTo(m_scroll.x + line, m_scroll.y); return true;
    case VK_PRIOR: ScrollTo(m_scroll.x, m_scroll.y - view.cy); return true;
    case VK_NEXT: ScrollTo(m_scroll.x, m_scroll.y + view.cy); return true;
    case VK_HOME: ScrollTo(m_scroll.x, 0); return true;
    case VK_END: ScrollTo(m_scroll.x, m_layout->extent.cy); return true;
    default: return false;
  }
}

void Document::SetHover(Element* element, POINT client) {
  if (element == m_hover) return;
  Element* old = m_hover;
  // Updated before the events, so a handler that causes another move sees the new state. If the
  // mouseout handler changes m_hover, the mouseover below is skipped.
  m_hover = element;
  if (old) {
    winkit::ComPtr<Element> held = Hold(old);
    FireMouse(old, EventType::kMouseOut, client, 0, 0);
  }
  if (element && element == m_hover) FireMouse(element, EventType::kMouseOver, client, 0, 0);
  if (m_sheetsUseHover) Invalidate();
}

void Document::OnMouseMove(POINT point) {
  if (m_closed || !m_root) return;
  DocumentHold hold(this);
  // Windows ends leave tracking with each WM_MOUSELEAVE. OnMouseLeave clears the flag, and the
  // next move asks for tracking again.
  if (!m_tracking && m_page) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_page->Handle(), 0};
    m_tracking = TrackMouseEvent(&track) != FALSE;
  }
  SetHover(HitTest(point), point);
}

void Document::OnMouseLeave() {
  m_tracking = false;
  if (m_closed || !m_root) return;
  DocumentHold hold(this);
  SetHover(nullptr, {-1, -1});
}

void Document::OnButtonDown(POINT point, bool right, WPARAM keys) {
  if (m_closed || !m_root) return;
  DocumentHold hold(this);
  // A field that loses the keyboard to the page window keeps m_focus, as OnControlFocus ignores
  // that case. Focus or Blur below then settles it with the proper events.
  if (m_page && GetParent(m_page->Handle()) && GetFocus() != m_page->Handle()) SetFocus(m_page->Handle());
  Element* target = HitTest(point);
  if (!right) {
    // OnButtonUp needs the pressed element to find the click target, and the capture brings the
    // release here even when it happens outside the window.
    m_pressed = target;
    if (m_page) SetCapture(m_page->Handle());
  }
  // A cancelled mousedown leaves the focus as it was. The right button reports 2 and never moves
  // the page's focus to another element.
  if (!FireMouse(target, EventType::kMouseDown, point, keys, right ? 2 : 0) || m_closed) return;
  if (right) return;
  Element* focusable = FocusableOf(target);
  if (focusable) {
    Focus(focusable);
  } else if (m_focus) {
    Blur(m_focus);
  }
}

// Fires mouseup, then for the left button click, the link's action and, after a double press,
// dblclick. Each step checks again whether a handler closed the document.
void Document::OnButtonUp(POINT point, bool right, WPARAM keys) {
  if (m_closed || !m_root) return;
  DocumentHold hold(this);
  if (!right && m_page && GetCapture() == m_page->Handle()) ReleaseCapture();
  Element* target = HitTest(point);
  winkit::ComPtr<Element> heldTarget = Hold(target);
  FireMouse(target, EventType::kMouseUp, point, keys, right ? 2 : 0);
  // Pressing on one span and releasing on its sibling in the same div climbs from the first span
  // to the div, which gets the click.
  if (!right && !m_closed) {
    // The click goes to the nearest element holding both ends of it.
    Element* click = m_pressed;
    while (click && target && !click->Contains(target)) click = click->ParentElement();
    // Cleared before the click handlers run, so one press cannot give two clicks.
    m_pressed = nullptr;
    if (click && target) {
      winkit::ComPtr<Element> heldClick = Hold(click);
      bool go = FireMouse(click, EventType::kClick, point, keys, 0);
      if (go && !m_closed) {
        if (Element* link = LinkOf(click)) RunLink(link);
      }
      if (m_doubleClick && !m_closed) FireMouse(click, EventType::kDblClick, point, keys, 0);
    }
    m_doubleClick = false;
  }
}

void Document::OnDoubleClick(POINT point, WPARAM keys) {
  // Windows sends the double-click message in place of the second press, so it is first treated as
  // a normal press. The flag then makes OnButtonUp add dblclick after the second click.
  OnButtonDown(point, false, keys);
  m_doubleClick = true;
}

bool Document::OnContextMenu(HWND window, POINT screen) {
  if (m_closed || !m_root) return false;
  DocumentHold hold(this);
  // WM_CONTEXTMENU carries -1, -1 when it comes from the keyboard. The menu then opens at the
  // lower left corner of the focused element, or at the client origin.
  bool keyboard = screen.x == -1 && screen.y == -1;
  POINT client = screen;
  DWORD kind = winkit::kContextMenuDefault;
  if (keyboard) {
    UpdateLayout();
    Element* focus = m_focus;
    client = focus && focus->HasBox() ? POINT{focus->Box().left - m_scroll.x, focus->Box().bottom - m_scroll.y}
                                      : POINT{0, 0};
    screen = client;
    ClientToScreen(window, &screen);
  } else {
    // Scroll bars are not part of the page content, so a hit there fires no page event and goes
    // straight to the host.
    LRESULT area = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (area == HTVSCROLL || area == HTHSCROLL) {
      kind = area == HTVSCROLL ? winkit::kContextMenuVerticalScroll : winkit::kContextMenuHorizontalScroll;
      HRESULT answer = S_FALSE;
      if (!m_host || FAILED(m_host->ShowContextMenu(kind, static_cast<DWORD>(screen.x), static_cast<DWORD>(screen.y),
                                                    nullptr, nullptr, &answer))) {
        answer = S_FALSE;
      }
      // S_FALSE: the scroll bar's own menu.
      return answer != S_FALSE;
    }
    ScreenToClient(window, &client);
  }
  Element* target = HitTest(client);
  winkit::ComPtr<Element> heldTarget = Hold(target);
  EventInit init;
  init.client = {static_cast<LONG>(client.x / m_scale), static_cast<LONG>(client.y / m_scale)};
  init.screen = screen;
  init.button = 2;
  bool go = FireEvent(target, EventType::kContextMenu, init);
  if (go && !m_closed && m_host) {
    // The image is tested first, so an img inside a link gives the image menu.
    if (target && target->Is(L"img")) {
      kind = winkit::kContextMenuImage;
    } else if (LinkOf(target)) {
      kind = winkit::kContextMenuAnchor;
    }
    HRESULT answer = S_FALSE;
    m_host->ShowContextMenu(kind, static_cast<DWORD>(screen.x), static_cast<DWORD>(screen.y), nullptr, target,
                            &answer);
    // S_FALSE asks for the page's own menu; the page has none of its own.
  }
  return true;
}

bool Document::OnSetCursor(HWND window) {
  if (m_closed || !m_root) return false;
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  RECT client;
  GetClientRect(window, &client);
  // Outside the client area, as over a scroll bar, false leaves the cursor to the default
  // handling.
  if (!PtInRect(&client, point)) return false;
  Element* target = HitTest(point);
  Cursor cursor = target ? target->Style().cursor : Cursor::kAuto;
  // Automatic cursors show the arrow, over text as well; only the pointer and text styles choose
  // another shape.
  const wchar_t* shape = IDC_ARROW;
  if (cursor == Cursor::kPointer) {
    shape = IDC_HAND;
  } else if (cursor == Cursor::kText) {
    shape = IDC_IBEAM;
  }
  SetCursor(LoadCursorW(nullptr, shape));
  return true;
}

void Document::OnFocusChange(bool gained) {
  // Only the window's state is recorded. m_focus stays, so the same element is still current when
  // the window gets the keyboard back.
  m_hasFocus = gained;
  InvalidatePaint();
}

}  // namespace html
