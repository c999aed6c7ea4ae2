// One thumbnail grid ("TovemoThumbViewPaneWindow"): the pictures of one
// album with one share state, laid out in cells of at most 120 x 120,
// painted through a back buffer, with thumbnails built by three loader
// threads of its own, a selection, vertical scrolling, status texts for the
// application window, drag and drop to its partner grid and a rubber band.
// The selection's and the scrolling's rules are the plain ThumbSelection and
// ThumbScroll; the window handles the messages and paints.
//
// Used on the user-interface thread. It paints with the host's palette,
// moves pictures in the host's repository and sends its status texts to the
// host's application window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "program_host.h"
#include "repos/resources.h"
#include "thumb_item.h"
#include "thumb_layout.h"
#include "thumb_scroll.h"
#include "thumb_selection.h"
#include "thumbnail_loader.h"
#include "winkit/message_loop.h"
#include "winkit/window_impl.h"

namespace tovemo {

class DragWindow;
class UiPalette;

typedef std::vector<kelcore::InterfacePtr<repos::IPicture>> PictureList;

class ThumbViewPaneWindow : public winkit::WindowImpl<ThumbViewPaneWindow>, public winkit::MessageFilter {
 public:
  static constexpr UINT kAutoscrollTimer = 102;
  static constexpr UINT kAutoscrollMs = 50;

  // showsShared: 1 for the album's shared pictures, 0 for its unshared ones.
  ThumbViewPaneWindow(ProgramHost& host, bool showsShared);
  ~ThumbViewPaneWindow() override;

  static winkit::WindowClassInfo ClassInfo() {
    return {L"TovemoThumbViewPaneWindow", CS_DBLCLKS, 0, IDC_ARROW, 0};
  }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool PreTranslateMessage(MSG* message) override;

  void SetAlbum(repos::IAlbum* album);
  void AddPictures(const PictureList& pictures);
  void RemovePictures(const PictureList& pictures);
  // The same by picture id (for pictures the repository no longer holds).
  void RemovePictureIds(const std::vector<int64>& pictureIds);
  // Flips the share flag of every selected picture in one transaction.
  void MoveSelectionToOtherList();
  // The pictures' images changed: their thumbnails are built again, also
  // where building failed before.
  void ReloadThumbnails(const std::vector<int64>& pictureIds);

  void SetPartner(HWND partner) { m_partner = partner; }
  HWND Partner() const { return m_partner; }
  bool ShowsShared() const { return m_showsShared; }

  // State, for the container and for tests.
  size_t ItemCount() const { return m_items.size(); }
  const ThumbItem& Item(size_t index) const { return *m_items[index]; }
  size_t SelectedCount() const { return m_selection.Count(); }
  int Columns() const { return m_columns; }
  int ColumnSpacing() const { return m_spacing; }
  int ScrollPosition() const { return m_scroll.Position(); }
  int ContentHeight() const { return m_contentHeight; }
  bool HasActiveLook() const { return m_activeLook; }
  bool IsDragging() const { return m_dragging; }
  bool HasDragWindow() const { return m_dragWindow != nullptr; }
  bool IsBanding() const { return m_rubberBand; }
  const std::wstring& StatusText() const { return m_statusText; }
  const VisibleRange& Visible() const { return m_visible; }
  size_t PendingRequests() { return m_loader.PendingCount(); }
  bool LoadersIdle() { return m_loader.Idle(); }
  // Milliseconds from the last SetAlbum until every visible thumbnail was
  // in (or could not be built); -1 until then.
  double FirstScreenMs() const { return m_firstScreenMs; }

 private:
  // Messages (thumb_view_pane_window.cpp).
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnVScroll(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetCursor(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnThumbnailReady(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnShowPicture(WORD, WORD, HWND, bool&);
  LRESULT OnSelectAll(WORD, WORD, HWND, bool&);
  // Painting (thumb_pane_paint.cpp).
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  // Keys, mouse, focus and menus (thumb_pane_input.cpp).
  LRESULT OnKeyDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnRButtonDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnContextMenu(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnKillFocus(UINT, WPARAM, LPARAM, bool&);
  // Drag, drop and the rubber band (thumb_pane_drag.cpp).
  LRESULT OnMouseMove(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCancelMode(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDragOverTarget(UINT, WPARAM, LPARAM, bool&);

  // Layout and scrolling.
  void ComputeColumns(int width);
  void LayOut();
  void UpdateScrollRange(bool toEnd);
  // code: a scroll bar code or kScrollByPixels with its pixels in `delta`.
  void Scroll(int code, int delta);
  RECT ClientRect() const;
  RECT ImageRectOnScreen(const ThumbItem& item) const;  // client coordinates
  // The item of the visible range under a client point, or -1.
  int HitTest(POINT point) const;
  void FreeItems();

  // Painting.
  void PaintContent(HDC dc, const RECT& client);
  void PaintItems(HDC dc, const RECT& client);
  void DrawThumbnail(HDC dc, const ThumbItem& item, const RECT& image);
  void DrawLabel(HDC dc);
  void DrawSelectionFrame(HDC dc, const RECT& image);
  void DrawItemNow(const ThumbItem& item);
  void TintBand(HDC dc, const RECT& area);
  void QueueRequests();

  // Selection and texts.
  void SendSelectionChanged(LPARAM count);
  void SendStatusText();
  std::wstring CountText(UINT id, long long count) const;
  // The status text of the grid's picture count.
  std::wstring PictureCountText() const;
  std::wstring PictureStatus(repos::IPicture* picture) const;
  void EndRelease();

  // Drag and band.
  void StartDrag(POINT point);
  void Drop(POINT point);
  void CloseDragWindow();
  void MoveBand(POINT point);
  void ApplyBand(const RECT& band);
  void RedrawBand(const RECT& oldBand, const RECT& newBand);
  void StopAutoscroll();
  void EndBand();
  void ReleaseOwnCapture();
  void CheckFirstScreen();

  UiPalette* Palette() { return &m_host.Palette(); }

  ProgramHost& m_host;
  const bool m_showsShared;
  const ThumbLayout m_layout;
  int m_columns = 0;
  int m_spacing = 10;
  int m_lastWidth = 0;
  int m_contentHeight = 0;
  bool m_rubberBand = false;
  bool m_activeLook;
  POINT m_pressPoint = {};
  bool m_pressed = false;  // a press point is stored
  RECT m_band = {};
  ThumbnailLoader m_loader;
  ThumbItems m_items;
  ThumbSelection m_selection{m_items};
  ThumbScroll m_scroll;
  size_t m_keepFirst = 0, m_keepEnd = 0;
  VisibleRange m_visible;
  std::vector<int> m_rowHeights;
  kelcore::InterfacePtr<repos::IAlbum> m_album;
  bool m_dragging = false;  // from the drag start to the drop, with or without a drag window
  DragWindow* m_dragWindow = nullptr;
  HWND m_partner = nullptr;
  UINT_PTR m_autoscrollTimer = 0;
  std::wstring m_statusText;
  HACCEL m_accelerators = nullptr;
  bool m_filterAdded = false;
  bool m_releasingCapture = false;
  // The first screen after SetAlbum: logged once every visible thumbnail is in.
  bool m_firstScreenPending = false;
  LARGE_INTEGER m_boundAt = {};
  double m_firstScreenMs = -1;
};

}  // namespace tovemo
