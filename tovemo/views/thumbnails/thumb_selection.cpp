/*
 * Keeps the marks of the grid's items in step with clicks, drags and the rubber band. The marks
 * live in the items themselves, which the grid owns and changes; the anchor and the marks from
 * before a band are held here by index. The grid therefore has to report each change of its list,
 * through Forget, Reset, Appended or Erased with Refind, after making it.
 */
#include "thumb_selection.h"

#include <algorithm>

namespace tovemo {

size_t ThumbSelection::Count() const {
  size_t count = 0;
  for (const auto& item : m_items) count += item->m_selected ? 1 : 0;
  return count;
}

int64 ThumbSelection::AnchorPictureId() const { return HasAnchor() ? m_items[m_anchor]->PictureId() : -1; }

void ThumbSelection::Forget() {
  // Index 0 means "no anchor" only while the list is empty, so the items must be cleared before
  // this call and Reset must follow once new ones are in.
  m_anchor = 0;
  ForgetPress();
  m_beforeBand.clear();
}

void ThumbSelection::Reset() {
  m_anchor = m_items.size();
  ForgetPress();
  m_beforeBand.assign(m_items.size(), false);
}

void ThumbSelection::ForgetPress() {
  m_pressedItem = 0;
  m_pressedOnItem = false;
  m_deselectOnRelease = false;
}

void ThumbSelection::Appended(size_t first) {
  // The list has already grown, so the test uses the old count. With 5 items and no anchor
  // m_anchor is 5; after 3 more it would point at a new item, so it moves on to 8.
  const bool hadNone = m_anchor >= first;
  for (size_t i = first; i < m_items.size(); ++i) m_items[i]->m_selected = true;
  m_beforeBand.resize(m_items.size(), false);
  if (hadNone) m_anchor = m_items.size();
}

void ThumbSelection::Erased(size_t index) {
  if (index < m_beforeBand.size()) m_beforeBand.erase(m_beforeBand.begin() + index);
}

// Takes an id because indices shift when items are erased; the caller reads it beforehand. A
// negative id finds nothing.
void ThumbSelection::Refind(int64 anchorPictureId) {
  m_anchor = m_items.size();
  for (size_t i = 0; i < m_items.size() && anchorPictureId >= 0; ++i)
    if (m_items[i]->PictureId() == anchorPictureId) m_anchor = i;
  ForgetPress();
}

ThumbSelection::PressChange ThumbSelection::Press(size_t index, bool shift, bool control) {
  m_pressedItem = index;
  m_pressedOnItem = true;
  // Only this press decides what its release does: an earlier press that
  // never saw its release (a double click) leaves nothing behind.
  m_deselectOnRelease = false;
  if (shift) {
    if (m_anchor >= m_items.size()) m_anchor = index;
    // Anchor 7 and a press on 3 mark items 3 to 7. The anchor stays at 7, so the next shift press
    // spans from there again.
    const size_t low = std::min(m_anchor, index), high = std::max(m_anchor, index);
    for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->m_selected = i >= low && i <= high;
    return PressChange::kAll;
  }
  m_anchor = index;
  ThumbItem& item = *m_items[index];
  if (control) {
    item.m_selected = !item.m_selected;
    return item.m_selected ? PressChange::kItemMarked : PressChange::kItemUnmarked;
  }
  if (item.m_selected) {
    m_deselectOnRelease = true;
    return PressChange::kNone;
  }
  SelectOnly(index);
  return PressChange::kAll;
}

void ThumbSelection::PressOutside(bool keep) {
  m_pressedOnItem = false;
  m_beforeBand.assign(m_items.size(), false);
  if (keep) {
    for (size_t i = 0; i < m_items.size(); ++i) m_beforeBand[i] = m_items[i]->m_selected;
  } else {
    Clear();
  }
}

void ThumbSelection::Release() {
  if (!m_pressedOnItem || !m_deselectOnRelease) return;
  m_deselectOnRelease = false;
  for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->m_selected = i == m_anchor;
}

void ThumbSelection::StartDrag() {
  // The pending release must not reduce the selection that is being dragged.
  m_deselectOnRelease = false;
  if (HasAnchor()) m_items[m_anchor]->m_selected = true;
}

void ThumbSelection::RightPress(int hit) {
  if (hit < 0) {
    Clear();
    return;
  }
  m_anchor = static_cast<size_t>(hit);
  if (!m_items[m_anchor]->m_selected) SelectOnly(m_anchor);
}

void ThumbSelection::SelectOnly(size_t index) {
  for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->m_selected = i == index;
}

void ThumbSelection::SelectAll() {
  for (auto& item : m_items) item->m_selected = true;
}

void ThumbSelection::Clear() {
  for (auto& item : m_items) item->m_selected = false;
}

ThumbSelection::BandChange ThumbSelection::Band(size_t index, bool inBand) {
  // Covers a list whose length changed since the band started: added items count as unmarked
  // before it.
  if (m_beforeBand.size() != m_items.size()) m_beforeBand.resize(m_items.size(), false);
  ThumbItem& item = *m_items[index];
  if (inBand) {
    item.m_selected = true;
    return BandChange::kMarked;
  }
  // Off the band an item has its mark from before the band, also when the
  // band covered it for a while.
  if (item.m_selected == m_beforeBand[index]) return BandChange::kNone;
  item.m_selected = m_beforeBand[index];
  return item.m_selected ? BandChange::kMarked : BandChange::kUnmarked;
}

// Meant to be called for each item in turn. It uses up the stored mark, so a second call no longer
// brings it back.
void ThumbSelection::EndBand(size_t index, bool inBand) {
  ThumbItem& item = *m_items[index];
  if (index < m_beforeBand.size() && m_beforeBand[index]) {
    item.m_selected = true;
    m_beforeBand[index] = false;
  }
  if (inBand) item.m_selected = true;
}

}  // namespace tovemo
