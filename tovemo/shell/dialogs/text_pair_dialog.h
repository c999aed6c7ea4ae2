// Asks for two texts: a password (at most 128 characters) and its hint (at
// most 512). The caller may preset both; after IDOK it reads both. The
// texts are wiped when the dialog object goes.
#pragma once

#include <string>

#include "winkit/dialog.h"

namespace tovemo {

class TextPairDialog : public winkit::Dialog {
 public:
  static constexpr size_t kFirstLimit = 128;
  static constexpr size_t kSecondLimit = 512;

  TextPairDialog() = default;
  ~TextPairDialog() override;

  void SetFirstText(const std::wstring& text) { m_first = text; }
  void SetSecondText(const std::wstring& text) { m_second = text; }
  const std::wstring& FirstText() const { return m_first; }
  const std::wstring& SecondText() const { return m_second; }

  // IDOK when the user confirmed, IDCANCEL otherwise.
  INT_PTR Run(HWND owner);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnOk(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnCancel(WORD code, WORD id, HWND control, bool& handled);

  std::wstring m_first;
  std::wstring m_second;
};

}  // namespace tovemo
