// Selector matching and the cascade: the computed style of every element
// of a page from the default sheet, the page's sheets and inline styles.
#pragma once

#include <vector>

#include "html/css.h"

namespace html {

class DocumentNode;
class Element;

struct MatchState {
  const Element* hover = nullptr;  // the element under the mouse (its ancestors hover too)
  const Element* focus = nullptr;
};

bool MatchesSelector(const Selector& selector, const Element* element, const MatchState& state);
bool MatchesAny(const std::vector<Selector>& selectors, const Element* element, const MatchState& state);

// The browser defaults of the subset (display of the elements, heading
// sizes, link colour, list indents).
const StyleSheet& DefaultStyleSheet();

// Computes Style() of every element under `root`; `scale` turns CSS pixels
// into device pixels.
void ResolveStyles(DocumentNode* root, const std::vector<const StyleSheet*>& sheets, const MatchState& state,
                   float scale);

}  // namespace html
