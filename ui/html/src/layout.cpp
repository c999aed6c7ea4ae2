/*
 * Turns the styled node tree into a flat list of positioned fragments, parents ahead of their
 * contents, and finds the element under a point. LayoutPage starts a Layouter at the root element;
 * block layout stacks block children and gathers the inline nodes between them into runs, which
 * are measured as items and then broken into lines. Images, fields and inline-blocks are laid out
 * at their own origin first and shifted once their line position is known. Afterwards the
 * fragments are merged into one box per element. Fragment order matters, because the hit test
 * walks the list backwards.
 */
#include "html/layout.h"

#include <algorithm>
#include <map>

#include "html/image.h"
#include "html/node.h"
#include "html/text.h"

namespace html {

namespace {

// These elements get their size from ReplacedSize, and their children are not laid out.
bool IsReplaced(const Element* e) { return e->Is(L"img") || e->Is(L"input"); }

bool IsBlockLevel(const Element* e) {
  Display d = e->Style().display;
  return d == Display::kBlock || d == Display::kListItem;
}

// Auto counts as zero here, so a caller that treats auto differently has to test for it before
// calling.
int Px(const Length& length, int base) { return length.IsAuto() ? 0 : length.Resolve(base); }

// One piece of inline content. Words, spaces, openings and closings carry a font and line height;
// breaks and atomic items leave the font null, and the line height code relies on that. The width
// of an opening or closing is the margin, border and padding on that side.
struct Item {
  enum Kind { kWord, kSpace, kOpen, kClose, kAtomic, kBreak } kind;
  Element* element = nullptr;  // text: the element holding it; open/close/atomic: the element
  std::wstring text;
  const FontCache::Font* font = nullptr;
  int lineHeight = 0;
  int width = 0;
  bool breakBefore = false;
  // atomic items: their fragments at the margin box's origin
  std::vector<Fragment> sub;
  int height = 0;
  VerticalAlign valign = VerticalAlign::kBaseline;
};

// Points into the item vector built by Lines, so that vector must not grow or move while lines
// exist.
struct Line {
  std::vector<Item*> items;
  int width = 0;
};

// Holds the state of one layout pass. Block, Children, Lines and Atomic call each other
// recursively, and all of them append to whatever list m_out points at.
class Layouter {
 public:
  Layouter(FontCache& fonts, float scale, std::vector<Fragment>* out) : m_fonts(fonts), m_scale(scale), m_out(out) {}

  // Lays out a block-level element with its border box's top at `y`; its
  // margin box starts at `x` in a containing block `containing` wide.
  // Answers the border box size.
  SIZE Block(Element* e, int x, int y, int containing, bool shrink) {
    const ComputedStyle& s = e->Style();
    int ml = Px(s.margin[kLeft], containing), mr = Px(s.margin[kRight], containing);
    int bl = s.Border(kLeft), br = s.Border(kRight), bt = s.Border(kTop), bb = s.Border(kBottom);
    int pl = s.padding[kLeft].Resolve(containing), pr = s.padding[kRight].Resolve(containing);
    int pt = s.padding[kTop].Resolve(containing), pb = s.padding[kBottom].Resolve(containing);
    int extras = bl + br + pl + pr;
    // The width property covers the content alone; borders and padding come on top. An auto width
    // fills what the containing block leaves, so 800 with margins of 10 each and extras of 20
    // gives 760.
    int content = s.width.IsAuto() ? containing - ml - mr - extras : s.width.Resolve(containing);
    if (!s.maxWidth.IsAuto()) content = std::min(content, s.maxWidth.Resolve(containing));
    // The minimum is applied after the maximum, so it wins when the two conflict.
    content = std::max(content, Px(s.minWidth, containing));
    content = std::max(content, 0);
    // Auto margins share out free space only for a block with a set width. With 800 available,
    // content 300 and extras 20, room is 480 and two auto margins put the box 240 in.
    // Shrink-to-fit boxes skip this because Atomic counts their auto margins as zero.
    if (!s.width.IsAuto() && !shrink) {
      int room = containing - content - extras;
      bool leftAuto = s.margin[kLeft].IsAuto(), rightAuto = s.margin[kRight].IsAuto();
      if (leftAuto && rightAuto) {
        ml = std::max(room / 2, 0);
      } else if (leftAuto) {
        ml = std::max(room - mr, 0);
      }
    }
    int left = x + ml;
    size_t index = m_out->size();
    // The block's fragment goes in before its children so that it lies beneath them. Its size is
    // not known yet, so the slot is remembered by index; a pointer could dangle when the vector
    // grows.
    m_out->push_back({Fragment::Kind::kBlock, e, {left, y, left, y}, std::wstring(), nullptr, true, true});
    // -1 means no line box has been seen. Nested blocks pass their own variables, so only lines
    // directly in this block are reported here.
    int firstTop = -1, firstHeight = 0;
    int height = Children(e, left + bl + pl, y + bt + pt, content, &firstTop, &firstHeight);
    // Other height units leave the content height in force. A set height changes the box but does
    // not move or clip the children already placed.
    if (s.height.unit == Length::kPx) height = s.height.Resolve(0);
    if (s.minHeight.unit == Length::kPx) height = std::max(height, s.minHeight.Resolve(0));
    RECT rect = {left, y, left + extras + content, y + bt + pt + height + pb + bb};
    (*m_out)[index].rect = rect;
    if (s.display == Display::kListItem && s.listDisc) {
      const FontCache::Font& font = m_fonts.Get(s);
      // The bullet is a square centred on the first line, or on a line of the font's height when
      // the item has no direct line. An ascent of 15 gives size 5, and a middle of 20 puts it from
      // 18 to 23. It hangs left of the content edge.
      int size = std::max(font.ascent / 3, 2);
      int middle = firstTop >= 0 ? firstTop + firstHeight / 2 : y + bt + pt + font.height / 2;
      int right = left + bl + pl - std::max(font.averageWidth, size);
      m_out->push_back({Fragment::Kind::kBullet, e, {right - size, middle - size / 2, right, middle - size / 2 + size},
                        std::wstring(), nullptr, true, true});
    }
    return {rect.right - rect.left, rect.bottom - rect.top};
  }

  // The children of a block container in its content box; answers the
  // content height. `firstTop`/`firstHeight` get the first line box.
  int Children(Element* container, int x, int y, int width, int* firstTop, int* firstHeight) {
    // The cursor is the bottom edge of the last thing placed, without its bottom margin, which
    // waits in pending.
    int cursor = y;
    int pending = 0;  // bottom margin of the previous block, collapsing with the next top margin
    std::vector<Node*> run;
    // Lays out the inline nodes gathered so far as one anonymous run. A run that yields no lines,
    // such as white space between two blocks, has height 0 and leaves cursor and pending alone, so
    // the margins around it still collapse.
    auto flush = [&]() {
      if (run.empty()) return;
      int top = cursor + pending;
      int height = Lines(run, container, x, top, width, firstTop, firstHeight);
      if (height > 0) {
        cursor = top + height;
        pending = 0;
      }
      run.clear();
    };
    for (Node* child : container->Children()) {
      Element* element = child->AsElement();
      if (element && element->Style().display == Display::kNone) continue;
      if (!element || !IsBlockLevel(element)) {
        run.push_back(child);
        continue;
      }
      // Inline content ahead of this block has to be placed first, since it moves the cursor.
      flush();
      const ComputedStyle& s = element->Style();
      int mt = Px(s.margin[kTop], width), mb = Px(s.margin[kBottom], width);
      // Neighbouring margins collapse to the larger one: a bottom margin of 20 followed by a top
      // margin of 30 gives a gap of 30, not 50.
      cursor += std::max(pending, mt);
      if (IsReplaced(element)) {
        Item item;
        Atomic(element, width, &item);
        // Atomic already includes the top margin in its fragments, and the cursor has moved past
        // it, so it is taken off again. With margins 10 and 5, a box 100 high and the cursor at
        // 50, the shift is 40, the box starts at 50 and the cursor ends at 150.
        Place(item.sub, x, cursor - mt);
        cursor += item.height - mt - mb;
      } else {
        cursor += Block(element, x, cursor, width, false).cy;
      }
      pending = mb;
    }
    flush();
    // The last bottom margin stays inside the container and counts towards its height.
    return cursor + pending - y;
  }

  // The max-content width of an element's border box (shrink-to-fit).
  int MaxContent(Element* e) {
    const ComputedStyle& s = e->Style();
    int extras = s.Border(kLeft) + s.Border(kRight) + Px(s.padding[kLeft], 0) + Px(s.padding[kRight], 0);
    if (s.width.unit == Length::kPx) return s.width.Resolve(0) + extras;
    if (IsReplaced(e)) return ReplacedSize(e, 0).cx + extras;
    int inner = 0, line = 0;
    for (Node* child : e->Children()) {
      Element* element = child->AsElement();
      if (element && element->Style().display == Display::kNone) continue;
      if (element && IsBlockLevel(element)) {
        // A block child ends the inline run before it, so that run's width is recorded and the sum
        // starts again.
        inner = std::max(inner, line);
        line = 0;
        const ComputedStyle& cs = element->Style();
        inner = std::max(inner, MaxContent(element) + Px(cs.margin[kLeft], 0) + Px(cs.margin[kRight], 0));
      } else {
        line += InlineWidth(child, e);
      }
    }
    return std::max(inner, line) + extras;
  }

 private:
  // Measures one inline node with all its descendants, without any wrapping. Text takes its style
  // from the parent, since text nodes have none of their own.
  int InlineWidth(Node* node, Element* parent) {
    if (TextNode* text = node->AsText()) {
      const ComputedStyle& s = parent->Style();
      std::wstring value = s.whiteSpace == WhiteSpace::kPre ? text->Data() : CollapseSpaces(text->Data());
      return m_fonts.Measure(m_fonts.Get(s), value.c_str(), static_cast<int>(value.size()));
    }
    Element* e = node->AsElement();
    if (!e || e->Is(L"br")) return 0;
    const ComputedStyle& s = e->Style();
    int margins = Px(s.margin[kLeft], 0) + Px(s.margin[kRight], 0);
    if (IsReplaced(e) || s.display == Display::kInlineBlock) return MaxContent(e) + margins;
    int width = margins + s.Border(kLeft) + s.Border(kRight) + Px(s.padding[kLeft], 0) + Px(s.padding[kRight], 0);
    for (Node* child : e->Children()) {
      Element* ce = child->AsElement();
      if (ce && ce->Style().display == Display::kNone) continue;
      width += InlineWidth(child, e);
    }
    return width;
  }

  // The content size of an image or a text field.
  SIZE ReplacedSize(Element* e, int available) {
    const ComputedStyle& s = e->Style();
    const FontCache::Font& font = m_fonts.Get(s);
    // -1 marks a dimension that is still open. Style comes first, then attributes, then the image
    // itself or a fallback.
    int width = s.width.IsAuto() ? -1 : s.width.Resolve(available);
    int height = s.height.unit == Length::kPx ? s.height.Resolve(0) : -1;
    if (e->Is(L"input")) {
      size_t used = 0;
      double size = ParseNumber(e->AttributeOr(L"size", L"20"), &used);
      // A size attribute that is missing, unreadable or below 1 falls back to 20 characters. One
      // extra average character is added, so an average width of 7 gives 147.
      if (!used || size < 1) size = 20;
      if (width < 0) width = static_cast<int>(size * font.averageWidth) + font.averageWidth;
      if (height < 0) height = font.height + font.height / 2;
      return {width, height};
    }
    float pixel = m_scale;
    for (int i = 0; i < 2; ++i) {
      int& value = i == 0 ? width : height;
      if (value >= 0) continue;
      size_t used = 0;
      double given = ParseNumber(e->AttributeOr(i == 0 ? L"width" : L"height"), &used);
      // Attribute sizes are in CSS pixels and need scaling, rounded to the nearest: 101 at a scale
      // of 1.5 becomes 152. Negative numbers are ignored.
      if (used && given >= 0) value = static_cast<int>(given * pixel + 0.5);
    }
    const ImageResource* image = e->Image().get();
    // Both natural dimensions must be positive, because each serves as a divisor below.
    if (image && image->state == ImageResource::State::kLoaded && image->width > 0 && image->height > 0) {
      if (width < 0 && height < 0) {
        width = static_cast<int>(image->width * pixel + 0.5f);
        height = static_cast<int>(image->height * pixel + 0.5f);
      } else if (width < 0) {
        // With one dimension given, the other follows the image's proportions: height 150 for a
        // 400 by 300 image gives width 200.
        width = height * image->width / image->height;
      } else if (height < 0) {
        height = width * image->height / image->width;
      }
      return {width, height};
    }
    // The alternative box: the given size, else room for the alt text.
    std::wstring alt = e->AttributeOr(L"alt");
    int minimum = static_cast<int>(16 * pixel + 0.5f);
    if (width < 0) width = std::max(minimum, m_fonts.Measure(font, alt.c_str(), static_cast<int>(alt.size())) + 4);
    if (height < 0) height = std::max(minimum, alt.empty() ? minimum : font.height + 4);
    return {width, height};
  }

  // Lays out an atomic inline (image, field, inline-block) at the origin of
  // its margin box into item->sub.
  void Atomic(Element* e, int available, Item* item) {
    const ComputedStyle& s = e->Style();
    item->kind = Item::kAtomic;
    item->element = e;
    item->valign = s.verticalAlign;
    int ml = Px(s.margin[kLeft], available), mr = Px(s.margin[kRight], available);
    int mt = Px(s.margin[kTop], available), mb = Px(s.margin[kBottom], available);
    std::vector<Fragment>* saved = m_out;
    // Output is redirected so that everything laid out below lands in the item, relative to its
    // own margin box. The old target must be put back before anything else is emitted.
    m_out = &item->sub;
    SIZE box;
    if (IsReplaced(e)) {
      int extrasH = s.Border(kLeft) + s.Border(kRight) + s.padding[kLeft].Resolve(available) +
                    s.padding[kRight].Resolve(available);
      int extrasV = s.Border(kTop) + s.Border(kBottom) + s.padding[kTop].Resolve(available) +
                    s.padding[kBottom].Resolve(available);
      SIZE content = ReplacedSize(e, available);
      box = {content.cx + extrasH, content.cy + extrasV};
      Fragment::Kind kind = e->Is(L"img") ? Fragment::Kind::kImage : Fragment::Kind::kControl;
      m_out->push_back({kind, e, {ml, mt, ml + box.cx, mt + box.cy}, std::wstring(), nullptr, true, true});
    } else {
      int containing = available;
      if (s.width.IsAuto()) {
        int widest = MaxContent(e);
        // Shrink-to-fit takes the smaller of the widest content and the space left. The margins
        // are added back because Block subtracts them again: content 120 with margins of 10 each,
        // in 300, passes 140.
        containing = std::min(widest, std::max(available - ml - mr, 0)) + ml + mr;
      }
      // Block adds the left margin to x itself but expects y at the border box, hence 0 and mt.
      box = Block(e, 0, mt, containing, true);
    }
    m_out = saved;
    item->width = ml + box.cx + mr;
    item->height = mt + box.cy + mb;
  }

  // Moves fragments laid out at an origin of their own to their final position and hands them to
  // the current output, keeping their order. The source list is left empty.
  void Place(std::vector<Fragment>& sub, int dx, int dy) {
    for (Fragment& f : sub) {
      OffsetRect(&f.rect, dx, dy);
      m_out->push_back(std::move(f));
    }
    sub.clear();
  }

  // Flattens a subtree into items in document order. An inline element becomes an opening, its
  // contents and a closing; anything else that is displayed becomes a single atomic item.
  void Collect(Node* node, Element* parent, int available, std::vector<Item>& items) {
    if (TextNode* text = node->AsText()) {
      CollectText(text->Data(), parent, items);
      return;
    }
    Element* e = node->AsElement();
    if (!e) return;
    const ComputedStyle& s = e->Style();
    if (s.display == Display::kNone) return;
    if (e->Is(L"br")) {
      Item item;
      item.kind = Item::kBreak;
      item.element = e;
      items.push_back(std::move(item));
      m_space = false;
      return;
    }
    if (IsReplaced(e) || s.display != Display::kInline) {
      Item item;
      Atomic(e, available, &item);
      item.breakBefore = true;
      items.push_back(std::move(item));
      // Laying out an inline-block can run Lines again, which overwrites both flags. They are set
      // afresh after the call: a space may follow the box, and the next word may wrap.
      m_space = false;
      m_breakNext = true;
      return;
    }
    const FontCache::Font& font = m_fonts.Get(s);
    int lineHeight = s.lineHeight > 0 ? static_cast<int>(s.lineHeight + 0.5f) : font.height;
    Item open;
    open.kind = Item::kOpen;
    open.element = e;
    // The items keep a pointer to the cached font until the lines are placed, so the cache must
    // keep its entries in place during layout.
    open.font = &font;
    open.lineHeight = lineHeight;
    open.width = Px(s.margin[kLeft], available) + s.Border(kLeft) + s.padding[kLeft].Resolve(available);
    items.push_back(std::move(open));
    for (Node* child : e->Children()) Collect(child, e, available, items);
    Item close;
    close.kind = Item::kClose;
    close.element = e;
    close.font = &font;
    close.lineHeight = lineHeight;
    close.width = Px(s.margin[kRight], available) + s.Border(kRight) + s.padding[kRight].Resolve(available);
    items.push_back(std::move(close));
  }

  // Splits text into words and collapsed spaces, or into whole lines for preformatted text. The
  // two flags live in the class so that they carry over from one element to the next.
  void CollectText(const std::wstring& data, Element* parent, std::vector<Item>& items) {
    const ComputedStyle& s = parent->Style();
    const FontCache::Font& font = m_fonts.Get(s);
    int lineHeight = s.lineHeight > 0 ? static_cast<int>(s.lineHeight + 0.5f) : font.height;
    auto word = [&](const std::wstring& text) {
      Item item;
      item.kind = Item::kWord;
      item.element = parent;
      item.text = text;
      item.font = &font;
      item.lineHeight = lineHeight;
      item.width = m_fonts.Measure(font, text.c_str(), static_cast<int>(text.size()));
      // A word may start a line only if a breakable space or an atomic item came before it. In
      // "foo<b>bar</b>" no space intervenes, so the two parts stay together.
      item.breakBefore = m_breakNext;
      m_breakNext = false;
      m_space = false;
      items.push_back(std::move(item));
    };
    if (s.whiteSpace == WhiteSpace::kPre) {
      std::wstring segment;
      for (wchar_t c : data) {
        if (c == '\r') continue;
        if (c == '\n') {
          // A preformatted segment is one item, spaces included, so it is never split for width.
          // Empty lines yield a break alone.
          if (!segment.empty()) word(segment);
          segment.clear();
          Item item;
          item.kind = Item::kBreak;
          item.element = parent;
          items.push_back(std::move(item));
          continue;
        }
        if (c == '\t') {
          segment += L"        ";
        } else {
          segment += c;
        }
      }
      if (!segment.empty()) word(segment);
      return;
    }
    // Other collapsing modes still emit spaces but do not allow a wrap at them.
    bool breakable = s.whiteSpace == WhiteSpace::kNormal;
    std::wstring current;
    for (wchar_t c : data) {
      if (!IsSpace(c)) {
        current += c == 0xA0 ? 0xA0 : c;
        continue;
      }
      if (!current.empty()) word(current);
      current.clear();
      // Runs of white space shrink to one space even across element borders: in "a <b> b</b>" the
      // second space is dropped.
      if (m_space) continue;
      Item item;
      item.kind = Item::kSpace;
      item.element = parent;
      item.text = L" ";
      item.font = &font;
      item.lineHeight = lineHeight;
      item.width = font.spaceWidth;
      items.push_back(std::move(item));
      m_space = true;
      if (breakable) m_breakNext = true;
    }
    if (!current.empty()) word(current);
  }

  static bool HasContent(const Line& line) {
    for (const Item* item : line.items) {
      if (item->kind == Item::kWord || item->kind == Item::kAtomic) return true;
    }
    return false;
  }

  // Removes spaces at the end of a line so that they do not count in alignment. Closings are
  // stepped over, because a space may sit just inside an element that ends there; anything else
  // stops the search.
  static void TrimEnd(Line& line) {
    for (size_t i = line.items.size(); i > 0; --i) {
      Item* item = line.items[i - 1];
      if (item->kind == Item::kClose) continue;
      if (item->kind != Item::kSpace) break;
      line.width -= item->width;
      line.items.erase(line.items.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  }

  // Works in three passes: collect items, break them into lines, then size and place each line.
  // Answers the total height, or 0 when the run holds nothing visible.
  int Lines(const std::vector<Node*>& run, Element* container, int x, int y, int width, int* firstTop,
            int* firstHeight) {
    std::vector<Item> items;
    m_space = true;  // spaces at the start of a run collapse away
    m_breakNext = false;
    for (Node* node : run) Collect(node, container, width, items);

    std::vector<Line> lines;
    Line line;
    // Tells whether the current line has a word or atomic item yet. Until then spaces are dropped
    // and no wrap happens, so an item wider than the line still gets placed and the loop moves on.
    bool content = false;
    for (Item& item : items) {
      switch (item.kind) {
        case Item::kBreak:
          TrimEnd(line);
          // The break stays in the line as its mark, so a second break in a row still makes an
          // empty line of full height.
          line.items.push_back(&item);
          lines.push_back(line);
          line = Line();
          content = false;
          break;
        case Item::kSpace:
          if (!content) break;
          line.items.push_back(&item);
          line.width += item.width;
          break;
        case Item::kOpen:
        case Item::kClose:
          line.items.push_back(&item);
          line.width += item.width;
          break;
        case Item::kWord:
        case Item::kAtomic:
          // With width 100, a line at 84 and a word of 30, the sum 114 overflows and the word
          // starts a new line.
          if (content && item.breakBefore && line.width + item.width > width) {
            // Openings waiting at the end move to the new line.
            std::vector<Item*> carried;
            // In "foo <b>bar</b>" the opening of b belongs with bar, so it is taken off and
            // carried over, while the space before it is dropped. Inserting at the front restores
            // the opening order.
            while (!line.items.empty() &&
                   (line.items.back()->kind == Item::kOpen || line.items.back()->kind == Item::kSpace)) {
              Item* last = line.items.back();
              line.items.pop_back();
              line.width -= last->width;
              if (last->kind == Item::kOpen) carried.insert(carried.begin(), last);
            }
            TrimEnd(line);
            lines.push_back(line);
            line = Line();
            for (Item* open : carried) {
              line.items.push_back(open);
              line.width += open->width;
            }
          }
          line.items.push_back(&item);
          line.width += item.width;
          content = true;
          break;
      }
    }
    TrimEnd(line);
    if (HasContent(line)) lines.push_back(line);
    bool anything = false;
    for (const Line& l : lines) {
      if (HasContent(l) || (!l.items.empty() && l.items.back()->kind == Item::kBreak)) anything = true;
    }
    // Returning before anything is emitted tells Children that the run takes no room.
    if (!anything) return 0;

    const ComputedStyle& cs = container->Style();
    // The container's own font sets a minimum height for each line, even one with no text in that
    // font.
    const FontCache::Font& strut = m_fonts.Get(cs);
    int strutHeight = cs.lineHeight > 0 ? static_cast<int>(cs.lineHeight + 0.5f) : strut.height;
    std::vector<Element*> open;  // inline elements open across lines
    std::map<Element*, int> openStart;
    std::map<Element*, bool> openFirst;
    int top = y;
    for (Line& l : lines) {
      // Space beyond the font is split above and below. A line height of 24 with ascent 12 and
      // descent 4 gives a half of 4, so 16 above the baseline and 8 below. Taking descent as the
      // remainder keeps the sum exact when the split is uneven.
      int strutHalf = (strutHeight - strut.ascent - strut.descent) / 2;
      int ascent = strut.ascent + strutHalf, descent = strutHeight - ascent;
      int edgeHeight = 0;
      for (Item* item : l.items) {
        if (item->kind == Item::kAtomic) {
          if (item->valign == VerticalAlign::kTop || item->valign == VerticalAlign::kBottom) {
            // Top and bottom aligned boxes stretch the line but leave the baseline where it is.
            edgeHeight = std::max(edgeHeight, item->height);
          } else if (item->valign == VerticalAlign::kMiddle) {
            // The centre of the box sits a quarter of the ascent above the baseline. Height 40 and
            // ascent 16 give 24 above and 16 below; the placing code further down must use the
            // same formula.
            int half = item->height / 2 + strut.ascent / 4;
            ascent = std::max(ascent, half);
            descent = std::max(descent, item->height - half);
          } else {
            ascent = std::max(ascent, item->height);
          }
        } else if (item->font) {
          // Openings and closings have fonts too, so an inline element without text still affects
          // the line height.
          int half = (item->lineHeight - item->font->ascent - item->font->descent) / 2;
          ascent = std::max(ascent, item->font->ascent + half);
          descent = std::max(descent, item->lineHeight - item->font->ascent - half);
        }
      }
      int height = std::max(ascent + descent, edgeHeight);
      int baseline = top + ascent;
      int room = width - l.width;
      // A line wider than its container starts at the left edge instead of being pushed out to the
      // left.
      int cursor = x + (cs.textAlign == TextAlign::kCenter  ? std::max(room / 2, 0)
                        : cs.textAlign == TextAlign::kRight ? std::max(room, 0)
                                                            : 0);
      std::vector<Fragment> boxes, inner;
      std::vector<std::pair<int, Fragment>> ordered;  // inline boxes by their opening order
      int sequence = 0;
      std::map<Element*, int> order;
      // Elements left open by the previous line continue here from the line's start and are marked
      // as not being at their first piece.
      for (Element* e : open) {
        openStart[e] = cursor;
        openFirst[e] = false;
        order[e] = sequence++;
      }
      // The box height comes from the element's font, padding and border, not from the line
      // height, so it can reach outside the line without changing it.
      auto emitBox = [&](Element* e, int right, bool last) {
        const ComputedStyle& s = e->Style();
        const FontCache::Font& font = m_fonts.Get(s);
        RECT rect = {openStart[e], baseline - font.ascent - s.padding[kTop].Resolve(width) - s.Border(kTop), right,
                     baseline + font.descent + s.padding[kBottom].Resolve(width) + s.Border(kBottom)};
        ordered.push_back({order[e], {Fragment::Kind::kInline, e, rect, std::wstring(), nullptr, openFirst[e], last}});
      };
      for (Item* item : l.items) {
        switch (item->kind) {
          case Item::kOpen: {
            const ComputedStyle& s = item->element->Style();
            open.push_back(item->element);
            // The margin lies outside the box, so the box starts after it, while the cursor moves
            // by the full width.
            openStart[item->element] = cursor + Px(s.margin[kLeft], width);
            openFirst[item->element] = true;
            order[item->element] = sequence++;
            cursor += item->width;
            break;
          }
          case Item::kClose: {
            const ComputedStyle& s = item->element->Style();
            int right = cursor + item->width - Px(s.margin[kRight], width);
            auto at = std::find(open.begin(), open.end(), item->element);
            if (at != open.end()) {
              open.erase(at);
              emitBox(item->element, right, true);
            }
            cursor += item->width;
            break;
          }
          case Item::kWord:
          case Item::kSpace: {
            RECT rect = {cursor, baseline - item->font->ascent, cursor + item->width, baseline + item->font->descent};
            inner.push_back({Fragment::Kind::kText, item->element, rect, item->text, item->font->handle, true, true});
            cursor += item->width;
            break;
          }
          case Item::kAtomic: {
            int boxTop = item->valign == VerticalAlign::kTop      ? top
                         : item->valign == VerticalAlign::kBottom ? top + height - item->height
                         : item->valign == VerticalAlign::kMiddle ? baseline - item->height / 2 - strut.ascent / 4
                                                                  : baseline - item->height;
            for (Fragment& f : item->sub) {
              OffsetRect(&f.rect, cursor, boxTop);
              inner.push_back(std::move(f));
            }
            item->sub.clear();
            cursor += item->width;
            break;
          }
          case Item::kBreak:
            break;
        }
      }
      // Elements still open at the end of the line get a box up to the cursor, marked as not the
      // last piece.
      for (Element* e : open) emitBox(e, cursor, false);
      // Inner elements close first but must lie above outer ones. For <b><i>x</i></b> the box of i
      // is recorded first with order 1, and sorting puts b with order 0 ahead of it. Text and
      // atomic contents follow after all the boxes.
      std::stable_sort(ordered.begin(), ordered.end(),
                       [](const std::pair<int, Fragment>& a, const std::pair<int, Fragment>& b) { return a.first < b.first; });
      for (auto& entry : ordered) m_out->push_back(std::move(entry.second));
      for (Fragment& f : inner) m_out->push_back(std::move(f));
      // Set once for the first line; later lines and later runs of the same container find it
      // filled.
      if (*firstTop < 0) {
        *firstTop = top;
        *firstHeight = height;
      }
      top += height;
    }
    return top - y;
  }

  FontCache& m_fonts;
  float m_scale;  // device pixels per CSS pixel
  // Where fragments go at the moment; Atomic swaps it for an item's own list and restores it.
  std::vector<Fragment>* m_out;
  // True after a collected space and at the start of a run, when further white space is dropped.
  bool m_space = false;
  // True when the next word may begin a new line; the word that uses it resets it.
  bool m_breakNext = false;
};

// Clears every element below the node, so one that is no longer displayed does not keep the box of
// an earlier layout.
void ClearBoxes(Node* node) {
  for (Node* child : node->Children()) {
    if (Element* e = child->AsElement()) {
      e->ClearBox();
      ClearBoxes(e);
    }
  }
}

}  // namespace

// Replaces the whole result on each call. A page without a displayed root element leaves an empty
// result and no boxes.
void LayoutPage(DocumentNode* root, int width, FontCache& fonts, float scale, LayoutResult* out) {
  out->fragments.clear();
  out->extent = {0, 0};
  out->hasCanvas = false;
  ClearBoxes(root);
  Element* html = root->DocumentElement();
  if (!html || html->Style().display == Display::kNone) return;
  Layouter layouter(fonts, scale, &out->fragments);
  const ComputedStyle& rs = html->Style();
  int mt = Px(rs.margin[kTop], width), mb = Px(rs.margin[kBottom], width);
  // Block applies the horizontal margins itself but takes the top of the border box, so the
  // vertical margins are added here.
  SIZE size = layouter.Block(html, 0, mt, std::max(width, 0), false);
  out->extent.cy = mt + size.cy + mb;
  // The canvas takes the root's background, else the body's.
  if (rs.hasBackground) {
    out->hasCanvas = true;
    out->canvas = rs.background;
  } else if (Element* body = root->Body()) {
    if (body->Style().hasBackground) {
      out->hasCanvas = true;
      out->canvas = body->Style().background;
    }
  }
  std::map<Element*, RECT> boxes;
  for (const Fragment& f : out->fragments) {
    // Content that overflows its block still widens the scrollable extent, so text and bullets
    // count here, though not in the boxes below.
    out->extent.cx = std::max(out->extent.cx, f.rect.right);
    out->extent.cy = std::max(out->extent.cy, f.rect.bottom);
    if (f.kind == Fragment::Kind::kText || f.kind == Fragment::Kind::kBullet) continue;
    auto found = boxes.find(f.element);
    if (found == boxes.end()) {
      boxes[f.element] = f.rect;
    } else {
      // An inline element broken over several lines has a fragment on each, and its box encloses
      // them all. UnionRect ignores an empty rectangle when the other one is not empty.
      UnionRect(&found->second, &found->second, &f.rect);
    }
  }
  for (auto& entry : boxes) entry.first->SetBox(entry.second);
}

// Walks from the topmost fragment down, so inner elements win over the ones around them. Hidden
// elements let the point through to what lies beneath. PtInRect leaves out the right and bottom
// edges, so touching boxes do not both match.
Element* HitTest(const LayoutResult& layout, POINT point) {
  for (size_t i = layout.fragments.size(); i > 0; --i) {
    const Fragment& f = layout.fragments[i - 1];
    if (f.kind == Fragment::Kind::kBullet) continue;
    if (!f.element->Style().visible) continue;
    if (PtInRect(&f.rect, point)) return f.element;
  }
  return nullptr;
}

}  // namespace html
