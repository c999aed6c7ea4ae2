// The rename dialog (template 421): one text in edit 1101. OK takes a text
// of at most 128 characters; a longer one beeps and keeps the dialog open.
#pragma once

#include <string>

#include "winkit/dialog.h"

namespace tovemo {

class TextEntryDialog : public winkit::Dialog {
 public:
  static constexpr size_t kMaxLength = 128;

  explicit TextEntryDialog(const std::wstring& text) : m_text(text) {}
  // IDOK or IDCANCEL; -1 when the template cannot be loaded.
  INT_PTR Run(HWND owner);
  const std::wstring& Text() const { return m_text; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnOk(WORD, WORD, HWND, bool&);
  LRESULT OnCancel(WORD, WORD, HWND, bool&);

  std::wstring m_text;
};

}  // namespace tovemo
