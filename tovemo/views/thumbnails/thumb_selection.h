// The selection of a thumbnail grid: which items are marked (each item's
// m_selected), the anchor of shift clicks and of "show picture", and the
// rules of presses, releases, drags and the rubber band. Plain code over the
// grid's items, so tests drive click sequences without a window; the window
// turns what a call changed into painting.
#pragma once

#include <stddef.h>

#include <vector>

#include "thumb_layout.h"

namespace tovemo {

class ThumbSelection {
 public:
  // What a press on an item changed, for the window to repaint.
  enum class PressChange { kNone, kAll, kItemMarked, kItemUnmarked };
  // What a band step did to one item.
  enum class BandChange { kNone, kMarked, kUnmarked };

  explicit ThumbSelection(ThumbItems& items) : m_items(items) {}
  ThumbSelection(const ThumbSelection&) = delete;
  ThumbSelection& operator=(const ThumbSelection&) = delete;

  size_t Count() const;
  bool HasAnchor() const { return m_anchor < m_items.size(); }
  size_t Anchor() const { return m_anchor; }  // == item count: none
  // The anchor's picture id, -1 without an anchor.
  int64 AnchorPictureId() const;
  bool PressedOnItem() const { return m_pressedOnItem; }
  size_t PressedItem() const { return m_pressedItem; }

  // The items were dropped (no anchor, no press, no band marks).
  void Forget();
  // A new set of items, none marked by the selection: no anchor, no press.
  void Reset();
  // Items from `first` on were appended: they come selected; the anchor stays,
  // or stays none.
  void Appended(size_t first);
  // The item at `index` was erased from the list.
  void Erased(size_t index);
  // After erasing: the anchor goes back to the item of `anchorPictureId`, or
  // to none when that item went; the press is forgotten.
  void Refind(int64 anchorPictureId);

  // A left press on an item: shift marks the anchor's range, control toggles
  // the item, a press on a marked item keeps the selection until the release
  // (so a drag takes it all), any other press marks only the item.
  PressChange Press(size_t index, bool shift, bool control);
  // A left press beside every item starts a band: with shift or control the
  // marks stay and the band adds to them, else they are cleared.
  void PressOutside(bool keep);
  // The end of every left release: a press on a marked item without a drag
  // leaves only the anchor marked.
  void Release();
  // A double click shows a picture: its release is no selection change.
  void CancelPress() { m_pressedOnItem = false; }
  // A drag starts: the selection it moves includes the anchor.
  void StartDrag();
  // A right press on item `hit` (-1: beside every item).
  void RightPress(int hit);
  void SelectOnly(size_t index);
  void SelectAll();
  void Clear();

  // One visible item against the band: inside it is marked; outside it has
  // its mark from before the band.
  BandChange Band(size_t index, bool inBand);
  // The band ends: the marks from before it come back, and items inside it
  // are marked.
  void EndBand(size_t index, bool inBand);

 private:
  void ForgetPress();

  ThumbItems& m_items;
  size_t m_anchor = 0;
  size_t m_pressedItem = 0;
  bool m_pressedOnItem = false;
  // Set by a plain press on a marked item: its release keeps only the item.
  bool m_deselectOnRelease = false;
  // Per item, while a band runs: marked before the band started.
  std::vector<bool> m_beforeBand;
};

}  // namespace tovemo
