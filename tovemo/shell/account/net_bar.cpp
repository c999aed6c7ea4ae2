/*
 * Shows the node's network state as a bar and sends commands chosen in it on to the parent window.
 * Once OnCreate has built the toolbar and advised the sink, each StateChange event ends in
 * Refresh, which reads the node again and derives icon, caption, buttons and link from that one
 * reading. Refresh then runs UpdateToolbar, Layout and an invalidate in that order, because Layout
 * needs the finished texts and the toolbar's new width. Painting, the tooltip and the mouse
 * handlers use only the rectangles, texts and link kind stored by then.
 */
#include "net_bar.h"

#include <commctrl.h>
#include <shellapi.h>

#include "account_host.h"
#include "account_rules.h"
#include "service_address.h"
#include "settings.h"
#include "skinpak/account_ids.h"
#include "status_texts.h"
#include "toolbar_helpers.h"
#include "ui/reconnect_rule.h"
#include "ui_palette.h"
#include "winkit/bstr.h"
#include "winkit/message_map.h"
#include "winkit/popup_menu.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

constexpr int kMarginLeft = 4, kMarginTop = 1, kMarginRight = 4, kMarginBottom = 1, kGap = 4;
// Also the id under which ProcessWindowMessage expects the toolbar's TBN_DROPDOWN.
constexpr UINT kToolbarId = 1;
constexpr UINT_PTR kLinkTool = 1;
constexpr DISPID kStateChange = 0x3ED;

// Indexes passed to UiPalette::Colour. The plain link colour is also used for the sign-in problem,
// which is shown in the link's place.
constexpr int kShadowColour = 53, kCaptionColour = 50, kPlainLinkColour = 51, kAddressColour = 52,
              kReconnectColour = 54;

// The numbers must match the node's NodeStateEnum, since Refresh compares its value with these
// directly. They also index kButtons and kStateCaptions.
enum NodeState : long {
  kOffline = 0, kOnline = 1, kSignIn = 2, kSignInStatus = 3, kCancelSignIn = 4,
  kSignOut = 5, kReconnect = 6, kCleanup = 7
};

struct ButtonState {
  bool enabled;
  bool visible;
};

// What one state does to the three buttons. "first" is the sign-in button, whose command id
// changes between the sheet and the saved account, so it is addressed through m_firstCommand.
struct StateButtons {
  ButtonState first, signOut, cancel;
};

// Indexed by state 0-7; SignInStatus (3) changes nothing and is not used.
constexpr StateButtons kButtons[8] = {
    {{true, true}, {false, false}, {false, false}},    // Offline
    {{false, false}, {true, true}, {false, false}},    // Online
    {{false, false}, {false, false}, {true, true}},    // SignIn
    {{false, false}, {false, false}, {false, false}},  // SignInStatus
    {{false, false}, {false, false}, {false, true}},   // CancelSignIn
    {{false, false}, {false, true}, {false, false}},   // SignOut
    {{false, false}, {true, true}, {false, false}},    // Reconnect
    {{false, false}, {false, false}, {false, false}},  // Cleanup
};
// Replaces the Offline row while a retry is waiting: the user can cancel it, but is not offered a
// second sign-in.
constexpr StateButtons kReconnectPending = {{false, false}, {false, false}, {true, true}};

// Online has no text here because Refresh shows the user name as the caption in that state.
constexpr UINT kStateCaptions[8] = {IDS_NET_OFFLINE,     0,                  IDS_NET_SIGNING_IN,   IDS_NET_SIGNING_IN,
                                    IDS_NET_CANCELLING, IDS_NET_SIGNING_OUT, IDS_NET_RECONNECTING, IDS_NET_CLOSING};

// TB_HIDEBUTTON takes TRUE to hide, so the visible flag is passed inverted.
void ApplyButton(HWND toolbar, UINT command, ButtonState state) {
  SendMessageW(toolbar, TB_ENABLEBUTTON, command, MAKELPARAM(state.enabled ? TRUE : FALSE, 0));
  SendMessageW(toolbar, TB_HIDEBUTTON, command, MAKELPARAM(state.visible ? FALSE : TRUE, 0));
}

// DT_CALCRECT only measures and draws nothing. DT_NOPREFIX counts an ampersand as an ordinary
// character, as Paint draws it, so the two widths agree.
int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  if (text.empty()) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect = {0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  return rect.right - rect.left;
}

// The shadow goes first, one pixel right and down, so that the text itself lies on top of it.
void DrawShadowed(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF shadow, COLORREF colour,
                  UINT format) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT offset = rect;
  OffsetRect(&offset, 1, 1);
  SetTextColor(dc, shadow);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &offset, format);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SelectObject(dc, old);
}

}  // namespace

const winkit::EventSink<NetBarWindow>::Entry NetBarWindow::kNodeEvents[] = {
    {kStateChange, &NetBarWindow::OnStateChange}};

// The last argument is the number of rows in kNodeEvents and has to grow with that table.
NetBarWindow::NetBarWindow(AccountHost& host)
    : m_host(host), m_sink(this, DIID__INodeDispatchEvents, kNodeEvents, 1) {}

// The window goes first, while the members its WM_DESTROY handler uses still exist. The image
// lists are members, so they outlive the toolbar that draws from them.
NetBarWindow::~NetBarWindow() {
  if (IsWindow()) DestroyWindow(m_hwnd);
  m_sink.Unadvise();
}

// WS_CLIPCHILDREN keeps the bar's own painting off the toolbar. When OnCreate returns -1, Windows
// destroys the window again and the caller gets null.
HWND NetBarWindow::Create(HWND parent, UINT id) {
  return winkit::WindowImpl<NetBarWindow>::Create(parent, nullptr, nullptr,
                                                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, id);
}

bool NetBarWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<NetBarWindow> map[] = {
      winkit::OnMessage(WM_CREATE, &NetBarWindow::OnCreate),
      winkit::OnMessage(WM_DESTROY, &NetBarWindow::OnDestroy),
      winkit::OnMessage(WM_SIZE, &NetBarWindow::OnSize),
      winkit::OnMessage(WM_ERASEBKGND, &NetBarWindow::OnEraseBackground),
      winkit::OnMessage(WM_PAINT, &NetBarWindow::OnPaint),
      winkit::OnMessageRange(WM_MOUSEFIRST, WM_MOUSELAST, &NetBarWindow::OnMouse),
      winkit::OnMessage(WM_SETCURSOR, &NetBarWindow::OnSetCursor),
      winkit::OnMessage(WM_CONTEXTMENU, &NetBarWindow::OnContextMenu),
      winkit::OnNotify(kToolbarId, TBN_DROPDOWN, &NetBarWindow::OnDropDown),
      winkit::OnNotifyCode(TTN_GETDISPINFOW, &NetBarWindow::OnToolTipText),
      winkit::OnMessage(WM_COMMAND, &NetBarWindow::OnCommand),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// Builds tooltip, images and toolbar, fills them from the node's present state and only then
// advises the sink, so an event finds the controls in place. A missing toolbar, a missing node or
// a failed advise makes the creation fail.
LRESULT NetBarWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  m_tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, m_hwnd, nullptr, winkit::WindowModule().ModuleInstance(), nullptr);
  m_images.Reset(LoadImageListFromResource(IDB_NETBAR, 16));
  m_disabledImages.Reset(LoadImageListFromResource(IDB_NETBAR_DISABLED, 16));
  // UpdateToolbar finds the first button by this id, so it must equal the command given to
  // buttons[1] below.
  m_firstCommand = ID_NET_SIGN_IN_SHEET;

  m_toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, 0x5600114C, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, reinterpret_cast<HMENU>(kToolbarId),
                              winkit::WindowModule().ModuleInstance(), nullptr);
  if (!m_toolbar) return -1;
  // The toolbar must know the structure's size before any button is added.
  SendMessageW(m_toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  LONG_PTR style = GetWindowLongPtrW(m_toolbar, GWL_STYLE);
  if ((style & 0x8800) != 0x8800) SetWindowLongPtrW(m_toolbar, GWL_STYLE, style | 0x8800);
  SendMessageW(m_toolbar, TB_SETEXTENDEDSTYLE, 0, 0x89);
  SendMessageW(m_toolbar, TB_SETDRAWTEXTFLAGS, 16, 0);
  // The images' size at the system DPI; the toolbar's default (16 x 15)
  // cut their bottom row off.
  SIZE image = ImageSize();
  SendMessageW(m_toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
  // The toolbar does not take ownership of image lists; m_images and m_disabledImages keep them
  // alive and free them.
  SendMessageW(m_toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images.Get()));
  SendMessageW(m_toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_disabledImages.Get()));
  LRESULT size = SendMessageW(m_toolbar, TB_GETBUTTONSIZE, 0, 0);
  SendMessageW(m_toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(LOWORD(size) + 400, HIWORD(size)));

  static std::wstring texts[3];
  texts[0] = winkit::LoadResourceString(IDS_BUTTON_SIGN_IN);
  texts[1] = winkit::LoadResourceString(IDS_BUTTON_SIGN_OUT);
  texts[2] = winkit::LoadResourceString(IDS_BUTTON_CANCEL);
  const BYTE kStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  TBBUTTON buttons[4] = {};
  // For a separator iBitmap is its width in pixels, not an image index.
  buttons[0].iBitmap = 4;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[0].fsStyle = BTNS_SEP;
  buttons[1] = {0, ID_NET_SIGN_IN_SHEET, TBSTATE_ENABLED, kStyle, {}, 0, reinterpret_cast<INT_PTR>(texts[0].c_str())};
  buttons[2] = {1, ID_NET_SIGN_OUT, TBSTATE_ENABLED | TBSTATE_HIDDEN, kStyle, {}, 0,
                reinterpret_cast<INT_PTR>(texts[1].c_str())};
  buttons[3] = {2, ID_NET_CANCEL_SIGN_IN, TBSTATE_ENABLED, kStyle, {}, 0,
                reinterpret_cast<INT_PTR>(texts[2].c_str())};
  SendMessageW(m_toolbar, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons));
  AutoSizeToolBar(m_toolbar);

  // Replaces the starting button states above with those that fit the node's state, and makes the
  // first layout.
  Refresh();
  INodeDispatch* node = m_host.Node();
  if (!node || FAILED(m_sink.Advise(node))) return -1;
  return 0;
}

// The sink is cut off first, so no event refreshes a bar that is going away. The toolbar is a
// child and is destroyed by Windows along with the bar; the tooltip is a top-level window and is
// destroyed here. The cleared handles make the later null checks in Height, Layout and
// UpdateTooltip work.
LRESULT NetBarWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_sink.Unadvise();
  if (m_tooltip) DestroyWindow(m_tooltip);
  m_tooltip = nullptr;
  m_toolbar = nullptr;
  handled = false;
  return 0;
}

// The event's parameters are ignored: Refresh asks the node for its state, so an event that comes
// late still shows what is true now.
HRESULT NetBarWindow::OnStateChange(DISPPARAMS*) {
  Refresh();
  return S_OK;
}

// Takes one reading of the node and rebuilds everything the bar shows from it. Without a node, or
// when the state or the retry count cannot be read, the bar keeps what it showed before.
void NetBarWindow::Refresh() {
  INodeDispatch* node = m_host.Node();
  if (!node) return;
  NodeStateEnum stateValue = _NodeState_Offline;
  LONG reconnectCount = -1;
  if (FAILED(node->get_State(&stateValue)) || FAILED(node->get_ReconnectCount(&reconnectCount))) return;
  long state = stateValue;
  // Offline covers two cases: a count below 0 means no retry is pending, 0 or more means the node
  // is waiting to try again.
  bool reconnectPending = state == kOffline && reconnectCount >= 0;
  NodeSignInStatusEnum status = _NodeSignIn_Unknown;
  if (reconnectPending && FAILED(node->get_SignInStatus(&status))) status = _NodeSignIn_Unknown;
  // When the retry of a refused sign-in comes: taken as it begins to wait.
  const bool waitsOutAttempts = reconnectPending && status == _NodeSignIn_TooManyAttempts;
  // The time is fixed on the first refresh of a wait. Further refreshes during the same wait would
  // otherwise push the shown time further and further ahead. Any refresh outside such a wait
  // clears the flag, so the next wait takes a new time.
  if (waitsOutAttempts && !m_retryAtKnown) m_retryAt = LocalTimeAfter(ui::ReconnectDelay(status));
  m_retryAtKnown = waitsOutAttempts;

  // Images 0 to 2 of the same list belong to the toolbar's buttons; the state icons follow them.
  m_iconIndex = state == kOffline ? 3 : state == kOnline ? 5 : 4;

  std::wstring userName;
  {
    winkit::Bstr name;
    if (SUCCEEDED(node->get_Username(name.Receive()))) userName = name.Text();
  }
  if (state == kOnline) {
    m_caption = userName;
  } else if (reconnectPending) {
    // The count starts at 0, so the caption is given 1 for the first retry.
    m_caption = ReconnectCaption(status, static_cast<long>(reconnectCount) + 1, m_retryAt);
  } else if (state >= 0 && state <= 7) {
    m_caption = winkit::LoadResourceString(kStateCaptions[state]);
  }

  UpdateToolbar(state, reconnectCount);

  // The link is reset on every refresh, so an address from an earlier state cannot stay clickable.
  m_linkUrl.clear();
  m_linkKind = kPlainText;
  if (state == kOnline || state == kReconnect) {
    // Only a name that passes the sign-in rule becomes an address.
    std::wstring address = m_host.Service().PersonalPage(userName);
    m_linkText = address;
    if (!address.empty()) {
      // The shown text has no final slash; the address that is opened has one.
      m_linkUrl = address + L"/";
      // While reconnecting, the address is shown in another colour and still has its context menu,
      // but a click does not open it.
      m_linkKind = state == kOnline ? kClickableAddress : kReconnectAddress;
    }
  } else if (reconnectPending) {
    GetSignInStatusLine(status, m_linkText);
  } else {
    m_linkText.clear();
  }
  // Must follow the changes above: Layout measures the new caption and link text and reads the
  // width UpdateToolbar has given the toolbar.
  Layout();
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

// Gives the first button its command and text when offline, then shows and enables the buttons for
// the state. SignInStatus leaves the buttons as they were, and an unknown state must not reach the
// table.
void NetBarWindow::UpdateToolbar(long state, long reconnectCount) {
  if (!m_toolbar || state < 0 || state > 7 || state == kSignInStatus) return;
  if (state == kOffline) {
    const Settings& settings = m_host.AccountSettings();
    bool saved = !settings.m_username.empty() && !settings.m_password.empty();
    // With both name and password saved, the button signs in directly and gets a drop-down arrow
    // for its menu; otherwise it opens the sign-in sheet.
    UINT command = saved ? ID_NET_SIGN_IN_SAVED : ID_NET_SIGN_IN_SHEET;
    std::wstring text = saved ? FormatResource(IDS_SIGN_IN_AS, settings.m_username)
                              : winkit::LoadResourceString(IDS_SIGN_IN_PLAIN);
    // m_firstText starts empty, so the first offline refresh sets the button's text even though
    // the command is unchanged.
    if (command != m_firstCommand || text != m_firstText) {
      TBBUTTONINFOW info = {};
      info.cbSize = sizeof(info);
      info.dwMask = TBIF_COMMAND | TBIF_STYLE | TBIF_TEXT;
      info.idCommand = static_cast<int>(command);
      info.fsStyle = static_cast<BYTE>(BTNS_AUTOSIZE | BTNS_SHOWTEXT | (saved ? BTNS_DROPDOWN : 0));
      info.pszText = &text[0];
      info.cchText = static_cast<int>(text.size());
      // The button is looked up by its old id, and the message itself gives it the new one. The
      // members change only on success, so m_firstCommand keeps naming the id the button really
      // has.
      if (SendMessageW(m_toolbar, TB_SETBUTTONINFOW, m_firstCommand, reinterpret_cast<LPARAM>(&info))) {
        m_firstCommand = command;
        m_firstText = text;
      }
    }
  }
  const StateButtons& buttons = state == kOffline && reconnectCount >= 0 ? kReconnectPending : kButtons[state];
  ApplyButton(m_toolbar, m_firstCommand, buttons.first);
  ApplyButton(m_toolbar, ID_NET_SIGN_OUT, buttons.signOut);
  ApplyButton(m_toolbar, ID_NET_CANCEL_SIGN_IN, buttons.cancel);
  // Hiding buttons or changing a text alters the needed width, which Layout reads from the
  // toolbar's window afterwards.
  AutoSizeToolBar(m_toolbar);
}

// 16 x 16 stands in when the images could not be loaded.
SIZE NetBarWindow::ImageSize() const {
  int width = 16, height = 16;
  if (m_images) ImageList_GetIconSize(m_images.Get(), &width, &height);
  return {width, height};
}

int NetBarWindow::Height() const {
  RECT rect = {};
  if (m_toolbar) GetWindowRect(m_toolbar, &rect);
  int height = (rect.bottom - rect.top) + kMarginTop + kMarginBottom;
  int minimum = m_host.Palette().MinimumBarHeight();
  return height < minimum ? minimum : height;
}

LRESULT NetBarWindow::OnSize(UINT, WPARAM, LPARAM, bool&) {
  Layout();
  return 0;
}

// Places icon, caption, toolbar and link from left to right. The toolbar is only moved here, never
// sized; its present size decides how much room the caption and the link get.
void NetBarWindow::Layout() {
  if (!m_hwnd) return;
  RECT client;
  GetClientRect(m_hwnd, &client);
  UiPalette& palette = m_host.Palette();
  const SIZE icon = ImageSize();
  m_iconPosition.x = client.left + kMarginLeft;
  m_iconPosition.y = client.top + (client.bottom - client.top - icon.cy) / 2;

  RECT toolbarRect = {};
  if (m_toolbar) GetWindowRect(m_toolbar, &toolbarRect);
  int toolbarWidth = toolbarRect.right - toolbarRect.left;
  int toolbarHeight = toolbarRect.bottom - toolbarRect.top;

  winkit::WindowDc dc(m_hwnd);
  int minimum = 24 * palette.AverageCharWidth();
  int measured = TextWidth(dc.Get(), palette.CaptionFont(), m_caption) + 4;
  int left = m_iconPosition.x + icon.cx + kGap;
  // A long caption is cut so the buttons stay in the bar, never below the minimum.
  int room = client.right - kMarginRight - toolbarWidth - left;
  int width = measured < room ? measured : room;
  // In a narrow bar the minimum wins over the room, and the toolbar is then pushed to the right.
  // At an average character width of 6 the minimum is 24 * 6 = 144.
  if (width < minimum) width = minimum;
  m_captionRect = {left, client.top + kMarginTop, left + width, client.bottom - kMarginBottom};

  int toolbarLeft = m_captionRect.right;
  if (m_toolbar) {
    SetWindowPos(m_toolbar, nullptr, toolbarLeft, client.top + (client.bottom - client.top - toolbarHeight) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int toolbarRight = toolbarLeft + toolbarWidth;
  if (m_linkText.empty()) {
    SetRectEmpty(&m_linkRect);
  } else {
    m_linkRect = {toolbarRight + kGap, client.top + kMarginTop, client.right - kMarginRight,
                  client.bottom - kMarginBottom};
    // Paint must pick the font by the same test, or the measured width would not fit the drawn
    // text.
    HFONT font = m_linkKind == kPlainText ? palette.LinkFont() : palette.AlternativeLinkFont();
    int text = TextWidth(dc.Get(), font, m_linkText);
    int textLeft = m_linkRect.right - text;
    // The text sits at the right edge and the rectangle shrinks to it, so clicks and tooltip apply
    // to the words only. With the rectangle from 428 to 596, a text of 100 moves the left side to
    // 496; a text of 200 would start at 396, so 428 stays and the drawing ends in an ellipsis.
    if (textLeft > m_linkRect.left) m_linkRect.left = textLeft;
    // When the toolbar leaves no space, the rectangle becomes empty instead of reversed.
    if (m_linkRect.right < m_linkRect.left) m_linkRect.right = m_linkRect.left;
  }
  UpdateTooltip();
}

// Removes the link's tool and adds it again with the current rectangle, so the tooltip follows
// each layout. A tool exists only while the link can be clicked, by the same conditions as in
// OverLink.
void NetBarWindow::UpdateTooltip() {
  if (!m_tooltip) return;
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.hwnd = m_hwnd;
  tool.uId = kLinkTool;
  if (m_toolRegistered) {
    SendMessageW(m_tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    m_toolRegistered = false;
  }
  bool active = m_linkKind == kClickableAddress && !m_linkText.empty() && !m_linkUrl.empty();
  if (active) {
    static std::wstring text;
    text = winkit::LoadResourceString(IDS_LINK_TOOLTIP);
    tool.uFlags = TTF_SUBCLASS;
    tool.rect = m_linkRect;
    tool.hinst = nullptr;
    tool.lpszText = &text[0];
    m_toolRegistered = SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
  }
  SendMessageW(m_tooltip, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

// The bar paints itself in WM_PAINT; the transparent toolbar asks here for
// the background behind its buttons (with the origin moved to the bar's).
LRESULT NetBarWindow::OnEraseBackground(UINT, WPARAM wParam, LPARAM, bool&) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  m_host.Palette().DrawBarBackground(reinterpret_cast<HDC>(wParam), client);
  return 1;
}

LRESULT NetBarWindow::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hwnd, &paint);
  if (dc) {
    RECT client;
    GetClientRect(m_hwnd, &client);
    // Painted off screen, then copied: the bar does not flicker on refreshes.
    HDC memory = CreateCompatibleDC(dc);
    // Made from the window's DC: a fresh memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours. The size is kept at 1 or more for an empty
    // client area.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right > 0 ? client.right : 1, client.bottom > 0 ? client.bottom : 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    Paint(memory);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  EndPaint(m_hwnd, &paint);
  return 0;
}

// Draws only from the stored texts and rectangles, without asking the node. DT_END_ELLIPSIS
// shortens a caption or link that Layout had to cut.
void NetBarWindow::Paint(HDC dc) {
  UiPalette& palette = m_host.Palette();
  RECT client;
  GetClientRect(m_hwnd, &client);
  palette.DrawBarBackground(dc, client);
  if (m_images) ImageList_Draw(m_images.Get(), m_iconIndex, dc, m_iconPosition.x, m_iconPosition.y, ILD_TRANSPARENT);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  DrawShadowed(dc, m_caption, m_captionRect, palette.CaptionFont(), palette.Colour(kShadowColour),
               palette.Colour(kCaptionColour), format);
  int colour = m_linkKind == kReconnectAddress ? kReconnectColour
               : m_linkKind == kClickableAddress ? kAddressColour
                                                 : kPlainLinkColour;
  HFONT font = m_linkKind == kPlainText ? palette.LinkFont() : palette.AlternativeLinkFont();
  DrawShadowed(dc, m_linkText, m_linkRect, font, palette.Colour(kShadowColour), palette.Colour(colour), format);
}

// The one test for hand cursor and click. Both read the point in client coordinates.
bool NetBarWindow::OverLink(POINT client) const {
  return m_linkKind == kClickableAddress && !m_linkText.empty() && !m_linkUrl.empty() &&
         PtInRect(&m_linkRect, client);
}

// Passes each mouse message to the tooltip, sets the cursor and opens the link on a left press.
// The message is left unhandled so that other processing still takes place.
LRESULT NetBarWindow::OnMouse(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (m_tooltip) {
    MSG relay = {m_hwnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    GetCursorPos(&relay.pt);
    SendMessageW(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
  }
  // The casts keep the sign: during a mouse capture the coordinates can be negative.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (message == WM_MOUSEMOVE) {
    SetCursor(LoadCursorW(nullptr, OverLink(point) ? IDC_HAND : IDC_ARROW));
  } else if (message == WM_LBUTTONDOWN && OverLink(point)) {
    m_launch(m_linkUrl.c_str());
  }
  handled = false;
  return 0;
}

LRESULT NetBarWindow::OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  // wParam is the window under the cursor. Over the toolbar or outside the client area the default
  // handling chooses the cursor.
  if (reinterpret_cast<HWND>(wParam) != m_hwnd || LOWORD(lParam) != HTCLIENT) {
    handled = false;
    return 0;
  }
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(m_hwnd, &point);
  SetCursor(LoadCursorW(nullptr, OverLink(point) ? IDC_HAND : IDC_ARROW));
  return TRUE;
}

LRESULT NetBarWindow::OnContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  POINT client = screen;
  if (screen.x == -1 && screen.y == -1) {
    client = {5, 5};
    screen = client;
    ClientToScreen(m_hwnd, &screen);
  } else {
    ScreenToClient(m_hwnd, &client);
  }
  // Wider than OverLink: the menu is also offered for the address shown while reconnecting. Only
  // plain text has none.
  if (m_linkKind == kPlainText || m_linkText.empty() || m_linkUrl.empty() || !PtInRect(&m_linkRect, client)) {
    return 0;
  }
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_NETBAR_LINK);
  // The menu belongs to the application's window; the bar's parent takes over when there is none
  // or it no longer exists.
  HWND owner = m_host.ApplicationWindow();
  if (!owner || !::IsWindow(owner)) owner = GetParent(m_hwnd);
  if (menu) winkit::TrackPopup(GetSubMenu(menu.Get(), 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen, owner);
  return 0;
}

// Only the saved sign-in has a menu. Its owner is the bar, so a choice arrives in OnCommand like a
// button press and goes on to the parent.
LRESULT NetBarWindow::OnDropDown(int, NMHDR* header, bool&) {
  const NMTOOLBARW* toolbar = reinterpret_cast<const NMTOOLBARW*>(header);
  if (static_cast<UINT>(toolbar->iItem) != ID_NET_SIGN_IN_SAVED) return TBDDRET_NODEFAULT;
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_NETBAR_SIGN_IN);
  POINT point;
  if (menu && winkit::ToolbarDropPoint(m_toolbar, ID_NET_SIGN_IN_SAVED, point)) {
    winkit::TrackPopup(GetSubMenu(menu.Get(), 0), TPM_LEFTALIGN | TPM_TOPALIGN, point, m_hwnd);
  }
  return TBDDRET_DEFAULT;
}

LRESULT NetBarWindow::OnToolTipText(int, NMHDR* header, bool& handled) {
  // The link's tooltip got its text in UpdateTooltip. Requests from other tooltips, such as the
  // toolbar's for its buttons, are answered from the resources.
  if (header->hwndFrom == m_tooltip) {
    handled = false;
    return 0;
  }
  GetToolTipTextFromResource(reinterpret_cast<NMTTDISPINFOW*>(header));
  return 0;
}

LRESULT NetBarWindow::OnCommand(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  // The main frame carries out every command chosen in the bar.
  HWND parent = GetParent(m_hwnd);
  return parent ? SendMessageW(parent, WM_COMMAND, wParam, lParam) : 0;
}

}  // namespace tovemo
