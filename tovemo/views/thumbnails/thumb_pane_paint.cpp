// Painting of a thumbnail grid: the back buffer, the items with their
// requests to the loaders, the label and the selection frame.
#include <algorithm>

#include "palette_drawing.h"
#include "skinpak/resource_ids.h"
#include "thumb_view_pane_window.h"
#include "ui_palette.h"
#include "winkit/gdi.h"

namespace tovemo {

namespace {

// Palette colours of a grid.
constexpr int kBackgroundActive = 36, kBackgroundInactive = 37;
constexpr int kLabelActive = 38, kLabelFrameActive = 39, kLabelTextActive = 40;
constexpr int kLabelInactive = 41, kLabelFrameInactive = 42, kLabelTextInactive = 43;
constexpr int kSelectionOuter = 6, kSelectionInner = 36;
constexpr int kPlaceholderFrame = 1;
constexpr int kEmptyText = 24;
constexpr int kBandColour = 7;
constexpr int kEmptyFont = 1, kLabelFont = 4;
// Both count out of 255: 192 lets about a quarter of what lies under the label show through, 120 a
// little more than half of what lies under the band.
constexpr BYTE kLabelAlpha = 192, kBandAlpha = 120;

}  // namespace

LRESULT ThumbViewPaneWindow::OnPaint(UINT message, WPARAM wParam, LPARAM, bool&) {
  const RECT client = ClientRect();
  // WM_PRINTCLIENT brings the DC to draw on in wParam, so this path must not go through the paint
  // scope of WM_PAINT.
  if (message == WM_PRINTCLIENT) {
    PaintContent(reinterpret_cast<HDC>(wParam), client);
    return 0;
  }
  winkit::PaintScope paint(m_hwnd);
  if (paint.Get()) PaintContent(paint.Get(), client);
  return 0;
}

void ThumbViewPaneWindow::PaintContent(HDC dc, const RECT& client) {
  UiPalette* palette = Palette();
  // Everything below uses the palette unchecked, also in PaintItems and DrawLabel, so a missing
  // one has to end the paint here.
  if (!palette) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  const int background = m_activeLook ? kBackgroundActive : kBackgroundInactive;
  if (!m_items.empty()) {
    // Each paint rebuilds the loader's requests: Clear first, then PaintItems asks for the rows in
    // view and those around them, then EndRequests closes the round.
    m_loader.Clear();
    {
      winkit::BackBuffer buffer(dc, client);
      // Without a back buffer the same calls draw straight on the caller's DC, and Present is left
      // out.
      HDC target = buffer.Get() ? buffer.Get() : dc;
      // Shrinking then drops surplus pixel lines; the default mode of a DC would combine them and
      // darken the pictures.
      SetStretchBltMode(target, COLORONCOLOR);
      FillRect(target, &client, palette->Brush(background));
      PaintItems(target, client);
      DrawLabel(target);
      if (buffer.Get()) buffer.Present();
    }
    m_loader.EndRequests();
    CheckFirstScreen();
    return;
  }
  FillRect(dc, &client, palette->Brush(background));
  DrawLabel(dc);
  const std::wstring text = winkit::LoadResourceString(m_showsShared ? IDS_THUMBS_EMPTY_SHARED : IDS_THUMBS_EMPTY_UNSHARED);
  RECT area = client;
  winkit::SelectScope font(dc, palette->Font(kEmptyFont));
  SetTextColor(dc, palette->Colour(kEmptyText));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void ThumbViewPaneWindow::PaintItems(HDC dc, const RECT& client) {
  // The range is kept beyond this paint: OnThumbnailReady, CheckFirstScreen, Scroll and OnSize all
  // read it. It holds indices into m_items, so code that erases items must reset it.
  m_visible = ComputeVisibleRange(m_rowHeights, m_columns, m_items.size(), m_scroll.Position(), client.bottom - client.top);
  for (size_t i = m_visible.m_first; i < m_visible.m_end; ++i) {
    ThumbItem& item = *m_items[i];
    RECT moved = item.m_cell;
    // Cells are laid out from the top of the content. At scroll position 300 a cell with its top
    // at 420 is drawn at 120.
    OffsetRect(&moved, 0, -m_scroll.Position());
    RECT common;
    if (!IntersectRect(&common, &moved, &client)) continue;
    RECT image = moved;
    InflateRect(&image, -ThumbLayout::kImageMargin, -ThumbLayout::kImageMargin);
    if (item.m_bitmap) {
      DrawThumbnail(dc, item, image);
      continue;
    }
    if (item.m_selected) {
      DrawSelectionFrame(dc, image);
    } else {
      RECT frame = image;
      InflateRect(&frame, 1, 1);
      FrameRect(dc, &frame, Palette()->Brush(kPlaceholderFrame));
    }
    // A failed item is not asked for again, or every paint would repeat the request.
    // ReloadThumbnails clears the flag for another try.
    if (!item.m_failed) m_loader.Request(item.m_picture.Get());
  }
  QueueRequests();
}

// The rows around the visible ones: upwards first, then downwards.
void ThumbViewPaneWindow::QueueRequests() {
  // The range from m_keepFirst up to m_keepEnd is more than a list of requests: OnThumbnailReady
  // looks for a finished picture's item only in it, and drops the bitmaps outside it once the
  // loaders run dry.
  m_keepFirst = m_visible.m_first;
  m_keepEnd = m_visible.m_end;
  // Six rows' worth of items, 24 with 4 columns. The lower bound of 1 keeps the reach above zero
  // when no columns are computed.
  const size_t reach = static_cast<size_t>(std::max(m_columns, 1)) * 6;
  for (size_t steps = 0; steps < reach + 1 && m_keepFirst > 1; ++steps) {
    --m_keepFirst;
    ThumbItem& item = *m_items[m_keepFirst];
    if (!item.m_bitmap && !item.m_failed) m_loader.Request(item.m_picture.Get());
  }
  // With 4 columns, 100 items and a visible end of 32 this loop raises m_keepEnd to 56, which
  // stays one past the last item covered.
  for (size_t steps = 0; steps < reach && m_keepEnd < m_items.size(); ++steps) {
    ThumbItem& item = *m_items[m_keepEnd];
    if (!item.m_bitmap && !item.m_failed) m_loader.Request(item.m_picture.Get());
    ++m_keepEnd;
  }
}

void ThumbViewPaneWindow::DrawThumbnail(HDC dc, const ThumbItem& item, const RECT& image) {
  UiPalette* palette = Palette();
  // The shadow goes under the picture, so it is drawn first, against the background colour of the
  // current look.
  DrawSoftShadow(image, dc, palette->Colour(m_activeLook ? kBackgroundActive : kBackgroundInactive));
  BITMAP info = {};
  if (GetObjectW(item.m_bitmap, sizeof info, &info)) {
    winkit::UniqueMemoryDc source(CreateCompatibleDC(dc));
    if (source) {
      winkit::SelectScope select(source.Get(), item.m_bitmap);
      const int width = image.right - image.left, height = image.bottom - image.top;
      // A bitmap of exactly the target size is copied pixel for pixel. Any other size is stretched
      // in the mode the caller has set on the DC, which is why both PaintItems' caller and
      // DrawItemNow set it.
      if (width == info.bmWidth && height == info.bmHeight)
        BitBlt(dc, image.left, image.top, width, height, source.Get(), 0, 0, SRCCOPY);
      else
        StretchBlt(dc, image.left, image.top, width, height, source.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    }
  }
  // The frame lies inside the image area, so the picture would cover it if it were drawn earlier.
  if (item.m_selected) DrawSelectionFrame(dc, image);
}

// Draws three nested lines, each one pixel wide and one pixel further in: two in the outer colour,
// then one in the inner. They all lie within `image`, so a picture 100 pixels wide keeps 94
// uncovered.
void ThumbViewPaneWindow::DrawSelectionFrame(HDC dc, const RECT& image) {
  UiPalette* palette = Palette();
  RECT frame = image;
  FrameRect(dc, &frame, palette->Brush(kSelectionOuter));
  InflateRect(&frame, -1, -1);
  FrameRect(dc, &frame, palette->Brush(kSelectionOuter));
  InflateRect(&frame, -1, -1);
  FrameRect(dc, &frame, palette->Brush(kSelectionInner));
}

// Paints one item directly on the window, without a WM_PAINT and so without a new round of loader
// requests. It fills no background and relies on what is already on screen around the image.
void ThumbViewPaneWindow::DrawItemNow(const ThumbItem& item) {
  if (!Palette()) return;
  winkit::WindowDc dc(m_hwnd);
  if (!dc.Get()) return;
  const RECT image = ImageRectOnScreen(item);
  SetStretchBltMode(dc.Get(), COLORONCOLOR);
  if (item.m_bitmap)
    DrawThumbnail(dc.Get(), item, image);
  else if (item.m_selected)
    DrawSelectionFrame(dc.Get(), image);
  RECT tinted;
  // The fresh picture has just covered the tint of a running rubber band, so the shared part is
  // tinted again.
  if (m_rubberBand && IntersectRect(&tinted, &image, &m_band)) TintBand(dc.Get(), tinted);
}

// Stretches a single coloured pixel over the area with a constant alpha. Tints add up, so an area
// that is already tinted gets stronger when it is passed in again.
void ThumbViewPaneWindow::TintBand(HDC dc, const RECT& area) {
  RECT client = ClientRect(), clipped;
  if (!IntersectRect(&clipped, &area, &client)) return;
  winkit::UniqueMemoryDc source(CreateCompatibleDC(dc));
  winkit::UniqueBitmap pixel(CreateCompatibleBitmap(dc, 1, 1));
  if (!source || !pixel) return;
  winkit::SelectScope select(source.Get(), pixel.Get());
  SetPixel(source.Get(), 0, 0, Palette()->Colour(kBandColour));
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, kBandAlpha, 0};
  AlphaBlend(dc, clipped.left, clipped.top, clipped.right - clipped.left, clipped.bottom - clipped.top, source.Get(), 0, 0,
             1, 1, blend);
}

void ThumbViewPaneWindow::DrawLabel(HDC dc) {
  UiPalette* palette = Palette();
  const TEXTMETRICW& metrics = palette->Metrics(kLabelFont);
  // An average character width of 6 gives 172 pixels. A very narrow font can bring this to zero or
  // below, and then no label is drawn.
  const int width = 32 * metrics.tmAveCharWidth - 20;
  const int height = metrics.tmHeight + 5;
  if (width <= 0 || height <= 0) return;
  winkit::UniqueMemoryDc label(CreateCompatibleDC(dc));
  // The bitmap is made compatible with `dc`, not with `label`: a new memory DC holds a monochrome
  // bitmap, and one made from it would be monochrome too.
  winkit::UniqueBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
  if (!label || !bitmap) return;
  winkit::SelectScope selectBitmap(label.Get(), bitmap.Get());
  RECT area = {0, 0, width, height};
  FillRect(label.Get(), &area, palette->Brush(m_activeLook ? kLabelActive : kLabelInactive));
  std::wstring text;
  if (m_album) {
    uint32 count = 0;
    // A count that cannot be read is shown as 0.
    if (m_album->GetPictureCount(m_showsShared ? repos::kPicturesShared : repos::kPicturesUnshared, &count) < 0) count = 0;
    text = CountText(m_showsShared ? IDS_THUMBS_LABEL_SHARED_COUNT : IDS_THUMBS_LABEL_UNSHARED_COUNT, count);
  } else {
    text = winkit::LoadResourceString(m_showsShared ? IDS_THUMBS_LABEL_SHARED : IDS_THUMBS_LABEL_UNSHARED);
  }
  {
    winkit::SelectScope selectFont(label.Get(), palette->Font(kLabelFont));
    SetTextColor(label.Get(), palette->Colour(m_activeLook ? kLabelTextActive : kLabelTextInactive));
    SetBkMode(label.Get(), TRANSPARENT);
    RECT textArea = area;
    DrawTextW(label.Get(), text.c_str(), -1, &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  HBRUSH frame = palette->Brush(m_activeLook ? kLabelFrameActive : kLabelFrameInactive);
  // Only the right and bottom edges get a line, as the label sits in the top left corner of the
  // client.
  RECT right = {width - 1, 0, width, height}, bottom = {0, height - 1, width, height};
  FillRect(label.Get(), &right, frame);
  FillRect(label.Get(), &bottom, frame);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, kLabelAlpha, 0};
  AlphaBlend(dc, 0, 0, width, height, label.Get(), 0, 0, width, height, blend);
}

RECT ThumbViewPaneWindow::ImageRectOnScreen(const ThumbItem& item) const {
  RECT image = item.m_cell;
  // The shift and the margin must match those in PaintItems, or DrawItemNow would paint beside the
  // item's place.
  OffsetRect(&image, 0, -m_scroll.Position());
  InflateRect(&image, -ThumbLayout::kImageMargin, -ThumbLayout::kImageMargin);
  return image;
}

}  // namespace tovemo
