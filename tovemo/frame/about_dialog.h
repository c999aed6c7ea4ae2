// The About dialog (template 401): the long version text, the copyright
// and a link to the web host's home page.
#pragma once

#include <string>

#include "open_url.h"
#include "winkit/dialog.h"
#include "winkit/hyperlink.h"

namespace tovemo {

class AboutDialog : public winkit::Dialog {
 public:
  AboutDialog(const std::wstring& longVersion, const std::wstring& homePage)
      : m_longVersion(longVersion), m_homePage(homePage) {}
  void SetUrlLauncher(UrlLauncher launch) { m_launch = launch; }
  // IDOK or IDCANCEL; -1 when the template cannot be loaded.
  INT_PTR Run(HWND owner);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEnd(WORD, WORD, HWND, bool&);

  std::wstring m_longVersion;
  std::wstring m_homePage;
  UrlLauncher m_launch = &ShellOpenUrl;
  winkit::Hyperlink m_link;
};

}  // namespace tovemo
