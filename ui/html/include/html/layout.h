// Layout of a styled page into fragments (block boxes, inline boxes, text
// runs, images, native fields, list bullets) in page coordinates (device
// pixels), in paint order. See page_subset.h for the flow model.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "html/css.h"

namespace html {

class DocumentNode;
class Element;

// Fonts of the page and text measurement; one per document.
class FontCache {
 public:
  struct Font {
    HFONT handle = nullptr;
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent + external leading
    int averageWidth = 0;
    int spaceWidth = 0;
  };

  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  const Font& Get(const ComputedStyle& style);
  int Measure(const Font& font, const wchar_t* text, int length);
  // The face drawn for a family list ("Tahoma, sans-serif").
  std::wstring ResolveFamily(const std::wstring& families);

 private:
  bool FaceExists(const std::wstring& face);

  HDC m_dc;
  std::map<std::wstring, Font> m_fonts;
  std::map<std::wstring, bool> m_faces;
};

struct Fragment {
  enum class Kind : unsigned char { kBlock, kInline, kText, kImage, kControl, kBullet };
  Kind kind;
  Element* element;  // the element drawn; for text the element holding it
  RECT rect;         // border box; for text its cell (top = ascent line)
  std::wstring text;
  HFONT font = nullptr;
  bool first = true;  // inline boxes: the element starts (draw the left edge) / ends here
  bool last = true;
};

struct LayoutResult {
  std::vector<Fragment> fragments;
  SIZE extent = {0, 0};  // right and bottom of everything
  bool hasCanvas = false;
  COLORREF canvas = RGB(255, 255, 255);  // the root's or body's background
};

// Lays the page out for a viewport `width` device pixels wide (`scale`
// device pixels per CSS pixel) and sets the box of every element laid out
// (Element::Box), clearing the others.
void LayoutPage(DocumentNode* root, int width, FontCache& fonts, float scale, LayoutResult* out);

// The deepest visible element at a page point, or null.
Element* HitTest(const LayoutResult& layout, POINT point);

}  // namespace html
