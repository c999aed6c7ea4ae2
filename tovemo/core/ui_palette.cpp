/*
 * Keeps one table of 55 colours and hands out the GDI objects made from it. Colour changes go
 * through SetColour, which drops the pen and brush of a changed entry; Pen and Brush make them
 * again when next asked. System colours are read, expanded to 24 entries and then applied, while
 * the fonts are all derived from one base font. Theme handles come from a library looked up at run
 * time, and its absence is a normal state. LoadFixedColours also sets the skin size that
 * MinimumBarHeight uses.
 */
#include "ui_palette.h"

#include "colour_model.h"
#include "palette_drawing.h"
#include "winkit/window_module.h"

namespace tovemo {

namespace {

// The fixed colours 24-54.
const COLORREF kFixedColours[] = {
    0x000000, 0x1E1E1E, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xE1E1E1, 0x99A8AC, 0xA03200, 0xA03200, 0x0000FF, 0xF5F4F2,
    0xFFFEFD, 0xFFFFFF, 0xF5F4F2, 0x8C744D, 0x666666, 0xFFFFFF, 0xF0E5DD, 0x666666, 0x000000, 0xF0E5DD, 0x666666,
    0xFFFFFF, 0 /* 47: computed */, 0x808080, 0x99A8AC, 0x3C3C3C, 0x0000FF, 0xFF0000, 0xFFFFFF, 0x808080,
};
// LoadFixedColours counts to 31 by number, so a missing entry would make it read past the end of
// the table.
static_assert(sizeof(kFixedColours) / sizeof(kFixedColours[0]) == 31, "colours 24 to 54");

// The visual-style library, looked for once per process under the module
// lock; it stays loaded once found.
struct ThemeLibrary {
  // These signatures must match the library's exports, because the casts in Themes hide any
  // difference from the compiler.
  typedef ThemeHandle(WINAPI* Open)(HWND, const wchar_t*);
  typedef HRESULT(WINAPI* Close)(ThemeHandle);
  typedef HRESULT(WINAPI* PartSize)(ThemeHandle, HDC, int, int, const RECT*, int, SIZE*);
  Open open = nullptr;
  Close close = nullptr;
  PartSize partSize = nullptr;
};

// Once the first call has finished, the structure is not written again, so callers can read the
// returned reference without holding the lock.
const ThemeLibrary& Themes() {
  static ThemeLibrary library;
  static bool looked = false;
  winkit::ModuleLockScope lock;
  if (!looked) {
    // Set before the attempt, so a failed load is not tried again on each call.
    looked = true;
    if (HMODULE module = LoadLibraryW(L"uxtheme.dll")) {
      library.open = reinterpret_cast<ThemeLibrary::Open>(reinterpret_cast<void*>(GetProcAddress(module, "OpenThemeData")));
      library.close = reinterpret_cast<ThemeLibrary::Close>(reinterpret_cast<void*>(GetProcAddress(module, "CloseThemeData")));
      library.partSize =
          reinterpret_cast<ThemeLibrary::PartSize>(reinterpret_cast<void*>(GetProcAddress(module, "GetThemePartSize")));
      // All three or none: OpenThemes tests only open before it also calls partSize, and
      // CloseThemes tests only close.
      if (!library.open || !library.close || !library.partSize) {
        library = ThemeLibrary();
        FreeLibrary(module);
      }
    }
  }
  return library;
}

constexpr int kTreeGlyphPart = 2;     // TVP_GLYPH
constexpr int kGlyphOpenedState = 2;  // GLPS_OPENED
constexpr int kThemeSizeDraw = 2;     // TS_DRAW

bool ValidIndex(int index, int count) { return index >= 0 && index < count; }

// FontDescription and Metrics return references, so a bad index needs an object that outlives the
// call.
const LOGFONTW kNoFont = {};
const TEXTMETRICW kNoMetrics = {};

}  // namespace

UiPalette::UiPalette() = default;

UiPalette::~UiPalette() {
  DeleteFonts();
  // The theme handles are plain pointers that no holder closes.
  CloseThemes();
  m_skin.Reset();
  // The pens and brushes go with their holders.
}

void UiPalette::LoadFixedColours() {
  for (int i = 0; i < 31; ++i) SetColour(24 + i, kFixedColours[i]);
  // Needs colour 41 already stored, so it follows the loop, which has just put the table's 0 into
  // 47.
  SetColour(47, Lighten(Grey(m_colours[41]), 20));

  // Width and height 0 without LR_DEFAULTSIZE take the bitmap's own size.
  HBITMAP skin = static_cast<HBITMAP>(LoadImageW(winkit::ResourceInstance(), MAKEINTRESOURCEW(kSkinBitmapId),
                                                 IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // A failed load gives null, which lets go of a skin held before and leads to the 25 by 25
  // default below.
  if (skin != m_skin.Get()) m_skin.Reset(skin);
  BITMAP info = {};
  if (m_skin && GetObjectW(m_skin.Get(), sizeof(info), &info) == sizeof(info)) {
    m_skinWidth = info.bmWidth;
    m_skinHeight = info.bmHeight;
  } else {
    m_skinWidth = m_skinHeight = kDefaultSkinSize;
  }
}

UiPalette::SystemColours UiPalette::ReadSystemColours(HWND window) {
  SystemColours system = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_HIGHLIGHT),
                          GetSysColor(COLOR_WINDOW), -1};
  HDC dc = GetDC(window);
  if (dc) {
    system.numColours = GetDeviceCaps(dc, NUMCOLORS);
    ReleaseDC(window, dc);
  }
  return system;
}

// Entries build on earlier ones, so the order matters: 2 to 5 come from face and shadow, 7 to 14
// from the highlight and the selection base in 7, and the greys come last. A shadow of RGB(128,
// 128, 128) gives RGB(64, 64, 64) in entry 3.
std::array<COLORREF, 24> UiPalette::ComputeSystemColours(const SystemColours& system) {
  std::array<COLORREF, 24> c{};
  c[0] = system.buttonFace;
  c[1] = system.buttonShadow;
  c[2] = Lighten(c[1], 50);
  c[3] = ScaleLightness(c[1], 1, 2);
  c[4] = c[1];
  c[5] = Lighten(c[0], 35);
  c[6] = system.highlight;
  // The number of display colours matters only here: at 256 the result is the plain highlight, at
  // -1 a blend of window and highlight.
  c[7] = SelectionBase(system.window, system.highlight, system.numColours);
  c[8] = Lighten(c[7], 75);
  c[9] = c[6];
  c[10] = Lighten(c[7], 20);
  c[11] = Lighten(c[10], 75);
  c[12] = c[6];
  c[13] = ScaleLightness(c[7], 4, 5);
  c[14] = Lighten(c[13], 75);
  for (int i = 0; i < 9; ++i) c[15 + i] = Grey(c[6 + i]);
  return c;
}

void UiPalette::ApplySystemColours(const SystemColours& system) {
  std::array<COLORREF, 24> colours = ComputeSystemColours(system);
  for (int i = 0; i < 24; ++i) SetColour(i, colours[i]);
}

std::array<LOGFONTW, UiPalette::kFontCount> UiPalette::MakeFontDescriptions(const LOGFONTW& base) {
  auto smaller = [](LOGFONTW f) {
    f.lfHeight = f.lfHeight < 1 ? f.lfHeight + 1 : f.lfHeight - 1;
    return f;
  };
  auto larger = [](LOGFONTW f, int n) {
    f.lfHeight = f.lfHeight < 0 ? f.lfHeight - n : f.lfHeight + n;
    return f;
  };
  // Styles are only added, never removed: a base font that is already bold or italic stays so in
  // all 15.
  auto styled = [](LOGFONTW f, bool bold, bool italic, bool underline = false) {
    if (bold) f.lfWeight = FW_BOLD;
    if (italic) f.lfItalic = TRUE;
    if (underline) f.lfUnderline = TRUE;
    return f;
  };
  LOGFONTW small = smaller(base), large = larger(base, 2);
  // The first twelve are three groups of four, base, small and large, where bold adds 1 to the
  // index and italic 2: small bold italic is 4 + 1 + 2 = 7. Callers use fixed indexes, so the
  // order must stay.
  return {styled(base, false, false), styled(base, true, false),  styled(base, false, true),
          styled(base, true, true),   styled(small, false, false), styled(small, true, false),
          styled(small, false, true), styled(small, true, true),  styled(large, false, false),
          styled(large, true, false), styled(large, false, true), styled(large, true, true),
          styled(larger(base, 1), true, false), styled(base, true, false), styled(base, true, false, true)};
}

bool UiPalette::LoadSystemColoursAndFonts(HWND window) {
  ApplySystemColours(ReadSystemColours(window));
  LOGFONTW base = {};
  if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(base), &base, 0)) {
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(base), &base);
  }
  m_fontDescriptions = MakeFontDescriptions(base);
  HDC dc = GetDC(window);
  for (int i = 0; i < kFontCount; ++i) {
    m_fonts[i].Reset(CreateFontIndirectW(&m_fontDescriptions[i]));
    // Cleared first, so a font that could not be made or measured reports zeros and not the
    // numbers of the font it replaced.
    m_metrics[i] = TEXTMETRICW();
    if (dc && m_fonts[i]) {
      winkit::SelectScope select(dc, m_fonts[i].Get());
      GetTextMetricsW(dc, &m_metrics[i]);
    }
  }
  if (dc) ReleaseDC(window, dc);
  return true;
}

// Overwrites both handles without closing them, so an open pair must be closed first, as
// RefreshThemes does.
bool UiPalette::OpenThemes(HWND window) {
  const ThemeLibrary& themes = Themes();
  // Set before the early return, so the glyph has a usable size without the library or a tree
  // theme.
  m_glyphSize = {9, 9};
  if (!themes.open) return true;
  m_rebarTheme = themes.open(window, L"REBAR");
  m_treeTheme = themes.open(window, L"TREEVIEW");
  if (m_treeTheme) {
    RECT box = {0, 0, 9, 9};
    SIZE size = {};
    HDC dc = GetDC(window);
    if (SUCCEEDED(themes.partSize(m_treeTheme, dc, kTreeGlyphPart, kGlyphOpenedState, &box, kThemeSizeDraw, &size))) {
      m_glyphSize = size;
    }
    if (dc) ReleaseDC(window, dc);
  }
  return true;
}

void UiPalette::CloseThemes() {
  const ThemeLibrary& themes = Themes();
  if (themes.close) {
    if (m_rebarTheme) themes.close(m_rebarTheme);
    if (m_treeTheme) themes.close(m_treeTheme);
  }
  // Cleared so that a second call, such as the one from the destructor, closes nothing twice.
  m_rebarTheme = m_treeTheme = nullptr;
}

void UiPalette::RefreshThemes(HWND window) {
  CloseThemes();
  OpenThemes(window);
}

// Descriptions and metrics stay; only Font gives null until the fonts are loaded again.
void UiPalette::DeleteFonts() {
  for (winkit::UniqueFont& font : m_fonts) font.Reset();
}

COLORREF UiPalette::Colour(int index) const { return ValidIndex(index, kColourCount) ? m_colours[index] : 0; }

void UiPalette::SetColour(int index, COLORREF colour) {
  // The comparison keeps cached objects alive when the same colours are applied again. After a
  // real change, handles got earlier from Pen or Brush for this index must not be used.
  if (!ValidIndex(index, kColourCount) || m_colours[index] == colour) return;
  m_colours[index] = colour;
  m_pens[index].Reset();
  m_brushes[index].Reset();
}

// The palette keeps ownership, so callers must not delete the pen. If CreatePen fails the slot
// stays empty and the next call tries again.
HPEN UiPalette::Pen(int index) {
  if (!ValidIndex(index, kColourCount)) return nullptr;
  if (!m_pens[index]) m_pens[index].Reset(CreatePen(PS_SOLID, 1, m_colours[index]));
  return m_pens[index].Get();
}

HBRUSH UiPalette::Brush(int index) {
  if (!ValidIndex(index, kColourCount)) return nullptr;
  if (!m_brushes[index]) m_brushes[index].Reset(CreateSolidBrush(m_colours[index]));
  return m_brushes[index].Get();
}

bool UiPalette::HasPen(int index) const { return ValidIndex(index, kColourCount) && m_pens[index]; }
bool UiPalette::HasBrush(int index) const { return ValidIndex(index, kColourCount) && m_brushes[index]; }

HFONT UiPalette::Font(int index) const { return ValidIndex(index, kFontCount) ? m_fonts[index].Get() : nullptr; }

const LOGFONTW& UiPalette::FontDescription(int index) const {
  return ValidIndex(index, kFontCount) ? m_fontDescriptions[index] : kNoFont;
}

const TEXTMETRICW& UiPalette::Metrics(int index) const {
  return ValidIndex(index, kFontCount) ? m_metrics[index] : kNoMetrics;
}

int UiPalette::AverageCharWidth() const { return m_metrics[0].tmAveCharWidth; }
HFONT UiPalette::CaptionFont() const { return Font(12); }
HFONT UiPalette::LinkFont() const { return Font(13); }
HFONT UiPalette::AlternativeLinkFont() const { return Font(14); }

int UiPalette::MinimumBarHeight() const {
  // Before the fonts are loaded the height is 0, so the caption part is 8.
  int caption = m_metrics[12].tmHeight + 8;
  return m_skinHeight > caption ? m_skinHeight : caption;
}

void UiPalette::DrawBarBackground(HDC dc, const RECT& rect) const { DrawSkinBitmap(rect, *this, dc); }

}  // namespace tovemo
