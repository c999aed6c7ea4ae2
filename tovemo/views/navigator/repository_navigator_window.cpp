/*
 * Implements a child window with a toolbar above a hosted navigator view, and connects the view's
 * events to menus, dialogs and the application window. WM_CREATE builds the toolbar and then the
 * view; WM_SIZE places both; WM_DESTROY disconnects the events and releases the view. Events from
 * the page either become WM_NOTIFY messages to the application window or open a popup menu.
 * Rename, album moves and access changes chosen there are carried out here, while other commands
 * go to the parent. The public class forwards to Impl, which holds all the state.
 */
#include "repository_navigator_window.h"

#include <exception>
#include <memory>

#include "access_method_items.h"
#include "kelhelpers/errors.h"
#include "navigator_environment.h"
#include "repository_list_dialog.h"
#include "skinpak/navigator_ids.h"
#include "skinpak/resource_ids.h"
#include "text_pair_dialog.h"
#include "toolbar_helpers.h"
#include "ui/exports.h"
#include "ui_palette.h"
#include "view_host.h"
#include "winkit/dialog.h"
#include "winkit/event_sink.h"
#include "winkit/message_map.h"
#include "winkit/nonclient_border.h"
#include "winkit/popup_menu.h"
#include "winkit/toolbar.h"
#include "winkit/variant_id.h"
#include "winkit/window_impl.h"

namespace tovemo {
namespace {

constexpr DWORD kWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD kToolbarStyle = 0x5600114C;
constexpr DWORD kToolbarFlat = TBSTYLE_TRANSPARENT | TBSTYLE_FLAT;
// 0x89: drop-down arrows, mixed buttons, double buffering.
constexpr DWORD kToolbarExtended = TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS | TBSTYLE_EX_DOUBLEBUFFER;
static_assert(kToolbarExtended == 0x89, "the toolbar's extended style");
constexpr BYTE kDropDownStyle = BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN;
constexpr UINT kToolbarId = 0xE800;
constexpr UINT kNavigatorPage = 10001;
constexpr int kBackgroundColour = 34;
constexpr int kMarginLeft = 4, kMarginTop = 4, kGapBelowToolbar = 4;

constexpr DISPID kActionEvent = 0x1F6;
constexpr DISPID kContextMenuEvent = 0x1F7;
constexpr DISPID kSelChangeEvent = 0x1F8;

// The event argument, looked through a by-reference VARIANT.
const VARIANT* ArgumentValue(const DISPPARAMS* params, UINT index) {
  const VARIANT* argument = winkit::EventArgument(params, index);
  if (argument && argument->vt == (VT_BYREF | VT_VARIANT)) argument = argument->pvarVal;
  return argument;
}

// Converts into a separate VARIANT, so the event's argument stays unchanged and a number sent as
// text is accepted too. On failure `value` keeps what the caller put in; a VT_I4 result owns
// nothing and needs no clearing.
bool ArgumentToLong(const DISPPARAMS* params, UINT index, LONG& value) {
  const VARIANT* argument = ArgumentValue(params, index);
  if (!argument) return false;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(argument), 0, VT_I4))) return false;
  value = converted.lVal;
  return true;
}

// An id handed over by the page: -1 when absent or not exactly a number.
int64_t ArgumentToId(const DISPPARAMS* params, UINT index) {
  int64_t id = -1;
  const VARIANT* argument = ArgumentValue(params, index);
  if (!argument || FAILED(winkit::VariantToId(*argument, &id))) return -1;
  return id;
}

}  // namespace

// Owns the view, its host and the event connection for the life of the window. The handles and
// m_view are null before creation and again after WM_DESTROY, so methods that use them test them
// first.
class RepositoryNavigatorWindow::Impl : public winkit::WindowImpl<Impl>, public winkit::NonClientBorder {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoRepositoryNavigatorWindow", 0, 0}; }

  explicit Impl(ProgramHost& host)
      : NonClientBorder(1, 1, 1, 1),
        m_programHost(host),
        m_defaultEnvironment(host),
        m_sink(this, DIID__IRepositoryNavigatorViewEvents, kEvents, 3) {}
  ~Impl() override {
    // The sink calls into this object, so it is disconnected before the view is released.
    m_sink.Unadvise();
    ReleaseView();
  }

  // The pointer is borrowed and read in CreateView; setting it after the window exists does not
  // affect the current view.
  void SetEnvironment(ViewEnvironment* environment) {
    m_environment = environment;
  }
  HWND Toolbar() const { return m_toolbar; }
  HWND HostWindow() const { return m_hostWindow; }
  IRepositoryNavigatorView* View() const { return m_view; }

  // Yields -1 without a view or when the view fails to answer, a value CategoryById turns into an
  // empty pointer.
  int64_t CurrentCategoryId() const {
    LONGLONG id = -1;
    if (!m_view || FAILED(m_view->get_CurrentCategoryId(&id))) return -1;
    return id;
  }
  int64_t CurrentAlbumId() const {
    LONGLONG id = -1;
    if (!m_view || FAILED(m_view->get_CurrentAlbumId(&id))) return -1;
    return id;
  }
  // Negative ids mean "none" and never reach the repository; 0 is still looked up. An empty result
  // covers a missing repository and a failed lookup alike, so callers need a single test.
  kelcore::InterfacePtr<repos::ICategory> CategoryById(int64_t id) const {
    kelcore::InterfacePtr<repos::ICategory> category;
    if (id < 0) return category;
    kelcore::InterfacePtr<repos::IRepository> repository(m_programHost.Repository());
    if (!repository || KEL_FAILED(repository->GetCategory(id, category.Receive()))) category.Reset();
    return category;
  }
  kelcore::InterfacePtr<repos::IAlbum> AlbumById(int64_t id) const {
    kelcore::InterfacePtr<repos::IAlbum> album;
    if (id < 0) return album;
    kelcore::InterfacePtr<repos::IRepository> repository(m_programHost.Repository());
    if (!repository || KEL_FAILED(repository->GetAlbum(id, album.Receive()))) album.Reset();
    return album;
  }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 protected:
  COLORREF NonClientBorderColour() const override {
    return m_programHost.Palette().Colour(m_borderColour < 0 ? 1 : m_borderColour);
  }

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnRename(WORD, WORD, HWND, bool&);
  LRESULT OnMoveAlbum(WORD, WORD, HWND, bool&);
  LRESULT OnAccessMethod(WORD, WORD, HWND, bool&);
  LRESULT OnForward(UINT, WPARAM, LPARAM, bool&);
  // Gives the message map a member of Impl through which it can chain to the inherited border
  // handling.
  bool BorderChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ProcessBorderMessage(window, message, wParam, lParam, result);
  }

  HRESULT OnActionEvent(DISPPARAMS* params);
  HRESULT OnContextMenuEvent(DISPPARAMS* params);
  HRESULT OnSelChangeEvent(DISPPARAMS* params);

  bool CreateToolbar();
  bool CreateView();
  void ReleaseView();
  void LayOut();
  void Notify(UINT code);
  void NotifyNewAlbum(int64_t categoryId);
  void ShowAccessMenu(int64_t categoryId);
  void ShowError(UINT stringId);

  static const winkit::EventSink<Impl>::Entry kEvents[];

  ProgramHost& m_programHost;
  // Declared before m_host, which may keep a pointer to it, so that it is destroyed after the
  // host.
  ApplicationViewEnvironment m_defaultEnvironment;
  ViewEnvironment* m_environment = nullptr;
  std::unique_ptr<ViewHost> m_host;
  winkit::EventSink<Impl> m_sink;
  // This window's own reference, separate from the one ViewHost keeps.
  IRepositoryNavigatorView* m_view = nullptr;
  HWND m_hostWindow = nullptr;
  HWND m_toolbar = nullptr;
  int m_borderColour = -1;  // -1: palette colour 1
};

// The constructor passes the number of entries, 3, to the sink, so adding an event here means
// raising it there.
const winkit::EventSink<RepositoryNavigatorWindow::Impl>::Entry RepositoryNavigatorWindow::Impl::kEvents[] = {
    {kActionEvent, &Impl::OnActionEvent},
    {kContextMenuEvent, &Impl::OnContextMenuEvent},
    {kSelChangeEvent, &Impl::OnSelChangeEvent},
};

// Rename, album move and the access range are handled here; other WM_COMMAND messages, such as the
// delete item of the context menus, go to the parent through OnForward. So do the notifications
// and the owner-draw, scroll and colour messages of the child windows.
bool RepositoryNavigatorWindow::Impl::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                           LRESULT& result) {
  static const winkit::MessageEntry<Impl> map[] = {
      winkit::OnMessage(WM_CREATE, &Impl::OnCreate),
      winkit::OnMessage(WM_DESTROY, &Impl::OnDestroy),
      winkit::OnMessage(WM_SIZE, &Impl::OnSize),
      winkit::OnMessage(WM_SETFOCUS, &Impl::OnSetFocus),
      winkit::OnMessage(WM_ERASEBKGND, &Impl::OnEraseBackground),
      winkit::Chain(&Impl::BorderChain),
      winkit::OnCommand(ID_NAVIGATOR_RENAME, &Impl::OnRename),
      winkit::OnCommand(ID_NAVIGATOR_MOVE_ALBUM, &Impl::OnMoveAlbum),
      winkit::OnCommandRange(ID_ACCESS_PUBLIC, ID_ACCESS_PRIVATE, &Impl::OnAccessMethod),
      winkit::OnMessage(WM_COMMAND, &Impl::OnForward),
      winkit::OnMessage(WM_NOTIFY, &Impl::OnForward),
      winkit::OnMessage(WM_DRAWITEM, &Impl::OnForward),
      winkit::OnMessage(WM_MEASUREITEM, &Impl::OnForward),
      winkit::OnMessage(WM_COMPAREITEM, &Impl::OnForward),
      winkit::OnMessage(WM_DELETEITEM, &Impl::OnForward),
      winkit::OnMessage(WM_HSCROLL, &Impl::OnForward),
      winkit::OnMessage(WM_VSCROLL, &Impl::OnForward),
      winkit::OnMessageRange(WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, &Impl::OnForward),
      winkit::OnMessage(WM_PARENTNOTIFY, &Impl::OnForward),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT RepositoryNavigatorWindow::Impl::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  // Returning -1 from WM_CREATE makes the system destroy the window and CreateWindowEx return
  // null, so a half-built navigator is never handed out.
  if (!CreateToolbar()) return -1;
  if (!CreateView()) return -1;
  return 0;
}

bool RepositoryNavigatorWindow::Impl::CreateToolbar() {
  m_toolbar = winkit::CreateToolbarFromResource(m_hwnd, IDR_NAVIGATOR_TOOLBAR, kToolbarStyle | kToolbarFlat, kToolbarId,
                                                IDB_NAVIGATOR_TOOLBAR);
  if (!m_toolbar) return false;
  SendMessageW(m_toolbar, TB_SETEXTENDEDSTYLE, 0, kToolbarExtended);
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STYLE;
  // The message returns the button's index, or -1 when the toolbar has no such button; the toolbar
  // is then used without the drop-down. Reading the style first keeps the button's other style
  // bits.
  if (SendMessageW(m_toolbar, TB_GETBUTTONINFOW, ID_NAVIGATOR_NEW_ALBUM, reinterpret_cast<LPARAM>(&info)) >= 0) {
    info.fsStyle |= kDropDownStyle;
    SendMessageW(m_toolbar, TB_SETBUTTONINFOW, ID_NAVIGATOR_NEW_ALBUM, reinterpret_cast<LPARAM>(&info));
  }
  // LayOut moves the toolbar without resizing it and takes its height as it finds it, so the size
  // has to be settled here.
  AutoSizeToolBar(m_toolbar);
  return true;
}

// Builds the view in local variables and stores it in the members once the hosting and the event
// connection have both succeeded. The reference from UICreateRepositoryNavigatorView passes to
// m_view; ViewHost adds its own.
bool RepositoryNavigatorWindow::Impl::CreateView() {
  IRepositoryNavigatorView* view = nullptr;
  if (FAILED(UICreateRepositoryNavigatorView(&view)) || !view) return false;
  m_host.reset(new ViewHost(m_environment ? m_environment : &m_defaultEnvironment));
  HWND host = m_host->CreateView(m_hwnd, view, kNavigatorPage, nullptr, 0);
  // The sink is connected after the page properties are set, so events fired before that do not
  // arrive here. On failure the host's reference, the window and the local reference are given up
  // in turn; without a window there is nothing to destroy.
  if (!host || FAILED(m_sink.Advise(view))) {
    m_host.reset();
    if (host) DestroyWindow(host);
    view->Release();
    return false;
  }
  m_view = view;
  m_hostWindow = host;
  return true;
}

// Gives up both references, the host's and this window's. Nulling m_view makes a second call
// harmless, which matters because the destructor repeats what OnDestroy did.
void RepositoryNavigatorWindow::Impl::ReleaseView() {
  if (m_host) m_host->Release();
  if (m_view) {
    m_view->Release();
    m_view = nullptr;
  }
}

LRESULT RepositoryNavigatorWindow::Impl::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_sink.Unadvise();
  ReleaseView();
  // The child windows go down with this one, so their handles are forgotten to keep LayOut and
  // OnSetFocus from using them.
  m_hostWindow = nullptr;
  m_toolbar = nullptr;
  // Lets the message continue to the remaining handling after this cleanup.
  handled = false;
  return 0;
}

// Puts the toolbar at the margins and gives the view the full width below it. With a toolbar 26
// high in a client area of 200 by 300, the view starts at 0 + 26 + 4 + 4 = 34 and is 266 high. In
// a client area 20 high the difference is -14, so the height becomes 0.
void RepositoryNavigatorWindow::Impl::LayOut() {
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  int toolbarHeight = 0;
  if (m_toolbar) {
    RECT rect = {};
    GetWindowRect(m_toolbar, &rect);
    toolbarHeight = rect.bottom - rect.top;
    SetWindowPos(m_toolbar, nullptr, client.left + kMarginLeft, client.top + kMarginTop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (m_hostWindow) {
    int top = client.top + toolbarHeight + kMarginTop + kGapBelowToolbar;
    int height = client.bottom - top;
    SetWindowPos(m_hostWindow, nullptr, client.left, top, client.right - client.left, height > 0 ? height : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The host window is created with an empty rectangle and gets its first real size here.
LRESULT RepositoryNavigatorWindow::Impl::OnSize(UINT, WPARAM, LPARAM, bool&) {
  LayOut();
  return 0;
}

// Passes keyboard focus on to the hosted page, since this window has no input of its own; the
// message then continues to the remaining handling.
LRESULT RepositoryNavigatorWindow::Impl::OnSetFocus(UINT, WPARAM, LPARAM, bool& handled) {
  if (m_hostWindow && ::IsWindow(m_hostWindow)) SetFocus(m_hostWindow);
  handled = false;
  return 0;
}

LRESULT RepositoryNavigatorWindow::Impl::OnEraseBackground(UINT, WPARAM wParam, LPARAM, bool&) {
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  FillRect(reinterpret_cast<HDC>(wParam), &client, m_programHost.Palette().Brush(kBackgroundColour));
  // Returning 1 tells the system that the background is already painted.
  return 1;
}

// The parent's answer is returned as it is, because some of these messages carry a result: the
// WM_CTLCOLOR family, for example, returns a brush.
LRESULT RepositoryNavigatorWindow::Impl::OnForward(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  HWND parent = GetParent(m_hwnd);
  return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
}

LRESULT RepositoryNavigatorWindow::Impl::OnRename(WORD, WORD, HWND, bool&) {
  if (m_view) m_view->Rename();
  return 0;
}

void RepositoryNavigatorWindow::Impl::ShowError(UINT stringId) {
  std::wstring text = winkit::LoadResourceString(stringId);
  std::wstring caption = winkit::LoadResourceString(IDS_PROGRAM_TITLE);
  MessageBoxW(m_hwnd, text.c_str(), caption.c_str(), MB_ICONERROR);
}

// Without a current album the command does nothing. The dialog starts from the album's present
// category, and the album is changed after OK with a category id of 0 or more; cancelling leaves
// it as it was.
LRESULT RepositoryNavigatorWindow::Impl::OnMoveAlbum(WORD, WORD, HWND, bool&) {
  kelcore::InterfacePtr<repos::IAlbum> album = AlbumById(CurrentAlbumId());
  if (!album) return 0;
  try {
    int64 categoryId = -1;
    KEL::CheckResult(album->GetCategoryId(&categoryId));
    RepositoryListDialog dialog(m_programHost, categoryId);
    if (dialog.Run(winkit::ModalOwnerFrom(m_hwnd)) != IDOK || dialog.CategoryId() < 0) return 0;
    KEL::CheckResult(album->SetCategoryId(dialog.CategoryId()));
    // The new category is stored by the commit; a failure in either call is reported with the same
    // message.
    KEL::CheckResult(album->Commit());
  } catch (const std::exception&) {
    ShowError(IDS_ALBUM_MOVE_FAILED);
  }
  return 0;
}

LRESULT RepositoryNavigatorWindow::Impl::OnAccessMethod(WORD, WORD id, HWND, bool&) {
  // The command carries no category id, so it applies to the view's current category.
  kelcore::InterfacePtr<repos::ICategory> category = CategoryById(CurrentCategoryId());
  if (!category) return 0;
  HWND owner = m_hwnd;
  // Shows the preset texts and copies them back after OK alone, so a cancelled dialog leaves both
  // strings as they were. The return value tells SetCategoryAccessMethod whether to go on.
  PasswordPrompt prompt = [owner](std::wstring& password, std::wstring& hint) {
    TextPairDialog dialog;
    dialog.SetFirstText(password);
    dialog.SetSecondText(hint);
    if (dialog.Run(owner) != IDOK) return false;
    password = dialog.FirstText();
    hint = dialog.SecondText();
    return true;
  };
  try {
    // A declined prompt returns false and needs no message; a failure arrives as an exception.
    SetCategoryAccessMethod(category.Get(), AccessMethodOfCommand(id), prompt);
  } catch (const std::exception&) {
    ShowError(IDS_ACCESS_CHANGE_FAILED);
  }
  return 0;
}

// Sends to the application window, which need not be the parent. SendMessage returns after the
// receiver is done, so the header can live on the stack; posting it would leave a dangling
// pointer.
void RepositoryNavigatorWindow::Impl::Notify(UINT code) {
  HWND application = m_programHost.ApplicationWindow();
  if (!application) return;
  UINT_PTR id = static_cast<UINT_PTR>(GetWindowLongPtrW(m_hwnd, GWL_ID));
  NMHDR header = {m_hwnd, id, code};
  SendMessageW(application, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

// Like Notify, but the record behind the header also carries the category for the new album. That
// id is -1 when the page sent none, so the receiver has to expect it.
void RepositoryNavigatorWindow::Impl::NotifyNewAlbum(int64_t categoryId) {
  HWND application = m_programHost.ApplicationWindow();
  if (!application) return;
  UINT_PTR id = static_cast<UINT_PTR>(GetWindowLongPtrW(m_hwnd, GWL_ID));
  NavigatorNewAlbumNotify record = {};
  record.header = {m_hwnd, id, kNavigatorNewAlbum};
  record.categoryId = categoryId;
  SendMessageW(application, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&record));
}

void RepositoryNavigatorWindow::Impl::ShowAccessMenu(int64_t categoryId) {
  if (categoryId < 0) return;
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_NAVIGATOR_ACCESS);
  // The popup belongs to the loaded menu, which must stay alive until TrackPopup has returned.
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return;
  // The temporary pointer from CategoryById lasts until the end of this statement, long enough for
  // the call. If the category is not found, the menu still opens with its access items grayed.
  PrepareAccessMethodItems(popup, CategoryById(categoryId).Get());
  POINT cursor = {};
  GetCursorPos(&cursor);
  winkit::TrackPopup(popup, TPM_LEFTBUTTON, cursor, m_hwnd);
}

// Argument 0 is the action; for a new album and for the access method, argument 1 is the category
// id. Unreadable or unknown actions are ignored, and the page gets S_OK in every case.
HRESULT RepositoryNavigatorWindow::Impl::OnActionEvent(DISPPARAMS* params) {
  LONG action = 0;
  if (!ArgumentToLong(params, 0, action)) return S_OK;
  switch (action) {
    case UIAction_NewCategory:
      Notify(kNavigatorNewCategory);
      break;
    case UIAction_NewAlbum:
      NotifyNewAlbum(ArgumentToId(params, 1));
      break;
    case UIAction_DeleteItem:
      Notify(kNavigatorDelete);
      break;
    case UIAction_AuthorizeMethod:
      ShowAccessMenu(ArgumentToId(params, 1));
      break;
    default:
      break;
  }
  return S_OK;
}

// Takes x, y, the selection type and the id, in that order. The first three are required; a
// missing id becomes -1, which grays the access items of a category.
HRESULT RepositoryNavigatorWindow::Impl::OnContextMenuEvent(DISPPARAMS* params) {
  LONG x = 0, y = 0, type = -1;
  if (!ArgumentToLong(params, 0, x) || !ArgumentToLong(params, 1, y) || !ArgumentToLong(params, 2, type)) return S_OK;
  int64_t id = ArgumentToId(params, 3);
  UINT menuId = 0;
  switch (type) {
    case _RepositorySelection_None: menuId = IDM_NAVIGATOR_NONE; break;
    case _RepositorySelection_Category: menuId = IDM_NAVIGATOR_CATEGORY; break;
    case _RepositorySelection_Album: menuId = IDM_NAVIGATOR_ALBUM; break;
    default: return S_OK;
  }
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(menuId);
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return S_OK;
  if (type != _RepositorySelection_None) {
    // A category can be deleted when its id is above 0, so ids 0 and -1 gray the item; for an
    // album the id is not looked at.
    bool deletable = type == _RepositorySelection_Album || id > 0;
    EnableMenuItem(popup, ID_NAVIGATOR_DELETE, MF_BYCOMMAND | (deletable ? MF_ENABLED : MF_GRAYED));
    if (type == _RepositorySelection_Category) PrepareAccessMethodItems(popup, CategoryById(id).Get());
  }
  // The position is passed on unconverted, like the cursor position in ShowAccessMenu, so the page
  // has to send screen coordinates.
  winkit::TrackPopup(popup, TPM_LEFTBUTTON, POINT{x, y}, m_hwnd);
  return S_OK;
}

// The event's arguments are not read; a receiver asks GetCurrentCategory or GetCurrentAlbum for
// the new selection.
HRESULT RepositoryNavigatorWindow::Impl::OnSelChangeEvent(DISPPARAMS*) {
  Notify(kNavigatorSelChange);
  return S_OK;
}

RepositoryNavigatorWindow::RepositoryNavigatorWindow(ProgramHost& host) : m_impl(new Impl(host)) {}

RepositoryNavigatorWindow::~RepositoryNavigatorWindow() {
  // The window goes first, while Impl still exists, because WM_DESTROY is handled by Impl's
  // OnDestroy.
  if (m_impl->IsWindow()) DestroyWindow(m_impl->Handle());
  delete m_impl;
}

// Has to be called before Create to take effect, and the environment must stay valid while the
// view is being created.
void RepositoryNavigatorWindow::SetViewEnvironment(ViewEnvironment* environment) {
  m_impl->SetEnvironment(environment);
}

HWND RepositoryNavigatorWindow::Create(HWND parent, const RECT& rect, UINT id) {
  // The toolbar and the view are built during this call, in WM_CREATE, so null can also mean that
  // one of them failed.
  return m_impl->Create(parent, &rect, nullptr, kWindowStyle, 0, id);
}

HWND RepositoryNavigatorWindow::Handle() const { return m_impl->Handle(); }
HWND RepositoryNavigatorWindow::Toolbar() const { return m_impl->Toolbar(); }
// Borrowed: a caller that keeps the pointer beyond the window's life needs its own reference.
IRepositoryNavigatorView* RepositoryNavigatorWindow::View() const { return m_impl->View(); }
HWND RepositoryNavigatorWindow::HostWindow() const { return m_impl->HostWindow(); }
int64_t RepositoryNavigatorWindow::GetCurrentCategoryId() const { return m_impl->CurrentCategoryId(); }

kelcore::InterfacePtr<repos::ICategory> RepositoryNavigatorWindow::GetCurrentCategory() const {
  return m_impl->CategoryById(m_impl->CurrentCategoryId());
}

kelcore::InterfacePtr<repos::IAlbum> RepositoryNavigatorWindow::GetCurrentAlbum() const {
  return m_impl->AlbumById(m_impl->CurrentAlbumId());
}

}  // namespace tovemo
