// The album wizard's first page: the album's folder, name, description and
// category. The name follows the folder's last part until the user types
// into it. The folder is checked (is it a folder, does it hold a picture)
// a moment after the typing stops, not on every keystroke. The page lists
// categories that the repository reports as added while it is open.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "kel/base.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "repos/repository.h"
#include "repository_change_listener.h"
#include "winkit/property_sheet.h"
#include "winkit/subclass.h"


namespace tovemo {

struct CategoryItem;

// Whether the folder holds a picture: a direct entry that is a file of a
// size other than 0 whose format the image service knows. A failure during
// the search counts as a picture.
bool FolderHoldsPicture(const std::wstring& folder);

class AlbumPage : public winkit::PropertyPage, public RepositoryChangeListener {
 public:
  static constexpr size_t kNameLimit = 128;
  static constexpr size_t kBriefLimit = 2048;
  static constexpr UINT kFolderCheckDelayMs = 400;

  explicit AlbumPage(ProgramHost& host);
  ~AlbumPage() override;
  void SetDescription(repos::IAlbumInfo* info) { m_info = kelcore::InterfacePtr<repos::IAlbumInfo>(info); }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnSetActive() override;
  LRESULT OnKillActive() override;

  // How many times the folder was searched for a picture (diagnostics).
  int FolderChecks() const { return m_folderChecks; }
  bool NameFollowsFolder() const { return m_nameFollowsFolder; }

 protected:
  HWND GetWindow() override { return m_hwnd; }
  void HandleRepositoryChange(repos::IRepositoryDelta* delta) override;

 private:
  // The name edit: typing into a non-empty name stops it following the folder.
  class NameEdit : public winkit::SubclassedWindow {
   public:
    explicit NameEdit(AlbumPage* page) : m_page(page) {}
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

   private:
    LRESULT OnKey(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    AlbumPage* m_page;
  };

  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnColourStatic(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnFolderChanged(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnNameChanged(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnCategoryChanged(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnBrowse(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnNewCategory(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnDeleteItem(int id, NMHDR* header, bool& handled);

  int AddCategory(const CategoryItem& item);
  int64 SelectedCategoryId() const;
  void SelectCategory(int64 id);
  void SetTextQuietly(int id, const std::wstring& text);
  void CheckFolder();
  void UpdateButtons();

  kelcore::InterfacePtr<repos::IAlbumInfo> m_info;
  NameEdit m_nameEdit;
  HIMAGELIST m_images = nullptr;
  bool m_nameFollowsFolder = true;
  bool m_filling = false;
  bool m_folderIsDirectory = false;
  int m_folderChecks = 0;
};

// The folder chosen last with the browse button in this run.
std::wstring& LastChosenAlbumFolder();

}  // namespace tovemo
