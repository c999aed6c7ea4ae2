// Property sheets (SheetWindow; PropertySheet is a macro of the SDK) and their pages, wizards (Wizard97 with a header bitmap)
// included. Pages are dialogs from templates of the resource instance; the
// sheet's notifications reach a page as the virtual handlers below, whose
// answers go to DWLP_MSGRESULT. Notifications from anything but the page's
// own sheet are left to the page's map. A page that becomes current gets
// the focus (see FocusCurrentPage).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "winkit/subclass.h"
#include "winkit/window.h"

namespace winkit {

class PropertyPage : public WindowBase {
 public:
  // `headerTitleId` and `headerSubtitleId` are strings of the resource
  // instance (0 for none); a wizard page may hide the header.
  explicit PropertyPage(UINT templateId, UINT headerTitleId = 0, UINT headerSubtitleId = 0, bool hideHeader = false);

  // The page's description for the sheet (lParam is the page).
  PROPSHEETPAGEW Description();

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Chain target: PSN_* notifications from the page's sheet to the handlers.
  bool ProcessPageNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // Sheet notifications; the defaults give the sheet's default answers.
  virtual LRESULT OnSetActive() { return 0; }                 // 0, -1 refuse, or a page's template id
  virtual LRESULT OnKillActive() { return FALSE; }            // TRUE keeps the page
  virtual LRESULT OnApply() { return PSNRET_NOERROR; }        // or PSNRET_INVALID(_NOCHANGEPAGE)
  virtual void OnReset() {}
  virtual LRESULT OnQueryCancel() { return FALSE; }           // TRUE keeps the sheet open
  virtual LRESULT OnWizardBack() { return 0; }                // 0, -1 stay, or a template id
  virtual LRESULT OnWizardNext() { return 0; }
  virtual LRESULT OnWizardFinish() { return FALSE; }          // non-zero keeps the sheet open

  // Calls on the sheet that pages make.
  HWND Sheet() const { return m_hwnd ? GetParent(m_hwnd) : nullptr; }
  void SetWizardButtons(DWORD buttons);   // PSWIZB_* (posted, as the sheet expects)
  void SetFinishText(const wchar_t* text);
  void PressButton(int button);           // PSBTN_* (posted)
  void SetModified(bool changed = true);  // PSM_CHANGED / PSM_UNCHANGED
  void EnableSheetButton(int id, bool enable);  // IDOK, IDCANCEL, ... of the sheet

 private:
  // Once the page is current and the sheet has set its buttons: unless one
  // of the page's controls has the focus, its first control takes it (the
  // checked one of a radio group), or, on a page with none, the sheet's
  // default button, so the keyboard works on every page (Enter presses the
  // default button, Escape cancels).
  void FocusCurrentPage();

  UINT m_templateId;
  UINT m_headerTitleId;
  UINT m_headerSubtitleId;
  bool m_hideHeader;
};

class SheetWindow : public SubclassedWindow {
 public:
  // `captionId`: a string of the resource instance.
  explicit SheetWindow(UINT captionId);

  // A Wizard97 sheet with a header bitmap of the resource instance (and a
  // watermark bitmap, 0 for none).
  void SetWizard97(UINT headerBitmapId, UINT watermarkBitmapId = 0);
  void AddPage(PropertyPage* page);  // the page must outlive the run
  void AddFlags(DWORD flags) { m_flags |= flags; }  // PSH_NOAPPLYNOW, ...

  // Runs the sheet modally, centred over its owner: PropertySheetW's result
  // (-1 on failure).
  INT_PTR DoModal(HWND parent);

  // The sheet window's own messages (subclassed when it is initialised);
  // nothing by default.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Called once the sheet window exists.
  virtual void OnInitialized() {}

 private:
  static int CALLBACK Callback(HWND window, UINT message, LPARAM lParam);

  UINT m_captionId;
  DWORD m_flags = PSH_USECALLBACK | PSH_NOCONTEXTHELP;
  UINT m_headerBitmapId = 0;
  UINT m_watermarkBitmapId = 0;
  std::vector<PropertyPage*> m_pages;
};

}  // namespace winkit
