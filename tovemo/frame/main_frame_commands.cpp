// The main frame's commands and notifications, one handler each, and the tray menu.
#include <windows.h>
#include <commctrl.h>

#include "about_dialog.h"
#include "account_rules.h"
#include "album_view_frame_container.h"
#include "album_wizard.h"
#include "category_view_frame.h"
#include "category_wizard.h"
#include "change_password_dialog.h"
#include "frame_host.h"
#include "frame_rules.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "main_frame_window.h"
#include "one_call_operations.h"
#include "options_sheet.h"
#include "progress_dialog.h"
#include "rename_resource.h"
#include "repository_navigator_window.h"
#include "service_address.h"
#include "settings.h"
#include "sign_in_sheet.h"
#include "skinpak/account_ids.h"
#include "skinpak/frame_ids.h"
#include "skinpak/resource_ids.h"
#include "skinpak/thumbnails_ids.h"
#include "string_helpers.h"
#include "text_entry_dialog.h"
#include "version_check.h"
#include "winkit/dialog.h"
#include "winkit/popup_menu.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace tovemo {

namespace {

// DeleteSelection accepts this category type alone; a category of another type, or one whose type
// can't be read, is left as it is without a message.
constexpr long kUserCategory = 2;

// A null resource, or a name that can't be read, gives an empty string. ConfirmDelete takes that
// as the sign to use its wording without a name; RenameSelection then starts its dialog with empty
// text.
std::wstring ResourceName(repos::IResource* resource) {
  std::wstring text;
  if (!resource) return text;
  KEL::LocalString name;
  if (KEL_SUCCEEDED(resource->GetName(name.Ptr()))) KelStringToCString(text, name.Get());
  return text;
}

// Puts the text on the clipboard as UTF-16 with its closing null counted in: "abc" takes 4
// characters, 8 bytes. Returns false when the clipboard can't be opened, or when the memory or the
// hand-over fails. Once the clipboard has been emptied, its old contents are gone even if the copy
// then fails.
bool CopyText(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  bool copied = false;
  // SetClipboardData wants a GMEM_MOVEABLE block, and it has to be unlocked again before it is
  // handed over.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory) {
    void* data = GlobalLock(memory);
    if (data) {
      memcpy(data, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
      GlobalUnlock(memory);
      copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    // After a successful hand-over the system owns the block and it must not be freed here; on a
    // failure it is still ours and would leak.
    if (!copied) GlobalFree(memory);
  }
  CloseClipboard();
  return copied;
}

}  // namespace

LRESULT MainFrameWindow::OnRestore(WORD, WORD, HWND, bool&) {
  // A visible frame that is not minimised is left alone: SW_RESTORE would shrink a maximised
  // window to its normal size.
  if (IsIconic(m_hwnd) || !IsWindowVisible(m_hwnd)) ShowWindow(m_hwnd, SW_RESTORE);
  return 0;
}

LRESULT MainFrameWindow::OnOptions(WORD, WORD, HWND, bool&) {
  OptionsSheet sheet(m_host);
  sheet.Run(winkit::ModalOwner(m_hwnd));
  // Refreshed whichever way the sheet was closed, as the result of Run is not looked at.
  m_netBar.Refresh();
  return 0;
}

LRESULT MainFrameWindow::OnSupport(WORD, WORD, HWND, bool&) {
  std::wstring page = m_host.Service().WebPage(L"/support");
  m_launch(page.c_str());
  return 0;
}

LRESULT MainFrameWindow::OnCheckVersion(WORD, WORD, HWND, bool&) {
  RunVersionCheckNow(m_host, m_hwnd, m_host.OwnVersion());
  return 0;
}

LRESULT MainFrameWindow::OnSignInSheet(WORD, WORD, HWND, bool&) {
  // The user asked for the sheet, so -1 goes where OnSignInResult passes the status of a sign-in
  // that has ended.
  RunSignInSheet(m_host, m_hwnd, -1);
  return 0;
}

LRESULT MainFrameWindow::OnSignOut(WORD, WORD, HWND, bool&) {
  if (INodeDispatch* node = m_host.Node()) node->SignOut();
  return 0;
}

LRESULT MainFrameWindow::OnCancelSignIn(WORD, WORD, HWND, bool&) {
  if (INodeDispatch* node = m_host.Node()) node->CancelSignIn();
  return 0;
}

// Signs in with the name and password from the settings, without a sheet. SignIn takes no
// arguments, so both must be put into the node before it is called. Without a node the command
// does nothing.
LRESULT MainFrameWindow::OnSignInSaved(WORD, WORD, HWND, bool&) {
  INodeDispatch* node = m_host.Node();
  if (!node) return 0;
  const Settings& settings = m_host.AccountSettings();
  winkit::Bstr name = NewBstr(settings.m_username);
  winkit::Bstr password = NewBstr(settings.m_password, winkit::Bstr::kSecret);
  node->put_Username(name.Get());
  node->put_password(password.Get());
  node->SignIn();
  return 0;
}

LRESULT MainFrameWindow::OnChangePassword(WORD, WORD, HWND, bool&) {
  ChangePasswordDialog dialog(m_host);
  dialog.Run(winkit::ModalOwner(m_hwnd));
  return 0;
}

LRESULT MainFrameWindow::OnOpenPage(WORD, WORD, HWND, bool&) {
  // Empty without a node or a readable user name; then nothing is launched here, and OnCopyAddress
  // leaves the clipboard as it was.
  std::wstring url = PersonalPageUrl();
  if (!url.empty()) m_launch(url.c_str());
  return 0;
}

LRESULT MainFrameWindow::OnCopyAddress(WORD, WORD, HWND, bool&) {
  std::wstring url = PersonalPageUrl();
  if (!url.empty()) CopyText(m_hwnd, url);
  return 0;
}

LRESULT MainFrameWindow::OnSynchronize(WORD, WORD, HWND, bool&) {
  if (repos::IRepository* repository = m_host.Repository()) {
    // This pointer holds the operation for as long as the dialog runs it; the dialog is handed the
    // plain interface.
    kelcore::InterfacePtr<IRepositoryOperation> operation(new SynchronizeOperation(repository));
    ProgressDialog dialog(m_host, true);
    dialog.RunRepositoryOperation(repository, operation.Get(), m_hwnd);
  }
  return 0;
}

LRESULT MainFrameWindow::OnShowPicture(WORD, WORD, HWND, bool&) {
  // Tabs are chosen by the window they show, not by an index, so this command and the next two
  // don't depend on the order of the tabs.
  m_albumContainer->ViewFrame().SelectTab(m_albumContainer->ViewFrame().PicturePane().Handle());
  return 0;
}

LRESULT MainFrameWindow::OnShowThumbnails(WORD, WORD, HWND, bool&) {
  m_albumContainer->ViewFrame().SelectTab(m_albumContainer->ViewFrame().ThumbnailWindow());
  return 0;
}

LRESULT MainFrameWindow::OnShowAlbumInfo(WORD, WORD, HWND, bool&) {
  m_albumContainer->ViewFrame().SelectTab(m_albumContainer->ViewFrame().AlbumPane().Handle());
  return 0;
}

LRESULT MainFrameWindow::OnNewAlbum(WORD, WORD, HWND, bool&) {
  // No notification named a category, so RunAlbumWizard works one out from the navigator.
  RunAlbumWizard(-1);
  return 0;
}

LRESULT MainFrameWindow::OnNewCategory(WORD, WORD, HWND, bool&) {
  CategoryWizard wizard(m_host);
  wizard.Run(winkit::ModalOwner(m_hwnd));
  return 0;
}

LRESULT MainFrameWindow::OnDeleteSelection(WORD, WORD, HWND, bool&) {
  DeleteSelection();
  return 0;
}

LRESULT MainFrameWindow::OnExpandAll(WORD, WORD, HWND, bool&) {
  ExpandAllCategories(true);
  return 0;
}

LRESULT MainFrameWindow::OnCollapseAll(WORD, WORD, HWND, bool&) {
  ExpandAllCategories(false);
  return 0;
}

// Serves both commands. The focus goes to the navigator even when it has no view and nothing was
// expanded or collapsed.
void MainFrameWindow::ExpandAllCategories(bool expand) {
  if (IRepositoryNavigatorView* view = m_navigator->View()) view->ExpandAllCategories(expand ? VARIANT_TRUE : VARIANT_FALSE);
  SetFocus(m_navigator->Handle());
}

LRESULT MainFrameWindow::OnRenameSelection(WORD, WORD, HWND, bool&) {
  RenameSelection();
  return 0;
}

LRESULT MainFrameWindow::OnAbout(WORD, WORD, HWND, bool&) {
  AboutDialog about(m_host.LongVersionText(), m_host.Service().WebPage(L"/"));
  about.SetUrlLauncher(m_launch);
  about.Run(winkit::ModalOwner(m_hwnd));
  return 0;
}

LRESULT MainFrameWindow::OnExitFrame(WORD, WORD, HWND, bool&) {
  // Posted, so the command returns first and the exit goes through OnClose, which can put it off
  // while an operation or a modal window has the frame.
  PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT MainFrameWindow::OnViewNetBar(WORD, WORD, HWND, bool&) {
  ToggleBar(m_netBar.Handle(), ID_VIEW_NET_BAR);
  return 0;
}

LRESULT MainFrameWindow::OnViewStatusBar(WORD, WORD, HWND, bool&) {
  ToggleBar(m_layout.StatusBar(), ID_VIEW_STATUS_BAR);
  return 0;
}

// No flag of its own is kept: the bar's visibility is read from the window and flipped, and the
// menu's check mark follows it. The layout is run last, after the bar has been shown or hidden.
void MainFrameWindow::ToggleBar(HWND bar, UINT commandId) {
  const bool show = !IsWindowVisible(bar);
  ShowWindow(bar, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  m_updateUi.SetCheck(commandId, show);
  m_layout.UpdateLayout(m_hwnd);
}

LRESULT MainFrameWindow::OnToolbarDropDown(int, NMHDR* header, bool& handled) {
  // The same code comes for other drop-down buttons too; those are passed on unhandled.
  if (reinterpret_cast<NMTOOLBARW*>(header)->iItem != ID_NEW_ALBUM) {
    handled = false;
    return 0;
  }
  ShowNewAlbumMenu(header->hwndFrom);
  return TBDDRET_DEFAULT;
}

// The navigator's notifications; the same codes from another control go on.
bool MainFrameWindow::FromNavigator(const NMHDR* header, bool& handled) const {
  // Sets the caller's `handled` together with the result, so on false a handler can simply return
  // 0 and the message goes on through the map.
  handled = header->hwndFrom == m_navigator->Handle();
  return handled;
}

LRESULT MainFrameWindow::OnNavigatorNewCategory(int, NMHDR* header, bool& handled) {
  if (!FromNavigator(header, handled)) return 0;
  // Sent as the menu's command, so OnNewCategory has run by the time this returns.
  SendMessageW(m_hwnd, WM_COMMAND, ID_NEW_CATEGORY, 0);
  return 0;
}

LRESULT MainFrameWindow::OnNavigatorNewAlbum(int, NMHDR* header, bool& handled) {
  if (!FromNavigator(header, handled)) return 0;
  // The cast holds only after the sender check above: another control may use the same code with a
  // header that has no categoryId behind it.
  RunAlbumWizard(reinterpret_cast<NavigatorNewAlbumNotify*>(header)->categoryId);
  return 0;
}

LRESULT MainFrameWindow::OnNavigatorDelete(int, NMHDR* header, bool& handled) {
  if (!FromNavigator(header, handled)) return 0;
  DeleteSelection();
  return 0;
}

LRESULT MainFrameWindow::OnNavigatorSelChange(int, NMHDR* header, bool& handled) {
  if (!FromNavigator(header, handled)) return 0;
  OnSelectionChanged();
  return 0;
}

// The popup belongs to the loaded menu, so `menu` has to live until TrackPopup is done. `point`
// has no value until ToolbarDropPoint succeeds, which is why the test comes before its use.
void MainFrameWindow::ShowNewAlbumMenu(HWND toolbar) {
  winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_NEW_ALBUM_DROPDOWN);
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  POINT point;
  if (!popup || !winkit::ToolbarDropPoint(toolbar, ID_NEW_ALBUM, point)) return;
  winkit::TrackPopup(popup, TPM_LEFTBUTTON, point, m_hwnd);
}

// Gathers what AlbumWizardCategory chooses from. With -1 notified and current category 5 the
// wizard gets 5; with no usable current category and an album in category 7 it gets 7; with
// nothing readable it gets -1.
void MainFrameWindow::RunAlbumWizard(int64_t notifiedCategory) {
  int64_t current = -1;
  bool currentReadable = false;
  IRepositoryNavigatorView* view = m_navigator->View();
  if (view) currentReadable = SUCCEEDED(view->get_CurrentCategoryId(&current));
  int64_t albumCategory = -1;
  bool albumReadable = false;
  // The album is fetched only when the two earlier choices fail, since its category could not
  // change the result otherwise.
  if (notifiedCategory < 0 && !(currentReadable && current >= 0)) {
    kelcore::InterfacePtr<repos::IAlbum> album = m_navigator->GetCurrentAlbum();
    albumReadable = album && KEL_SUCCEEDED(album->GetCategoryId(&albumCategory));
  }
  AlbumWizard wizard(m_host,
                     AlbumWizardCategory(notifiedCategory, currentReadable, current, albumReadable, albumCategory));
  wizard.Run(winkit::ModalOwner(m_hwnd));
}

// Shows the pane that fits the selection and then gives it the resource. When the selection can't
// be read the pane on show stays; a selection that is neither category nor album falls back to the
// main category.
void MainFrameWindow::OnSelectionChanged() {
  IRepositoryNavigatorView* view = m_navigator->View();
  RepositorySelectionTypeEnum selection = _RepositorySelection_None;
  if (!view || FAILED(view->get_SelectionType(&selection))) return;
  if (selection == _RepositorySelection_Category) {
    ShowPane(m_categoryFrame->Handle());
    kelcore::InterfacePtr<repos::ICategory> category = m_navigator->GetCurrentCategory();
    m_categoryFrame->SetResource(category.Get());
  } else if (selection == _RepositorySelection_Album) {
    ShowPane(m_albumContainer->Handle());
    kelcore::InterfacePtr<repos::IAlbum> album = m_navigator->GetCurrentAlbum();
    m_albumContainer->SetResource(album.Get());
  } else {
    ShowMainCategory();
  }
}

// Also fills the category pane when the frame is created. Without a repository or a main category
// it returns before touching the pane on show.
void MainFrameWindow::ShowMainCategory() {
  repos::IRepository* repository = m_host.Repository();
  kelcore::InterfacePtr<repos::ICategory> main;
  if (!repository || KEL_FAILED(repository->GetMainCategory(main.Receive()))) return;
  ShowPane(m_categoryFrame->Handle());
  m_categoryFrame->SetResource(main.Get());
}

// Pane 1 of the splitter holds either the category frame or the album container. The old one is
// hidden before the new one is shown, so they don't lie over each other; asking for the pane
// already there changes nothing.
void MainFrameWindow::ShowPane(HWND pane) {
  HWND old = m_splitter.Pane(1);
  if (old == pane) return;
  if (old) ShowWindow(old, SW_HIDE);
  m_splitter.SetPane(1, pane);
  ShowWindow(pane, SW_SHOW);
}

// Reached from the command and straight from the navigator's notification. The second way doesn't
// pass the command's enabled state, so what may be deleted is checked here.
void MainFrameWindow::DeleteSelection() {
  IRepositoryNavigatorView* view = m_navigator->View();
  repos::IRepository* repository = m_host.Repository();
  RepositorySelectionTypeEnum selection = _RepositorySelection_None;
  if (!view || !repository || FAILED(view->get_SelectionType(&selection))) return;
  kelcore::InterfacePtr<IRepositoryOperation> operation;
  if (selection == _RepositorySelection_Category) {
    kelcore::InterfacePtr<repos::ICategory> category = m_navigator->GetCurrentCategory();
    int32 type = -1;
    if (!category || KEL_FAILED(category->GetType(&type)) || type != kUserCategory) return;
    std::wstring name = ResourceName(category.Get());
    if (!ConfirmDelete(name, IDS_DELETE_CATEGORY_NAMED, IDS_DELETE_CATEGORY, IDS_DELETE_CATEGORY_CAPTION)) return;
    operation = kelcore::InterfacePtr<IRepositoryOperation>(new DeleteCategoryOperation(category.Get()));
  } else if (selection == _RepositorySelection_Album) {
    kelcore::InterfacePtr<repos::IAlbum> album = m_navigator->GetCurrentAlbum();
    if (!album) return;
    std::wstring name = ResourceName(album.Get());
    if (!ConfirmDelete(name, IDS_DELETE_ALBUM_NAMED, IDS_DELETE_ALBUM, IDS_DELETE_ALBUM_CAPTION)) return;
    operation = kelcore::InterfacePtr<IRepositoryOperation>(new DeleteAlbumOperation(album.Get()));
  } else {
    return;
  }
  ProgressDialog dialog(m_host, true);
  dialog.RunRepositoryOperation(repository, operation.Get(), m_hwnd);
}

// An empty name selects the text without a placeholder for it. Only Yes counts as consent: a box
// that can't be shown returns 0, and nothing is deleted.
bool MainFrameWindow::ConfirmDelete(const std::wstring& name, UINT namedId, UINT plainId, UINT captionId) {
  std::wstring text = name.empty() ? winkit::LoadResourceString(plainId) : FormatResource(namedId, name);
  return MessageBoxW(m_hwnd, text.c_str(), winkit::LoadResourceString(captionId).c_str(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void MainFrameWindow::RenameSelection() {
  IRepositoryNavigatorView* view = m_navigator->View();
  RepositorySelectionTypeEnum selection = _RepositorySelection_None;
  if (!view || FAILED(view->get_SelectionType(&selection))) return;
  kelcore::InterfacePtr<repos::IResource> resource;
  UINT failureId = 0;
  if (selection == _RepositorySelection_Category) {
    // The navigator's pointer is a temporary that ends with this statement, so the resource
    // pointer has to be made from it right here.
    resource = kelcore::InterfacePtr<repos::IResource>(m_navigator->GetCurrentCategory().Get());
    failureId = IDS_CATEGORY_NOT_RENAMED;
  } else if (selection == _RepositorySelection_Album) {
    resource = kelcore::InterfacePtr<repos::IResource>(m_navigator->GetCurrentAlbum().Get());
    failureId = IDS_ALBUM_NOT_RENAMED;
  }
  // Still null when neither a category nor an album is selected, or when the navigator gave none.
  if (!resource) return;
  TextEntryDialog dialog(ResourceName(resource.Get()));
  if (dialog.Run(m_hwnd) != IDOK) return;
  if (!RenameResource(resource.Get(), dialog.Text())) ShowMessage(failureId, MB_ICONERROR);
}

LRESULT MainFrameWindow::OnTrayMessage(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  // The icon's messages carry its id in wParam and the mouse message in lParam.
  if (wParam != TrayIcon::kIconId) return 0;
  switch (static_cast<UINT>(lParam)) {
    case WM_RBUTTONUP: {
      // While an operation has the frame, its commands are not offered: a beep answers instead of
      // the menu.
      if (!m_uiEnabled) {
        MessageBeep(static_cast<UINT>(-1));
        return 0;
      }
      winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_TRAY);
      HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
      if (!popup) return 0;
      // FALSE makes the second argument a command id, not a position.
      SetMenuDefaultItem(popup, m_defaultTrayCommand, FALSE);
      POINT cursor;
      GetCursorPos(&cursor);
      // A popup menu of a window that is not in the foreground would not close when the user
      // clicks elsewhere. The WM_NULL posted after it belongs to the same rule: it makes the
      // thread switch tasks, so the menu also behaves the next time.
      SetForegroundWindow(m_hwnd);
      winkit::TrackPopup(popup, TPM_LEFTBUTTON, cursor, m_hwnd);
      PostMessageW(m_hwnd, WM_NULL, 0, 0);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      SetForegroundWindow(m_hwnd);
      winkit::UniqueMenu menu = winkit::LoadResourceMenu(IDM_TRAY);
      HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
      UINT command = m_defaultTrayCommand;
      // With no default command set, the double click runs the first item of the tray menu, which
      // is the one reason the menu is loaded here.
      if (!command && popup) command = GetMenuItemID(popup, 0);
      if (command) SendMessageW(m_hwnd, WM_COMMAND, command, 0);
      return 0;
    }
  }
  return 0;
}

}  // namespace tovemo
