#include "winkit/property_sheet.h"

#include "winkit/gdi.h"
#include "winkit/window_boundary.h"
#include "winkit/window_impl.h"
#include "winkit/window_module.h"

namespace winkit {

#ifndef _WIN64
static_assert(sizeof(PROPSHEETHEADERW) == 52, "the sheet header of the 32-bit layout");
#endif

namespace {
// The sheet being created on this thread, for the sheet callback.
thread_local SheetWindow* t_creating = nullptr;

// Posted to a page that became current, after the sheet's own answers to it.
UINT PageFocusMessage() {
  static const UINT message = RegisterWindowMessageW(L"WinkitPropertyPageFocus");
  return message;
}

bool TakesFocus(HWND window) { return window && IsWindowVisible(window) && IsWindowEnabled(window); }

// The checked button of the radio group that `first` starts, else `first`.
HWND CheckedOfGroup(HWND dialog, HWND first) {
  if (!(SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) return first;
  HWND button = first;
  do {
    if (SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED && TakesFocus(button)) return button;
    button = GetNextDlgGroupItem(dialog, button, FALSE);
  } while (button && button != first);
  return first;
}
}  // namespace

PropertyPage::PropertyPage(UINT templateId, UINT headerTitleId, UINT headerSubtitleId, bool hideHeader)
    : m_templateId(templateId),
      m_headerTitleId(headerTitleId),
      m_headerSubtitleId(headerSubtitleId),
      m_hideHeader(hideHeader) {}

PROPSHEETPAGEW PropertyPage::Description() {
  PROPSHEETPAGEW page = {};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DEFAULT;
  if (m_headerTitleId) {
    page.dwFlags |= PSP_USEHEADERTITLE;
    page.pszHeaderTitle = MAKEINTRESOURCEW(m_headerTitleId);
  }
  if (m_headerSubtitleId) {
    page.dwFlags |= PSP_USEHEADERSUBTITLE;
    page.pszHeaderSubTitle = MAKEINTRESOURCEW(m_headerSubtitleId);
  }
  if (m_hideHeader) page.dwFlags |= PSP_HIDEHEADER;
  page.hInstance = ResourceInstance();
  page.pszTemplate = MAKEINTRESOURCEW(m_templateId);
  page.pfnDlgProc = &WindowProcedures::PageProc;
  page.lParam = reinterpret_cast<LPARAM>(static_cast<WindowBase*>(this));
  return page;
}

bool PropertyPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return ProcessPageNotification(window, message, wParam, lParam, result);
}

bool PropertyPage::ProcessPageNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           LRESULT& result) {
  if (message == PageFocusMessage()) {
    FocusCurrentPage();
    result = 0;
    return true;
  }
  if (message == WM_NEXTDLGCTL && Sheet()) {
    // A control that moves the focus itself (Tab in a multi-line edit) goes
    // on through the whole sheet, as the sheet's own Tab does, not round
    // the page alone; the sheet also keeps its default button.
    result = SendMessageW(Sheet(), WM_NEXTDLGCTL, wParam, lParam);
    return true;
  }
  if (message != WM_NOTIFY || !lParam) return false;
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->hwndFrom != GetParent(window)) return false;
  switch (header->code) {
    case PSN_SETACTIVE:
      result = OnSetActive();
      if (result == 0) PostMessageW(window, PageFocusMessage(), 0, 0);
      return true;
    case PSN_KILLACTIVE:
      result = OnKillActive();
      return true;
    case PSN_APPLY:
      result = OnApply();
      return true;
    case PSN_RESET:
      OnReset();
      result = 0;
      return true;
    case PSN_QUERYCANCEL:
      result = OnQueryCancel();
      return true;
    case PSN_WIZBACK:
      result = OnWizardBack();
      return true;
    case PSN_WIZNEXT:
      result = OnWizardNext();
      return true;
    case PSN_WIZFINISH:
      result = OnWizardFinish();
      return true;
    default:
      return false;
  }
}

void PropertyPage::FocusCurrentPage() {
  HWND sheet = Sheet();
  if (!sheet || PropSheet_GetCurrentPageHwnd(sheet) != m_hwnd) return;
  HWND focus = GetFocus();
  if (TakesFocus(focus) && IsChild(m_hwnd, focus)) return;  // the page chose it
  HWND target = GetNextDlgTabItem(m_hwnd, nullptr, FALSE);
  if (TakesFocus(target) && IsChild(m_hwnd, target)) {
    target = CheckedOfGroup(m_hwnd, target);
  } else {
    LRESULT defaultId = SendMessageW(sheet, DM_GETDEFID, 0, 0);
    target = HIWORD(defaultId) == DC_HASDEFID ? GetDlgItem(sheet, LOWORD(defaultId)) : nullptr;
    if (!TakesFocus(target)) return;
  }
  // As the dialog moves the focus: the default button follows, an edit's text is selected.
  SendMessageW(sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

void PropertyPage::SetWizardButtons(DWORD buttons) {
  if (HWND sheet = Sheet()) PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
}

void PropertyPage::SetFinishText(const wchar_t* text) {
  if (HWND sheet = Sheet()) SendMessageW(sheet, PSM_SETFINISHTEXTW, 0, reinterpret_cast<LPARAM>(text));
}

void PropertyPage::PressButton(int button) {
  if (HWND sheet = Sheet()) PostMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

void PropertyPage::SetModified(bool changed) {
  if (HWND sheet = Sheet()) SendMessageW(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hwnd), 0);
}

void PropertyPage::EnableSheetButton(int id, bool enable) {
  if (HWND sheet = Sheet()) EnableWindow(GetDlgItem(sheet, id), enable);
}

INT_PTR CALLBACK WindowProcedures::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowBase* object = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, DWLP_USER));
  if (message == WM_INITDIALOG && !object) {
    const PROPSHEETPAGEW* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    object = page ? reinterpret_cast<WindowBase*>(page->lParam) : nullptr;
    if (!object) return FALSE;
    object->m_hwnd = window;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(object));
  }
  return DialogMessage(object, window, message, wParam, lParam);
}

SheetWindow::SheetWindow(UINT captionId) : m_captionId(captionId) {}

void SheetWindow::SetWizard97(UINT headerBitmapId, UINT watermarkBitmapId) {
  m_flags |= PSH_WIZARD97;
  m_headerBitmapId = headerBitmapId;
  m_watermarkBitmapId = watermarkBitmapId;
  if (headerBitmapId) m_flags |= PSH_HEADER;
  if (watermarkBitmapId) m_flags |= PSH_WATERMARK;
}

void SheetWindow::AddPage(PropertyPage* page) {
  if (page) m_pages.push_back(page);
}

bool SheetWindow::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; }

int CALLBACK SheetWindow::Callback(HWND window, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED && t_creating) {
    SheetWindow* sheet = t_creating;
    t_creating = nullptr;
    // Over its owner, as every dialog opens: left where comctl32 puts it
    // (the owner's top-left corner under Wine), a wizard covers the owner's
    // menu and bars, and Wine then loses what the owner's windows showed.
    CenterWindow(window);
    if (sheet->Subclass(window)) {
      try {
        sheet->OnInitialized();
      } catch (...) {
        ReportHandlerFailure(window, WM_INITDIALOG);
      }
    }
  }
  return 0;
}

INT_PTR SheetWindow::DoModal(HWND parent) {
  if (m_pages.empty() || Handle()) return -1;
  std::vector<PROPSHEETPAGEW> pages;
  for (PropertyPage* page : m_pages) pages.push_back(page->Description());
  PROPSHEETHEADERW header = {};
  header.dwSize = sizeof(header);
  header.dwFlags = m_flags | PSH_PROPSHEETPAGE;
  header.hwndParent = parent;
  header.hInstance = ResourceInstance();
  header.pszCaption = MAKEINTRESOURCEW(m_captionId);
  header.nPages = static_cast<UINT>(pages.size());
  header.ppsp = pages.data();
  header.pfnCallback = &SheetWindow::Callback;
  // The header bitmap goes to the sheet as a handle: every comctl32 draws a
  // handed-over header, while Wine's ignores one named by resource id (its
  // watermark by id does show). The handle is ours to delete after the run.
  UniqueBitmap headerBitmap;
  if (m_headerBitmapId) {
    headerBitmap.Reset(static_cast<HBITMAP>(LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(m_headerBitmapId),
                                                       IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (headerBitmap) {
      header.dwFlags |= PSH_USEHBMHEADER;
      header.hbmHeader = headerBitmap.Get();
    } else {
      header.pszbmHeader = MAKEINTRESOURCEW(m_headerBitmapId);
    }
  }
  if (m_watermarkBitmapId) header.pszbmWatermark = MAKEINTRESOURCEW(m_watermarkBitmapId);
  t_creating = this;
  INT_PTR result = ::PropertySheetW(&header);
  t_creating = nullptr;
  Unsubclass();
  return result;
}

}  // namespace winkit
