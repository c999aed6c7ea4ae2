/*
 * Creates GDI fonts for computed styles, keeps them for reuse and measures text with them. Get
 * builds a key from the style, and on a miss resolves the family list to one face, creates the
 * font and records its metrics. A single memory device context serves the face lookups and all
 * measuring, and the destructor deletes the fonts before it.
 */
#include "html/layout.h"

#include "html/text.h"

namespace html {

namespace {

// Being called at all proves the face exists, and returning 0 ends the enumeration at the first
// match.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

const wchar_t* GenericFace(const std::wstring& family) {
  if (family == L"sans-serif" || family == L"system-ui" || family == L"-apple-system") return L"Tahoma";
  if (family == L"serif") return L"Times New Roman";
  if (family == L"monospace") return L"Courier New";
  return nullptr;
}

}  // namespace

FontCache::FontCache() : m_dc(CreateCompatibleDC(nullptr)) {}

FontCache::~FontCache() {
  for (auto& entry : m_fonts) DeleteObject(entry.second.handle);
  if (m_dc) DeleteDC(m_dc);
}

bool FontCache::FaceExists(const std::wstring& face) {
  auto found = m_faces.find(face);
  // Misses are remembered as well, so an absent face is enumerated only once.
  if (found != m_faces.end()) return found->second;
  LOGFONTW font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
  bool exists = false;
  EnumFontFamiliesExW(m_dc, &font, &FaceFound, reinterpret_cast<LPARAM>(&exists), 0);
  m_faces[face] = exists;
  return exists;
}

std::wstring FontCache::ResolveFamily(const std::wstring& families) {
  size_t start = 0;
  // The last name sets start to size + 1, which ends the loop. With "'No Such', serif" the first
  // name loses its quotes and is not found, then the second gives Times New Roman.
  while (start <= families.size()) {
    size_t comma = families.find(L',', start);
    if (comma == std::wstring::npos) comma = families.size();
    std::wstring name = Trim(families.substr(start, comma - start));
    if (name.size() >= 2 && (name[0] == '"' || name[0] == '\'') && name.back() == name[0]) {
      name = name.substr(1, name.size() - 2);
    }
    if (const wchar_t* generic = GenericFace(ToLower(name))) return generic;
    if (!name.empty() && FaceExists(name)) return name;
    start = comma + 1;
  }
  return L"Tahoma";
}

const FontCache::Font& FontCache::Get(const ComputedStyle& style) {
  int size = static_cast<int>(style.fontSize + 0.5f);
  // A height of 0 would make GDI choose a default size, so the smallest is 1.
  if (size < 1) size = 1;
  // The key uses the family list as written, for example "Arial|16|700i", so a hit skips resolving
  // the family.
  std::wstring key = style.fontFamily + L"|" + std::to_wstring(size) + L"|" + std::to_wstring(style.fontWeight) +
                     (style.italic ? L"i" : L"") + (style.underline ? L"u" : L"") + (style.lineThrough ? L"s" : L"");
  auto found = m_fonts.find(key);
  if (found != m_fonts.end()) return found->second;
  LOGFONTW description = {};
  // A negative height asks for the character height rather than the cell height.
  description.lfHeight = -size;
  description.lfWeight = style.fontWeight;
  description.lfItalic = style.italic;
  description.lfUnderline = style.underline;
  description.lfStrikeOut = style.lineThrough;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynW(description.lfFaceName, ResolveFamily(style.fontFamily).c_str(), LF_FACESIZE);
  Font font;
  font.handle = CreateFontIndirectW(&description);
  if (!font.handle) font.handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ previous = SelectObject(m_dc, font.handle);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(m_dc, &metrics);
  SIZE space = {0, 0};
  GetTextExtentPoint32W(m_dc, L" ", 1, &space);
  // GDI does not delete a font that is still selected, so the previous one goes back after
  // measuring.
  SelectObject(m_dc, previous);
  font.ascent = metrics.tmAscent;
  font.descent = metrics.tmDescent;
  font.height = metrics.tmHeight + metrics.tmExternalLeading;
  font.averageWidth = metrics.tmAveCharWidth;
  font.spaceWidth = space.cx;
  return m_fonts.emplace(key, font).first->second;
}

int FontCache::Measure(const Font& font, const wchar_t* text, int length) {
  if (length <= 0) return 0;
  HGDIOBJ previous = SelectObject(m_dc, font.handle);
  SIZE size = {0, 0};
  GetTextExtentPoint32W(m_dc, text, length, &size);
  SelectObject(m_dc, previous);
  return size.cx;
}

}  // namespace html
