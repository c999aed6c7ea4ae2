// The grid's selection rules without a window: click sequences give the
// marked set and the anchor; the band adds to or replaces the marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thumb_selection.h"

namespace tovemo {
namespace {

// The items have a null picture, which is enough here because the selection rules are checked
// through m_selected alone.
ThumbItems MakeItems(size_t count) {
  ThumbItems items;
  for (size_t i = 0; i < count; ++i) items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(nullptr)));
  return items;
}

// Reads the flags on the items themselves, not the selection's own count, and lists them in
// ascending order. Expected lists must therefore be sorted too.
std::vector<size_t> Marked(const ThumbItems& items) {
  std::vector<size_t> out;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->m_selected) out.push_back(i);
  return out;
}

// One user action: a click (press and release), a press or a release alone,
// a drag start, a double click's cancel of the press, a right press (index -1:
// beside every item) or Ctrl+A.
struct Action {
  enum Kind { kClick, kPress, kRelease, kDrag, kCancel, kRight, kAll } kind;
  // Signed so that a right press can carry -1. The kinds made by Only() ignore it.
  int index;
  bool shift;
  bool control;
};
// The flags come in the order shift, control, so Click(3, false, true) is a Ctrl click.
Action Click(int index, bool shift = false, bool control = false) { return {Action::kClick, index, shift, control}; }
Action Press(int index) { return {Action::kPress, index, false, false}; }
Action Right(int index) { return {Action::kRight, index, false, false}; }
Action Only(Action::Kind kind) { return {kind, 0, false, false}; }

void Perform(ThumbSelection& selection, const Action& action) {
  // An index of -1 wraps to a huge size_t here, so the right press below passes action.index
  // itself. Click and press need a real item.
  const size_t index = static_cast<size_t>(action.index);
  switch (action.kind) {
    case Action::kClick:
      // Both halves matter: a press on a marked item keeps the other marks, and it is the release
      // that drops them.
      selection.Press(index, action.shift, action.control);
      selection.Release();
      break;
    case Action::kPress:
      selection.Press(index, action.shift, action.control);
      break;
    case Action::kRelease:
      selection.Release();
      break;
    case Action::kDrag:
      selection.StartDrag();
      break;
    case Action::kCancel:
      selection.CancelPress();
      break;
    case Action::kRight:
      selection.RightPress(action.index);
      break;
    case Action::kAll:
      selection.SelectAll();
      break;
  }
}

TEST(ThumbSelectionTest, ClickSequencesGiveTheMarksAndTheAnchor) {
  // Serves as the item count and as the expected anchor when there is none, because Anchor() then
  // equals the number of items. The two have to change together.
  constexpr size_t kNone = 6;
  const Action release = Only(Action::kRelease), drag = Only(Action::kDrag), all = Only(Action::kAll);
  const Action cancel = Only(Action::kCancel);
  // Shift ranges start at the anchor, which they leave in place: after Click(2), Shift on 5 marks
  // 2 to 5, then Shift on 0 marks 0 to 2 and takes 3 to 5 off. A drag start or a cancel between
  // press and release stops the release from reducing the marks to the pressed item.
  const struct Case {
    const char* name;
    std::vector<Action> actions;
    std::vector<size_t> marked;
    // The anchor need not be marked: Ctrl on a marked item 1 takes its mark off and still makes it
    // the anchor. A right press beside the items clears the marks but leaves the anchor at 1.
    size_t anchor;
  } cases[] = {
      {"nothing yet", {}, {}, kNone},
      {"a click marks only its item", {Click(2), Click(4)}, {4}, 4},
      {"shift marks from the anchor down", {Click(1), Click(4, true)}, {1, 2, 3, 4}, 1},
      {"shift marks from the anchor up", {Click(4), Click(1, true)}, {1, 2, 3, 4}, 4},
      {"shift without an anchor takes the item", {Click(3, true)}, {3}, 3},
      {"shift replaces the range", {Click(2), Click(5, true), Click(0, true)}, {0, 1, 2}, 2},
      {"control adds items", {Click(1), Click(3, false, true), Click(5, false, true)}, {1, 3, 5}, 5},
      {"control takes an item off", {Click(1), Click(3, false, true), Click(1, false, true)}, {3}, 1},
      {"a press on a marked item keeps the rest", {Click(1), Click(3, true), Press(2)}, {1, 2, 3}, 2},
      {"its release keeps only the item", {Click(1), Click(3, true), Press(2), release}, {2}, 2},
      {"a drag takes the whole selection", {Click(1), Click(3, true), Press(2), drag, release}, {1, 2, 3}, 2},
      {"a right press on a marked item keeps the selection", {Click(1), Click(3, true), Right(2)}, {1, 2, 3}, 2},
      {"a right press on another item marks only it", {Click(1), Click(3, true), Right(5)}, {5}, 5},
      {"a right press beside the items clears", {Click(1), Click(3, true), Right(-1)}, {}, 1},
      {"Ctrl+A marks all and keeps the anchor", {Click(4), all}, {0, 1, 2, 3, 4, 5}, 4},
      {"control takes one item off after Ctrl+A", {all, Click(2, false, true)}, {0, 1, 3, 4, 5}, 2},
      {"control after a double click on a marked item only adds",
       {Click(1), Click(3, true), Press(2), cancel, release, Click(5, false, true)},
       {1, 2, 3, 5},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbItems items = MakeItems(kNone);
    ThumbSelection selection(items);
    selection.Reset();
    for (const Action& action : c.actions) Perform(selection, action);
    EXPECT_EQ(Marked(items), c.marked);
    EXPECT_EQ(selection.Anchor(), c.anchor);
    EXPECT_EQ(selection.HasAnchor(), c.anchor != kNone);
    EXPECT_EQ(selection.Count(), c.marked.size());
  }
}

// The result of Press tells how much changed: one item for Ctrl, possibly several for a plain
// press on an unmarked item or for Shift, nothing for a plain press on a marked one. The presses
// build on each other, so their order matters.
TEST(ThumbSelectionTest, PressesTellWhatToRepaint) {
  ThumbItems items = MakeItems(4);
  ThumbSelection selection(items);
  selection.Reset();
  EXPECT_EQ(selection.Press(1, false, false), ThumbSelection::PressChange::kAll);
  selection.Release();
  EXPECT_EQ(selection.Press(2, false, true), ThumbSelection::PressChange::kItemMarked);
  EXPECT_EQ(selection.Press(2, false, true), ThumbSelection::PressChange::kItemUnmarked);
  EXPECT_EQ(selection.Press(1, false, false), ThumbSelection::PressChange::kNone);  // already marked
  // The anchor is item 1 from the press before, so this marks 1 to 3.
  EXPECT_EQ(selection.Press(3, true, false), ThumbSelection::PressChange::kAll);
  EXPECT_TRUE(selection.PressedOnItem());
  EXPECT_EQ(selection.PressedItem(), 3u);
  selection.CancelPress();
  EXPECT_FALSE(selection.PressedOnItem());
}

TEST(ThumbSelectionTest, APlainBandReplacesTheMarks) {
  ThumbItems items = MakeItems(6);
  ThumbSelection selection(items);
  selection.Reset();
  selection.Press(1, false, false);
  selection.Release();
  // Without Shift or Ctrl the old marks go at the press, before the band has reached any item.
  selection.PressOutside(false);
  EXPECT_EQ(Marked(items), std::vector<size_t>{});
  EXPECT_EQ(selection.Band(2, true), ThumbSelection::BandChange::kMarked);
  EXPECT_EQ(selection.Band(3, true), ThumbSelection::BandChange::kMarked);
  // The band shrinks off item 3 again.
  EXPECT_EQ(selection.Band(3, false), ThumbSelection::BandChange::kUnmarked);
  // Item 4 was never under the band and has no mark, so there is nothing to repaint.
  EXPECT_EQ(selection.Band(4, false), ThumbSelection::BandChange::kNone);
  // EndBand is called once for each item with whether the band covers it at the end; here only
  // item 2 stays covered.
  for (size_t i = 0; i < items.size(); ++i) selection.EndBand(i, i == 2);
  EXPECT_EQ(Marked(items), std::vector<size_t>{2});
}

// Marks `first` with a click and `second` with Ctrl, then starts a band with Ctrl.
void StartBandKeeping(ThumbSelection& selection, size_t first, size_t second) {
  selection.Reset();
  selection.Press(first, false, false);
  selection.Release();
  selection.Press(second, false, true);
  // Comes last, so that both marks count as made before the band.
  selection.PressOutside(true);
}

TEST(ThumbSelectionTest, ABandWithShiftOrControlAddsToTheMarks) {
  ThumbItems items = MakeItems(6);
  ThumbSelection selection(items);
  StartBandKeeping(selection, 1, 4);
  EXPECT_EQ(Marked(items), (std::vector<size_t>{1, 4}));
  // Marks from before the band stay while the band stays off them.
  EXPECT_EQ(selection.Band(4, false), ThumbSelection::BandChange::kNone);
  EXPECT_EQ(selection.Band(2, true), ThumbSelection::BandChange::kMarked);
  // Items 1 and 4 are passed as not covered and still keep their marks, unlike after a plain band.
  for (size_t i = 0; i < items.size(); ++i) selection.EndBand(i, i == 2);
  EXPECT_EQ(Marked(items), (std::vector<size_t>{1, 2, 4}));
}

TEST(ThumbSelectionTest, TheBandMarksFollowTheirItemsWhenOneIsErased) {
  ThumbItems items = MakeItems(5);
  ThumbSelection selection(items);
  StartBandKeeping(selection, 1, 3);
  items.erase(items.begin());
  // The item leaves the vector first, then Erased gets the index it had. The marks remembered from
  // before the band must move down with their items; left at 1 and 3, they would no longer protect
  // items 0 and 2 when the band is off them.
  selection.Erased(0);
  // Former items 1 and 3 are now 0 and 2, still marked from before the band.
  EXPECT_EQ(selection.Band(0, false), ThumbSelection::BandChange::kNone);
  EXPECT_EQ(selection.Band(2, false), ThumbSelection::BandChange::kNone);
  EXPECT_EQ(selection.Band(1, true), ThumbSelection::BandChange::kMarked);
  EXPECT_EQ(selection.Band(1, false), ThumbSelection::BandChange::kUnmarked);
  EXPECT_EQ(Marked(items), (std::vector<size_t>{0, 2}));
}

TEST(ThumbSelectionTest, ABandGivesAnUncoveredItemItsMarkFromBeforeTheBand) {
  // Items 1 and 4 are marked before a band; the band covers the steps'
  // items and moves off them again.
  using Change = ThumbSelection::BandChange;
  const struct Case {
    const char* name;
    bool keep;  // Shift or Ctrl held at the press
    std::vector<size_t> covered;
    std::vector<size_t> marked;  // after the band moved off again
    // The result of the last Band(i, false): kNone where the item keeps its mark, kUnmarked where
    // it loses the one the band gave it.
    Change lastChange;
  } cases[] = {
      {"a marked item keeps its mark", true, {4}, {1, 4}, Change::kNone},
      {"an unmarked item loses the band's mark", true, {2}, {1, 4}, Change::kUnmarked},
      {"a plain band gives no mark back", false, {4}, {}, Change::kUnmarked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbItems items = MakeItems(6);
    ThumbSelection selection(items);
    selection.Reset();
    selection.Press(1, false, false);
    selection.Release();
    selection.Press(4, false, true);
    selection.Release();
    // With `keep` false this clears 1 and 4, so item 4 has no earlier mark to return to when the
    // band leaves it.
    selection.PressOutside(c.keep);
    for (size_t i : c.covered) selection.Band(i, true);
    Change last = Change::kNone;
    for (size_t i : c.covered) last = selection.Band(i, false);
    EXPECT_EQ(last, c.lastChange);
    EXPECT_EQ(Marked(items), c.marked);
    // Ending a band that covers nothing must not change what its last move left.
    for (size_t i = 0; i < items.size(); ++i) selection.EndBand(i, false);
    EXPECT_EQ(Marked(items), c.marked);
  }
}

TEST(ThumbSelectionTest, ANewAlbumForgetsAPressOnAMarkedItem) {
  // The button went down on a marked item of the old album; the new album's
  // added pictures come marked and stay so at the release.
  ThumbItems items = MakeItems(6);
  ThumbSelection selection(items);
  selection.Reset();
  selection.Press(1, false, false);
  selection.Release();
  selection.Press(3, true, false);
  selection.Release();
  // Items 1 to 3 are marked, so this press changes no mark yet and leaves the reduction to item 2
  // for the release.
  selection.Press(2, false, false);
  items = MakeItems(3);
  // The selection works on the same vector, which now holds other items. Reset has to drop the
  // waiting press too, or the release below would reduce the marks to item 2 and lose 3 and 4.
  selection.Reset();
  items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(nullptr)));
  items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(nullptr)));
  // Called after the items are in the vector, with the index of the first new one; the items from
  // there to the end get marked.
  selection.Appended(3);
  selection.Release();
  EXPECT_EQ(Marked(items), (std::vector<size_t>{3, 4}));
  EXPECT_FALSE(selection.HasAnchor());
}

TEST(ThumbSelectionTest, AppendedItemsComeMarkedAndKeepTheAnchor) {
  struct Case {
    const char* name;
    int clicked;  // -1: no click before the append
    // With no anchor the expected value is the new item count, 3 + 2 = 5. The old value 3 would
    // now name the first appended item.
    size_t anchor;
  } cases[] = {
      {"no anchor stays none", -1, 5},
      {"the anchor stays on its item", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThumbItems items = MakeItems(3);
    ThumbSelection selection(items);
    selection.Reset();
    if (c.clicked >= 0) {
      selection.Press(static_cast<size_t>(c.clicked), false, false);
      selection.Release();
    }
    items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(nullptr)));
    items.push_back(std::unique_ptr<ThumbItem>(new ThumbItem(nullptr)));
    selection.Appended(3);
    std::vector<size_t> marked = {3, 4};
    // The clicked item keeps its mark through the append. It goes in front because its index, 1,
    // is below 3 and the list must stay ascending.
    if (c.clicked >= 0) marked.insert(marked.begin(), static_cast<size_t>(c.clicked));
    EXPECT_EQ(Marked(items), marked);
    EXPECT_EQ(selection.Anchor(), c.anchor);
  }
}

}  // namespace
}  // namespace tovemo
