/*
 * Moves the album's details from m_info into the controls when the page becomes active, and back
 * when it is left. A change of folder clears m_folderIsDirectory and starts a timer; when that
 * fires, CheckFolder examines the folder and UpdateButtons decides about Next. SetTextQuietly
 * raises m_filling so that filling in the folder does not count as typing. Each category row owns
 * an id on the heap, made by AddCategory and freed by OnDeleteItem. SetDescription must have
 * supplied m_info before the page is activated.
 */
#include "album_page.h"

#include <shlobj.h>

#include <vector>

#include "category_items.h"
#include "category_wizard.h"
#include "dialog_messages.h"
#include "image/image.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "palette_colours.h"
#include "ui_palette.h"
#include "path_text.h"
#include "repos/repository.h"
#include "skinpak/resource_ids.h"
#include "string_helpers.h"
#include "toolbar_helpers.h"
#include "winkit/dialog.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"

namespace tovemo {

namespace {

constexpr UINT_PTR kFolderCheckTimer = 1;

bool IsDirectory(const std::wstring& folder) {
  if (folder.empty()) return false;
  DWORD attributes = GetFileAttributesW(folder.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path would
  // pass as a folder without the first test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The text after the last '\' or '/'; empty when there is neither.
std::wstring LastPart(const std::wstring& folder) {
  // For C:\Photos\Rome the last separator is at index 9, so the result is Rome; a path that ends
  // in a separator gives an empty string.
  size_t at = folder.find_last_of(L"\\/");
  if (at == std::wstring::npos) return std::wstring();
  return folder.substr(at + 1);
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM start) {
  // The dialog can take a selection only once it is initialized. TRUE says that start points to
  // path text and not to an item id list.
  if (message == BFFM_INITIALIZED && start) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

}  // namespace

std::wstring& LastChosenAlbumFolder() {
  static std::wstring folder;
  return folder;
}

bool FolderHoldsPicture(const std::wstring& folder) {
  try {
    kelcore::InterfacePtr<image::IImageService> images;
    KEL::ServiceByCid(image::kImageServiceCid, images.Receive());
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
      // This also skips the "." and ".." entries.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // The size comes in two 32-bit halves, and both must be 0 for an empty file: one of exactly
      // 4 GiB has a low half of 0 and a high half of 1.
      if (entry.nFileSizeLow == 0 && entry.nFileSizeHigh == 0) continue;
      std::wstring path = folder + L"\\" + entry.cFileName;
      KEL::LocalWideString text(reinterpret_cast<const char16*>(path.c_str()));
      kelcore::InterfacePtr<qvILocalFile> file;
      // A file that cannot be opened up for inspection is passed over, and the search goes on with
      // the next entry.
      if (KEL_FAILED(KEL_NewFile(&text.Get(), 0, file.Receive()))) continue;
      int32 format = image::kNoImageFormat;
      if (KEL_SUCCEEDED(images->GetFileFormat(file.Get(), &format)) && format != image::kNoImageFormat) found = true;
    } while (!found && FindNextFileW(find, &entry));
    FindClose(find);
    return found;
  } catch (...) {
    KEL::ReportException("tovemo", "looking for pictures in a folder");
    // CheckFolder warns only on false, so a search that failed shows no warning.
    return true;
  }
}

// --- Name edit -------------------------------------------------------------

bool AlbumPage::NameEdit::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result) {
  static const winkit::MessageEntry<NameEdit> map[] = {
      winkit::OnMessage(WM_CHAR, &NameEdit::OnKey),
      winkit::OnMessage(WM_KEYDOWN, &NameEdit::OnKey),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT AlbumPage::NameEdit::OnKey(UINT message, WPARAM wParam, LPARAM, bool& handled) {
  // The key has not reached the edit yet, so the length is that of the old text. Typing "Ro" into
  // an empty name leaves the flag alone at "R" (length 0) and clears it at "o" (length 1).
  // Backspace arrives as WM_CHAR, but Delete only as WM_KEYDOWN, hence the separate test.
  if (GetWindowTextLengthW(m_hwnd) > 0 && (message == WM_CHAR || wParam == VK_DELETE))
    m_page->m_nameFollowsFolder = false;
  handled = false;  // the key itself is processed as usual
  return 0;
}

// --- Page ------------------------------------------------------------------

AlbumPage::AlbumPage(ProgramHost& host)
    : PropertyPage(IDD_ALBUM_PAGE, IDS_ALBUM_PAGE_TITLE), RepositoryChangeListener(host), m_nameEdit(this) {}

AlbumPage::~AlbumPage() {
  // The combo box uses the image list without owning it, so the page has to destroy it.
  if (m_images) ImageList_Destroy(m_images);
}

bool AlbumPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<AlbumPage> map[] = {
      winkit::Chain(&AlbumPage::ProcessRepositoryChange),
      winkit::OnMessage(WM_INITDIALOG, &AlbumPage::OnInitDialog),
      winkit::OnMessage(WM_TIMER, &AlbumPage::OnTimer),
      winkit::OnMessage(WM_CTLCOLORSTATIC, &AlbumPage::OnColourStatic),
      winkit::OnCommand(IDC_FOLDER, EN_CHANGE, &AlbumPage::OnFolderChanged),
      winkit::OnCommand(IDC_NAME, EN_CHANGE, &AlbumPage::OnNameChanged),
      winkit::OnCommand(IDC_CATEGORY_LIST, CBN_SELCHANGE, &AlbumPage::OnCategoryChanged),
      winkit::OnCommand(IDC_BROWSE_FOLDER, BN_CLICKED, &AlbumPage::OnBrowse),
      winkit::OnCommand(IDC_NEW_CATEGORY, BN_CLICKED, &AlbumPage::OnNewCategory),
      winkit::OnNotify(IDC_CATEGORY_LIST, CBEN_DELETEITEM, &AlbumPage::OnDeleteItem),
      winkit::Chain(&AlbumPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

int AlbumPage::AddCategory(const CategoryItem& item) {
  // An LPARAM has only 32 bits in a 32-bit process, too few for an int64, so the row carries a
  // pointer to a copy of the id.
  int64* id = new int64(item.id);
  COMBOBOXEXITEMW row = {};
  row.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
  // An index of -1 appends the row at the end.
  row.iItem = -1;
  row.pszText = const_cast<wchar_t*>(item.name.c_str());
  row.iImage = row.iSelectedImage = item.image;
  row.lParam = reinterpret_cast<LPARAM>(id);
  int index = static_cast<int>(SendDlgItemMessageW(m_hwnd, IDC_CATEGORY_LIST, CBEM_INSERTITEMW, 0,
                                                   reinterpret_cast<LPARAM>(&row)));
  // Without a row no CBEN_DELETEITEM will come for this id, so it is freed here.
  if (index < 0) delete id;
  return index;
}

int64 AlbumPage::SelectedCategoryId() const {
  HWND list = GetDlgItem(m_hwnd, IDC_CATEGORY_LIST);
  LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return -1;
  LRESULT data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  // CB_ERR is -1 and would be a bad pointer, so it is ruled out before the id is read. The result
  // -1 means that no category is selected.
  return data && data != CB_ERR ? *reinterpret_cast<const int64*>(data) : -1;
}

// Leaves the selection as it is when no row has this id. CB_SETCURSEL sends no CBN_SELCHANGE, so
// the caller has to update the buttons itself.
void AlbumPage::SelectCategory(int64 id) {
  HWND list = GetDlgItem(m_hwnd, IDC_CATEGORY_LIST);
  LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    if (data && data != CB_ERR && *reinterpret_cast<const int64*>(data) == id) {
      SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

LRESULT AlbumPage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  m_nameEdit.Subclass(GetDlgItem(m_hwnd, IDC_NAME));
  SendDlgItemMessageW(m_hwnd, IDC_NAME, EM_SETLIMITTEXT, kNameLimit, 0);
  SendDlgItemMessageW(m_hwnd, IDC_DESCRIPTION, EM_SETLIMITTEXT, kBriefLimit, 0);
  m_images = LoadImageListFromResource(IDB_ACCESS_ICONS, 16);
  if (m_images) SendDlgItemMessageW(m_hwnd, IDC_CATEGORY_LIST, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));
  std::vector<CategoryItem> items;
  bool complete = true;
  try {
    ReadCategoryItems(Host().Repository(), items);
  } catch (...) {
    KEL::ReportException("tovemo", "reading the categories");
    complete = false;
  }
  // After a failure, whatever had been read by then is still listed, and the message follows once
  // the list is filled.
  for (const CategoryItem& item : items) AddCategory(item);
  // In an empty list this selects nothing; SelectedCategoryId then gives -1 and Next stays
  // disabled.
  SendDlgItemMessageW(m_hwnd, IDC_CATEGORY_LIST, CB_SETCURSEL, 0, 0);
  if (!complete) ShowMessage(m_hwnd, IDS_CATEGORIES_UNREADABLE, kProgramCaptionId, MB_OK | MB_ICONERROR);
  return TRUE;
}

LRESULT AlbumPage::OnDeleteItem(int, NMHDR* header, bool&) {
  const NMCOMBOBOXEXW* item = reinterpret_cast<const NMCOMBOBOXEXW*>(header);
  // Frees the id that AddCategory allocated for this row.
  delete reinterpret_cast<int64*>(item->ceItem.lParam);
  return 0;
}

LRESULT AlbumPage::OnColourStatic(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Only the warning gets the error colour; for other static controls the message is left
  // unhandled.
  if (reinterpret_cast<HWND>(lParam) != GetDlgItem(m_hwnd, IDC_FOLDER_WARNING)) {
    handled = false;
    return 0;
  }
  return ColourStatic(reinterpret_cast<HDC>(wParam), Host().Palette().Colour(kErrorTextColour),
                      static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
}

void AlbumPage::SetTextQuietly(int id, const std::wstring& text) {
  // Setting the text sends EN_CHANGE before the call returns, so the flag is up while
  // OnFolderChanged runs. OnNameChanged does not look at it: filling in an empty name still makes
  // the name follow the folder again.
  m_filling = true;
  winkit::SetDialogText(m_hwnd, id, text);
  m_filling = false;
}

void AlbumPage::CheckFolder() {
  // A window timer repeats until it is killed. This also cancels a pending check when OnSetActive
  // calls in directly.
  KillTimer(m_hwnd, kFolderCheckTimer);
  std::wstring folder = winkit::WindowText(GetDlgItem(m_hwnd, IDC_FOLDER));
  m_folderIsDirectory = IsDirectory(folder);
  bool warn = false;
  if (m_folderIsDirectory) {
    ++m_folderChecks;
    warn = !FolderHoldsPicture(folder);
  }
  // The warning appears only for an existing folder without a picture. Text that is not a folder
  // hides it, and UpdateButtons then withholds Next.
  ShowWindow(GetDlgItem(m_hwnd, IDC_FOLDER_WARNING), warn ? SW_SHOWNA : SW_HIDE);
}

void AlbumPage::UpdateButtons() {
  // The picture warning plays no part here: a folder without pictures still allows Next.
  bool complete = m_folderIsDirectory && SelectedCategoryId() >= 0 &&
                  GetWindowTextLengthW(GetDlgItem(m_hwnd, IDC_NAME)) > 0;
  SetWizardButtons(complete ? PSWIZB_NEXT : 0);
}

LRESULT AlbumPage::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != kFolderCheckTimer) {
    handled = false;
    return 0;
  }
  CheckFolder();
  UpdateButtons();
  return 0;
}

LRESULT AlbumPage::OnFolderChanged(WORD, WORD, HWND, bool&) {
  if (m_filling) return 0;
  // The copy goes on with every change of the folder until NameEdit sees a key in a non-empty
  // name.
  if (m_nameFollowsFolder) {
    std::wstring folder = winkit::WindowText(GetDlgItem(m_hwnd, IDC_FOLDER));
    SetTextQuietly(IDC_NAME, LastPart(folder));
  }
  // Until the check has run the folder counts as not chosen yet.
  m_folderIsDirectory = false;
  // Setting a timer with an id already in use restarts it, so each change begins the wait anew:
  // changes at 0, 150 and 300 ms lead to a single check at about 700 ms.
  SetTimer(m_hwnd, kFolderCheckTimer, kFolderCheckDelayMs, nullptr);
  UpdateButtons();
  return 0;
}

LRESULT AlbumPage::OnNameChanged(WORD, WORD, HWND, bool&) {
  // Emptying the name hands it back to the folder, so the next change of folder fills it in again.
  if (GetWindowTextLengthW(GetDlgItem(m_hwnd, IDC_NAME)) == 0) m_nameFollowsFolder = true;
  UpdateButtons();
  return 0;
}

LRESULT AlbumPage::OnCategoryChanged(WORD, WORD, HWND, bool&) {
  UpdateButtons();
  return 0;
}

LRESULT AlbumPage::OnBrowse(WORD, WORD, HWND, bool&) {
  std::wstring title = winkit::LoadResourceString(IDS_BROWSE_FOLDER_TITLE);
  std::wstring& last = LastChosenAlbumFolder();
  BROWSEINFOW browse = {};
  browse.hwndOwner = winkit::ModalOwnerFrom(m_hwnd);
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  if (!last.empty()) {
    browse.lpfn = &BrowseCallback;
    // The dialog keeps this pointer while it is open, so the string must not change until
    // SHBrowseForFolderW returns.
    browse.lParam = reinterpret_cast<LPARAM>(last.c_str());
  }
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  // Null means the dialog was cancelled; the folder field and the remembered folder stay as they
  // are.
  if (!chosen) return 0;
  wchar_t path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListW(chosen, path) != FALSE;
  // The item id list belongs to the caller and is freed whether or not it could be turned into a
  // path.
  CoTaskMemFree(chosen);
  if (ok) {
    last = path;
    // Deliberately goes without m_filling: OnFolderChanged then treats the folder as typed,
    // updates a following name and starts the check.
    winkit::SetDialogText(m_hwnd, IDC_FOLDER, last);
  }
  return 0;
}

LRESULT AlbumPage::OnNewCategory(WORD, WORD, HWND, bool&) {
  CategoryWizard wizard(Host());
  // Nothing is taken from the wizard here; a new category enters the list through
  // HandleRepositoryChange.
  wizard.Run(winkit::ModalOwnerFrom(m_hwnd));
  return 0;
}

void AlbumPage::HandleRepositoryChange(repos::IRepositoryDelta* delta) {
  kelcore::InterfacePtr<repos::IRepository> repository(Host().Repository());
  if (!delta || !repository) return;
  uint32 count = 0;
  repos::ICategoryDelta** added = nullptr;
  KEL::CheckResult(delta->GetAddedCategoryDeltas(&count, &added));
  std::vector<kelcore::InterfacePtr<repos::ICategoryDelta>> held;
  // Takes over the reference in each array slot, so that leaving the loop below early still
  // releases them. The array itself is freed separately.
  for (uint32 i = 0; i < count; ++i) held.push_back(kelcore::InterfacePtr<repos::ICategoryDelta>::Adopt(added[i]));
  KEL_Free(added);
  int last = -1;
  for (auto& entry : held) {
    int64 id = -1;
    // A category that cannot be read is skipped without holding up the others.
    if (KEL_FAILED(entry->GetCategoryId(&id))) continue;
    kelcore::InterfacePtr<repos::ICategory> category;
    if (KEL_FAILED(repository->GetCategory(id, category.Receive())) || !category) continue;
    int index = AddCategory(ReadCategoryItem(category.Get()));
    if (index >= 0) last = index;
  }
  // The newest row becomes the selection: if rows 4, 5 and 6 were added, row 6 is selected. With
  // nothing added, the user's selection stays.
  if (last >= 0) {
    SendDlgItemMessageW(m_hwnd, IDC_CATEGORY_LIST, CB_SETCURSEL, static_cast<WPARAM>(last), 0);
    UpdateButtons();
  }
}

LRESULT AlbumPage::OnSetActive() {
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    repos::IAlbumInfo* info = KEL::CheckedDeref(m_info.Get());
    kelcore::InterfacePtr<IPath> location;
    KEL::CheckResult(info->GetLocation(location.Receive()));
    std::wstring folder = PathText(location.Get());
    int64 categoryId = -1;
    KEL::CheckResult(info->GetCategoryId(&categoryId));
    // A negative id means the album has no category yet, so the row selected so far is kept.
    if (categoryId >= 0) SelectCategory(categoryId);
    KEL::LocalString name, brief;
    KEL::CheckResult(info->GetName(name.Ptr()));
    KEL::CheckResult(info->GetBrief(brief.Ptr()));
    std::wstring nameText = KelStringToNewCString(name.Get());
    // An album without a name starts with the last part of its folder.
    if (nameText.empty() && location) nameText = PathLastSegment(location.Get());
    SetTextQuietly(IDC_FOLDER, folder);
    SetTextQuietly(IDC_NAME, nameText);
    SetTextQuietly(IDC_DESCRIPTION, KelStringToNewCString(brief.Get()));
    // The quiet filling started no timer, so the folder is checked at once; the buttons depend on
    // its result.
    CheckFolder();
    UpdateButtons();
    return 0;
  });
}

LRESULT AlbumPage::OnKillActive() {
  return GuardedAnswer(m_hwnd, TRUE, [&]() -> LRESULT {
    std::wstring folder = winkit::WindowText(GetDlgItem(m_hwnd, IDC_FOLDER));
    std::wstring name, brief;
    // Both texts are read before anything is stored, so a refusal here keeps the page active and
    // leaves the album info unchanged.
    if (!winkit::GetDialogText(m_hwnd, IDC_NAME, name, kNameLimit)) return TRUE;
    if (!winkit::GetDialogText(m_hwnd, IDC_DESCRIPTION, brief, kBriefLimit)) return TRUE;
    repos::IAlbumInfo* info = KEL::CheckedDeref(m_info.Get());
    KEL::CheckResult(info->SetLocation(CreatePath(folder).Get()));
    int64 categoryId = SelectedCategoryId();
    // With no row selected, the album info keeps the category it had.
    if (categoryId >= 0) KEL::CheckResult(info->SetCategoryId(categoryId));
    KEL::LocalString nameText, briefText;
    CStringToKelString(nameText.Get(), name);
    CStringToKelString(briefText.Get(), brief);
    KEL::CheckResult(info->SetName(&nameText.Get()));
    KEL::CheckResult(info->SetBrief(&briefText.Get()));
    return FALSE;
  });
}

}  // namespace tovemo
