// Lets the user choose one category of the repository from a resizable list
// with access icons. Run with the id to preselect (negative: none); IDOK
// gives the chosen id (-1 when nothing was selected), IDCANCEL gives -1.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "kel/base.h"
#include "program_host.h"
#include "winkit/dialog.h"
#include "winkit/dialog_layout.h"

namespace tovemo {

class RepositoryListDialog : public winkit::Dialog {
 public:
  explicit RepositoryListDialog(ProgramHost& host, int64 categoryId = -1) : m_host(host), m_categoryId(categoryId) {}
  ~RepositoryListDialog() override;

  INT_PTR Run(HWND owner);
  int64 CategoryId() const { return m_categoryId; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnOk(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnCancel(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnDoubleClick(int id, NMHDR* header, bool& handled);
  LRESULT OnItemChanged(int id, NMHDR* header, bool& handled);
  LRESULT OnDeleteItem(int id, NMHDR* header, bool& handled);

  void FillList(HWND list);
  void FitColumn();
  void UpdateOk();
  HWND List() const { return Item(1701); }

  ProgramHost& m_host;
  int64 m_categoryId;
  HIMAGELIST m_images = nullptr;
  winkit::DialogLayout m_layout;
};

}  // namespace tovemo
