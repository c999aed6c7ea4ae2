/*
 * Fills a one-column list with the repository's categories and lets the user pick one.
 * m_categoryId carries the preselection in and the answer out. Each row owns a heap copy of its id
 * as item data: InsertCategory allocates it, ItemId reads it and OnDeleteItem frees it when the
 * row goes. Selection changes drive the OK button, while OK and a double-click both store the id
 * before they end the dialog.
 */
#include "repository_list_dialog.h"

#include <vector>

#include "category_items.h"
#include "dialog_messages.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/errors.h"
#include "skinpak/resource_ids.h"
#include "toolbar_helpers.h"
#include "winkit/message_map.h"

namespace tovemo {

namespace {

// Inserts one item whose data is a new id; the id is freed when the insert fails.
bool InsertCategory(HWND list, int index, const CategoryItem& item) {
  // A 64-bit id does not fit an LPARAM in a 32-bit build, so the row carries a pointer to a copy.
  int64* id = new int64(item.id);
  LVITEMW row = {};
  row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  row.iItem = index;
  row.pszText = const_cast<wchar_t*>(item.name.c_str());
  row.iImage = item.image;
  row.lParam = reinterpret_cast<LPARAM>(id);
  if (ListView_InsertItem(list, &row) < 0) {
    delete id;
    return false;
  }
  return true;
}

int64 ItemId(HWND list, int index) {
  LVITEMW row = {};
  row.mask = LVIF_PARAM;
  row.iItem = index;
  // A row that cannot be read, or one without data, gives -1, the same value that means no choice.
  if (!ListView_GetItem(list, &row) || !row.lParam) return -1;
  return *reinterpret_cast<const int64*>(row.lParam);
}

}  // namespace

RepositoryListDialog::~RepositoryListDialog() {
  if (m_images) ImageList_Destroy(m_images);
}

INT_PTR RepositoryListDialog::Run(HWND owner) { return DoModal(owner, IDD_REPOSITORY_LIST); }

bool RepositoryListDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT& result) {
  static const winkit::MessageEntry<RepositoryListDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &RepositoryListDialog::OnInitDialog),
      winkit::OnMessage(WM_DESTROY, &RepositoryListDialog::OnDestroy),
      winkit::OnMessage(WM_SIZE, &RepositoryListDialog::OnSize),
      winkit::OnMessage(WM_GETMINMAXINFO, &RepositoryListDialog::OnGetMinMaxInfo),
      winkit::OnCommand(IDOK, &RepositoryListDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &RepositoryListDialog::OnCancel),
      winkit::OnNotify(IDC_CATEGORY_LIST, NM_DBLCLK, &RepositoryListDialog::OnDoubleClick),
      winkit::OnNotify(IDC_CATEGORY_LIST, LVN_ITEMCHANGED, &RepositoryListDialog::OnItemChanged),
      winkit::OnNotify(IDC_CATEGORY_LIST, LVN_DELETEITEM, &RepositoryListDialog::OnDeleteItem),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT RepositoryListDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  static const winkit::LayoutItem items[] = {
      {IDC_CATEGORY_LIST, winkit::kSizeX | winkit::kSizeY},
      {IDOK, winkit::kMoveX | winkit::kMoveY},
      {IDCANCEL, winkit::kMoveX | winkit::kMoveY},
  };
  m_layout.Attach(m_hwnd, items, sizeof(items) / sizeof(items[0]));
  HWND list = List();
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  m_images = LoadImageListFromResource(IDB_ACCESS_ICONS, 16);
  if (m_images) ListView_SetImageList(list, m_images, LVSIL_SMALL);
  RECT client = {};
  GetClientRect(list, &client);
  LVCOLUMNW column = {};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = client.right;
  column.pszText = const_cast<wchar_t*>(L"");
  ListView_InsertColumn(list, 0, &column);
  FillList(list);

  int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    // The test for a negative id matters: without it, the -1 that ItemId gives for an unreadable
    // row would match a preselection of -1.
    if (m_categoryId >= 0 && ItemId(list, i) == m_categoryId) {
      // Selected (and focused, so the arrow keys start there).
      ListView_SetItemState(list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(list, i, FALSE);
      break;
    }
  }
  // Sets the button's first state, which must be right even when no row was preselected.
  UpdateOk();
  winkit::CenterWindow(m_hwnd);
  SetFocus(list);
  // FALSE keeps the focus on the list; after TRUE the dialog manager would set its own default.
  return FALSE;
}

void RepositoryListDialog::FillList(HWND list) {
  std::vector<CategoryItem> items;
  bool complete = true;
  try {
    // Whatever was added to the vector before a throw is still listed; the message box comes after
    // the rows are in.
    ReadCategoryItems(m_host.Repository(), items);
  } catch (...) {
    KEL::ReportException("tovemo", "reading the categories");
    complete = false;
  }
  int index = 0;
  for (const CategoryItem& item : items)
    if (InsertCategory(list, index, item)) ++index;
  if (!complete) ShowMessage(m_hwnd, IDS_CATEGORIES_UNREADABLE, kProgramCaptionId, MB_OK | MB_ICONERROR);
}

LRESULT RepositoryListDialog::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // The items go (and free their ids) before the window does.
  ListView_DeleteAllItems(List());
  // Leaves WM_DESTROY open to further processing.
  handled = false;
  return 0;
}

void RepositoryListDialog::FitColumn() {
  RECT client = {};
  GetClientRect(List(), &client);
  ListView_SetColumnWidth(List(), 0, client.right);
}

LRESULT RepositoryListDialog::OnSize(UINT, WPARAM, LPARAM lParam, bool&) {
  m_layout.OnSize(LOWORD(lParam), HIWORD(lParam));
  // Comes after the layout has resized the list, because the column takes its width from the
  // list's new client area.
  FitColumn();
  return 0;
}

LRESULT RepositoryListDialog::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) {
  m_layout.OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
  return 0;
}

void RepositoryListDialog::UpdateOk() {
  EnableWindow(Item(IDOK), ListView_GetNextItem(List(), -1, LVNI_SELECTED) >= 0);
}

LRESULT RepositoryListDialog::OnOk(WORD, WORD, HWND, bool&) {
  int selected = ListView_GetNextItem(List(), -1, LVNI_SELECTED);
  m_categoryId = selected >= 0 ? ItemId(List(), selected) : -1;
  EndDialog(IDOK);
  return 0;
}

LRESULT RepositoryListDialog::OnCancel(WORD, WORD, HWND, bool&) {
  // Drops a preselected id, so that CategoryId() cannot return it as a choice after a cancel.
  m_categoryId = -1;
  EndDialog(IDCANCEL);
  return 0;
}

LRESULT RepositoryListDialog::OnDoubleClick(int, NMHDR* header, bool&) {
  const NMITEMACTIVATE* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
  // A double-click on the empty part of the list reports item -1 and leaves the dialog open.
  if (activate->iItem >= 0) {
    // The double-clicked item is the choice, whatever was selected before.
    m_categoryId = ItemId(List(), activate->iItem);
    EndDialog(IDOK);
  }
  return 0;
}

LRESULT RepositoryListDialog::OnItemChanged(int, NMHDR* header, bool&) {
  const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // Text and image changes arrive here too, but only a state change can alter the selection.
  if (change->uChanged & LVIF_STATE) UpdateOk();
  return 0;
}

LRESULT RepositoryListDialog::OnDeleteItem(int, NMHDR* header, bool&) {
  const NMLISTVIEW* deleted = reinterpret_cast<const NMLISTVIEW*>(header);
  // The notification carries the row's own lParam. LVN_DELETEALLITEMS must not be answered with
  // TRUE, since that would suppress these notifications during ListView_DeleteAllItems and leak
  // the ids.
  delete reinterpret_cast<int64*>(deleted->lParam);
  return 0;
}

}  // namespace tovemo
