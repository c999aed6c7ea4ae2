/*
 * Draws a finished layout into a device context with GDI. PaintPage fills the clip area, then
 * walks the fragments in their stored order, shifts a copy of each by the scroll offset and skips
 * those outside the clip or not visible. The focus ring comes last, so it lies on top. Helpers
 * change the colours and background mode of the shared device context, so the loop turns the mode
 * back to transparent after them, and SaveDC and RestoreDC bracket the fragment and ring drawing.
 */
#include "html/paint.h"

#include "html/image.h"
#include "html/node.h"

namespace html {

namespace {

// ETO_OPAQUE without text fills the rectangle with the background colour, so there is no brush to
// create or free. The new background colour stays set in the device context.
void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

COLORREF BorderColour(const ComputedStyle& s, int side) {
  return s.borderColorSet[side] ? s.borderColor[side] : s.color;
}

void PaintBox(HDC dc, const Fragment& f, const ComputedStyle& s) {
  const RECT& r = f.rect;
  if (s.hasBackground) Fill(dc, r, s.background);
  int top = s.Border(kTop), bottom = s.Border(kBottom);
  // Only a fragment marked first gets the left border and only one marked last the right, so an
  // element split over lines is not closed off at each break.
  int left = f.first ? s.Border(kLeft) : 0, right = f.last ? s.Border(kRight) : 0;
  if (top) Fill(dc, {r.left, r.top, r.right, r.top + top}, BorderColour(s, kTop));
  if (bottom) Fill(dc, {r.left, r.bottom - bottom, r.right, r.bottom}, BorderColour(s, kBottom));
  // The sides are painted after top and bottom, so their colours win in the corners.
  if (left) Fill(dc, {r.left, r.top, r.left + left, r.bottom}, BorderColour(s, kLeft));
  if (right) Fill(dc, {r.right - right, r.top, r.right, r.bottom}, BorderColour(s, kRight));
}

// The content box of an element's fragment (inside border and padding).
RECT ContentBox(const Fragment& f, const ComputedStyle& s) {
  // All four paddings resolve against the fragment's own width, the vertical ones too. Edges at 0
  // and 100 with border 1 and padding 4 on each side give 5 and 95.
  int width = f.rect.right - f.rect.left;
  RECT r = f.rect;
  r.left += s.Border(kLeft) + s.padding[kLeft].Resolve(width);
  r.right -= s.Border(kRight) + s.padding[kRight].Resolve(width);
  r.top += s.Border(kTop) + s.padding[kTop].Resolve(width);
  r.bottom -= s.Border(kBottom) + s.padding[kBottom].Resolve(width);
  return r;
}

void PaintImage(HDC dc, const Fragment& f, FontCache& fonts) {
  const ComputedStyle& s = f.element->Style();
  PaintBox(dc, f, s);
  RECT box = ContentBox(f, s);
  const ImageResource* image = f.element->Image().get();
  if (image && image->state == ImageResource::State::kLoaded && image->bitmap) {
    HDC source = CreateCompatibleDC(dc);
    if (!source) return;
    // The bitmap can only be read through a memory context, and the earlier object must go back in
    // before that context is deleted.
    HGDIOBJ previous = SelectObject(source, image->bitmap.Get());
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, source, 0, 0, image->width,
               image->height, blend);
    SelectObject(source, previous);
    DeleteDC(source);
    return;
  }
  // The alternative box: a thin grey frame with the alt text.
  HBRUSH frame = CreateSolidBrush(RGB(169, 169, 169));
  FrameRect(dc, &box, frame);
  DeleteObject(frame);
  std::wstring alt = f.element->AttributeOr(L"alt");
  if (alt.empty()) return;
  const FontCache::Font& font = fonts.Get(s);
  HGDIOBJ previous = SelectObject(dc, font.handle);
  SetTextColor(dc, s.color);
  SetBkMode(dc, TRANSPARENT);
  RECT text = box;
  InflateRect(&text, -2, -2);
  ExtTextOutW(dc, text.left, text.top, ETO_CLIPPED, &text, alt.c_str(), static_cast<UINT>(alt.size()), nullptr);
  SelectObject(dc, previous);
}

}  // namespace

void PaintPage(HDC dc, const LayoutResult& layout, POINT scroll, const RECT& clip, const Element* focus,
               FontCache& fonts) {
  Fill(dc, clip, layout.hasCanvas ? layout.canvas : RGB(255, 255, 255));
  int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  for (const Fragment& source : layout.fragments) {
    // The layout stays in document coordinates, so a copy is shifted: a top of 500 with a scroll
    // of 480 is drawn at 20.
    Fragment f = source;
    OffsetRect(&f.rect, -scroll.x, -scroll.y);
    RECT visible;
    if (!IntersectRect(&visible, &f.rect, &clip)) continue;
    const ComputedStyle& s = f.element->Style();
    if (!s.visible) continue;
    switch (f.kind) {
      case Fragment::Kind::kBlock:
      case Fragment::Kind::kInline:
        PaintBox(dc, f, s);
        SetBkMode(dc, TRANSPARENT);
        break;
      case Fragment::Kind::kText: {
        HGDIOBJ previous = SelectObject(dc, f.font);
        SetTextColor(dc, s.color);
        SetBkMode(dc, TRANSPARENT);
        ExtTextOutW(dc, f.rect.left, f.rect.top, 0, nullptr, f.text.c_str(), static_cast<UINT>(f.text.size()),
                    nullptr);
        SelectObject(dc, previous);
        break;
      }
      case Fragment::Kind::kImage:
        PaintImage(dc, f, fonts);
        SetBkMode(dc, TRANSPARENT);
        break;
      case Fragment::Kind::kBullet: {
        HBRUSH brush = CreateSolidBrush(s.color);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        // With the null pen the fill stops a pixel short at the right and bottom, which the added
        // 1 makes up for.
        Ellipse(dc, f.rect.left, f.rect.top, f.rect.right + 1, f.rect.bottom + 1);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        break;
      }
      case Fragment::Kind::kControl:
        break;
    }
  }
  if (focus && focus->HasBox() && !const_cast<Element*>(focus)->IsTextInput()) {
    RECT ring = focus->Box();
    OffsetRect(&ring, -scroll.x, -scroll.y);
    InflateRect(&ring, 1, 1);
    // Fixed colours keep the ring's pattern independent of the fragment painted last.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &ring);
  }
  RestoreDC(dc, saved);
}

}  // namespace html
