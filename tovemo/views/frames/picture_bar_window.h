// The picture bar: one row of small thumbnails of the bound album's
// pictures of one picture type, two scroll buttons, a current item the
// picture pane shows, keyboard navigation and a share context menu. It
// follows the album's changes itself (an AlbumListener); thumbnails are
// cached as tiles of one off-screen sheet and built by a PictureLoader. A
// picture whose thumbnail cannot be made shows the empty tile and is not
// asked for again until its image changes or the bar gets another album.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <set>

#include "kel/interface_ptr.h"
#include "picture_bar_button.h"
#include "picture_bar_layout.h"
#include "picture_loader.h"
#include "resource_listener.h"
#include "tile_map.h"
#include "tile_sheet.h"
#include "winkit/window_impl.h"

namespace tovemo {

// WM_NOTIFY code to the parent: the current item changed.
constexpr UINT kPictureBarSelectionChanged = 1041;

class PictureBarWindow : public winkit::WindowImpl<PictureBarWindow>, public AlbumListener {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoPictureBarWindow", 0, 0}; }

  struct Item {
    int64_t id;
    kelcore::InterfacePtr<repos::IPicture> picture;
    bool marked;
  };

  explicit PictureBarWindow(ProgramHost& host, PictureLoader::ProcessorSource processor = nullptr);
  ~PictureBarWindow() override;

  void Rebuild(bool keepPosition);
  void SelectItem(int index);
  void ScrollTo(int index);
  // The current item's picture (a new reference), or null.
  kelcore::InterfacePtr<repos::IPicture> CurrentPicture() const;

  uint32_t PictureType() const { return m_pictureType; }
  void SetPictureType(uint32_t type) { m_pictureType = type; }

  int Count() const { return static_cast<int>(m_items.size()); }
  int Current() const { return m_current; }
  int FirstVisible() const { return m_firstVisible; }
  int VisibleSlots() const { return m_layout.slots; }
  int IndexOf(int64_t id) const;
  int64_t ItemId(int index) const { return m_items[index].id; }
  const PictureBarLayout& Layout() const { return m_layout; }
  const PictureBarGeometry& Geometry() const { return m_geometry; }
  const TileMap& Tiles() const { return m_tiles; }
  // The loaders could not make this picture's thumbnail.
  bool Failed(int64_t id) const { return m_failed.count(id) != 0; }
  PictureLoader& Loader() { return *m_loader; }
  PictureBarButtonWindow& LeftButton() { return m_left; }
  PictureBarButtonWindow& RightButton() { return m_right; }
  // Tile-sheet size overrides for tests (both non-zero replace the screen's).
  void SetSheetOverrides(int columns, int rows) {
    m_sheetColumnsOverride = columns;
    m_sheetRowsOverride = rows;
  }
  // The colour of a client pixel as painted now (for tests).
  HDC SheetDc() const { return m_sheet.Dc(); }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  HWND GetWindow() override { return Handle(); }

 protected:
  void OnResourceSet() override;
  void OnResourceChanged(repos::IResourceDelta* delta) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&) { return 1; }
  LRESULT OnNothing(UINT, WPARAM, LPARAM, bool&) { return 0; }
  LRESULT OnLeftButtonDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnKeyDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnGetDialogCode(UINT, WPARAM, LPARAM, bool&) { return DLGC_WANTARROWS; }
  LRESULT OnContextMenu(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnPictureLoaded(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnScroll(UINT, WPARAM, LPARAM, bool&);

  void LayOut();
  void BuildTileSheet();
  // The tile of a picture after storing `bitmap` for it; -1 when none could be had.
  int PutBitmap(int64_t id, HBITMAP bitmap);
  void DrawItem(HDC dc, int index, bool eraseOldFrame);
  void RedrawItem(int index);
  void UpdateButtons();
  void NotifySelectionChanged();
  void ClampPositions();
  void ApplyAlbumChanges(repos::IAlbumDelta* delta);

  std::unique_ptr<PictureLoader> m_loader;
  PictureBarButtonWindow m_left;
  PictureBarButtonWindow m_right;
  PictureBarGeometry m_geometry;
  int m_sheetColumnsOverride = 0;
  int m_sheetRowsOverride = 0;
  uint32_t m_pictureType = repos::kPicturesAll;
  std::deque<Item> m_items;
  std::map<int64_t, int> m_index;
  std::set<int64_t> m_failed;
  int m_current = -1;
  int m_firstVisible = -1;
  TileSheet m_sheet;
  TileMap m_tiles;
  PictureBarLayout m_layout;
};

}  // namespace tovemo
