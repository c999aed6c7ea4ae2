// skinpak.dll: the strings of the whole program with the placeholders their
// callers format, UTF-8 texts, the command strings' two parts, the skin
// bitmap and the version block, the tray's art at every size.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skinpak/frame_ids.h"
#include "skinpak/resource_ids.h"

namespace {

class Skinpak : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryW(L"skinpak.dll");
    ASSERT_NE(m_module, nullptr);
  }
  void TearDown() override {
    if (m_module) FreeLibrary(m_module);
  }
  // The string, or a marker when it is missing.
  std::wstring String(UINT id) {
    const wchar_t* text = nullptr;
    int length = LoadStringW(m_module, id, reinterpret_cast<wchar_t*>(&text), 0);
    if (length <= 0) return L"<missing>";
    return std::wstring(text, static_cast<size_t>(length));
  }
  // The data of resource `id` of `type`, or null.
  const BYTE* Resource(UINT id, LPCWSTR type, DWORD* size = nullptr) {
    HRSRC found = FindResourceW(m_module, MAKEINTRESOURCEW(id), type);
    if (!found) return nullptr;
    if (size) *size = SizeofResource(m_module, found);
    return static_cast<const BYTE*>(LockResource(LoadResource(m_module, found)));
  }
  HMODULE m_module = nullptr;
};

// The pixels of a square 32-bit icon image (a DIB with its AND mask), top
// down as 0xAARRGGBB.
struct IconImage {
  int size = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * size + x]; }
};

bool ReadIconImage(const BYTE* data, DWORD length, IconImage& out) {
  if (!data || length < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  const int size = header->biWidth;
  if (header->biBitCount != 32 || header->biHeight != 2 * size || size <= 0) return false;
  if (length < header->biSize + 4u * size * size) return false;
  const DWORD* bottomUp = reinterpret_cast<const DWORD*>(data + header->biSize);
  out.size = size;
  out.pixels.assign(static_cast<size_t>(size) * size, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) out.pixels[static_cast<size_t>(y) * size + x] = bottomUp[(size - 1 - y) * size + x];
  return true;
}

// The colour bitmap of a loaded icon, top down, alpha as loaded.
bool ReadLoadedIcon(HICON icon, IconImage& out) {
  ICONINFO info = {};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  BITMAP bitmap = {};
  bool read = info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) && bitmap.bmWidth == bitmap.bmHeight;
  if (read) {
    out.size = bitmap.bmWidth;
    out.pixels.assign(static_cast<size_t>(out.size) * out.size, 0);
    BITMAPINFO request = {};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = out.size;
    request.bmiHeader.biHeight = -out.size;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    read = GetDIBits(screen, info.hbmColor, 0, out.size, out.pixels.data(), &request, DIB_RGB_COLORS) == out.size;
    ReleaseDC(nullptr, screen);
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return read;
}

// The conversion letters of a printf format ("%s", "%08X" -> "sX"); "%%"
// is no conversion.
std::string Conversions(const std::wstring& format) {
  std::string letters;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') continue;
    ++i;
    if (i < format.size() && format[i] == L'%') continue;
    while (i < format.size() && wcschr(L"-+ 0#123456789.lhI", format[i])) ++i;
    if (i < format.size()) letters += static_cast<char>(format[i]);
  }
  return letters;
}

struct Expected {
  UINT first;
  UINT last;
  const char* conversions;  // for each id of the range
};

// Every string the program loads by id, with what its callers format into
// it: s a text, d or u a number, X a result code.
const Expected kStrings[] = {
    {102, 102, ""},     {103, 103, "s"},    {104, 104, "su"},   {105, 106, ""},     {131, 134, ""},
    {33301, 33301, ""}, {40001, 40002, ""}, {40003, 40003, "X"}, {40004, 40004, "s"}, {40011, 40019, ""},
    {40020, 40020, "s"}, {40021, 40022, ""}, {40023, 40023, "s"}, {40024, 40024, ""}, {40101, 40101, ""},
    {40102, 40103, "X"}, {40104, 40106, ""}, {41001, 41007, ""}, {42001, 42003, ""}, {42004, 42005, "d"},
    {42006, 42011, ""}, {42101, 42101, ""}, {42102, 42103, "d"}, {42104, 42116, ""}, {42117, 42117, "s"},
    {42118, 42122, ""}, {42202, 42202, "s"}, {42203, 42203, ""}, {42204, 42205, "s"}, {42207, 42210, ""},
    {42211, 42211, "d"}, {42212, 42214, ""}, {42301, 42301, ""}, {42303, 42307, ""}, {42401, 42414, ""},
    {IDS_SIGN_IN_AGAIN_AT, IDS_SIGN_IN_AGAIN_AT, "s"},
    {42501, 42504, ""}, {42511, 42516, ""}, {42521, 42527, ""}, {42528, 42528, "s"}, {42529, 42529, ""}, {42530, 42530, "X"},
    {42531, 42533, ""}, {42541, 42541, ""}, {42542, 42542, "d"}, {42543, 42543, ""}, {42544, 42544, "d"},
    {42551, 42552, "d"}, {42553, 42556, ""}, {42601, 42607, ""}, {42611, 42612, ""}, {43003, 43013, ""},
    {43015, 43017, "s"}, {43021, 43021, ""}, {57345, 57345, ""},
};

// Commands whose string is "status prompt\ntooltip".
const UINT kCommands[] = {
    ID_APP_RESTORE,        ID_APP_OPTIONS,          ID_SHARE_SELECTED,       ID_UNSHARE_SELECTED,
    ID_APP_SUPPORT,        ID_APP_CHECK_VERSION,    ID_NET_SIGN_IN_SHEET,    ID_NET_SIGN_OUT,
    ID_NET_CANCEL_SIGN_IN, ID_NET_SIGN_IN_SAVED,    ID_NET_CHANGE_PASSWORD,  ID_NET_OPEN_PAGE,
    ID_NET_COPY_ADDRESS,   ID_REPOSITORY_SYNCHRONIZE, ID_SHOW_PICTURE,       ID_SHOW_THUMBNAILS,
    ID_ALBUM_SHOW_INFO,    ID_NEW_ALBUM,            ID_NEW_ALBUM_FROM_MENU,  ID_NEW_CATEGORY,
    ID_DELETE_SELECTION,   ID_EXPAND_ALL,           ID_COLLAPSE_ALL,         ID_RENAME_SELECTION,
    ID_NAVIGATOR_MOVE_ALBUM, ID_ALBUM_CHECK_LOCATION, ID_ALBUM_CHANGE_LOCATION, ID_CATEGORY_UPDATE,
    ID_ACCESS_PUBLIC,      ID_ACCESS_PASSWORD,      ID_ACCESS_REQUEST,       ID_ACCESS_PRIVATE,
    ID_PICTURES_DROPDOWN,  ID_PICTURES_ALL,         ID_PICTURES_SHARED,      ID_PICTURES_UNSHARED,
    ID_INFO_PAGE_1,        ID_INFO_PAGE_2,          ID_SELECT_ALL,           ID_APP_ABOUT_BOX,
    ID_APP_EXIT_FRAME,     ID_VIEW_NET_BAR,         ID_VIEW_STATUS_BAR};

}  // namespace

TEST_F(Skinpak, EveryStringIsThereWithThePlaceholdersItsCallerFormats) {
  for (const Expected& range : kStrings) {
    for (UINT id = range.first; id <= range.last; ++id) {
      std::wstring text = String(id);
      EXPECT_NE(text, L"<missing>") << id;
      EXPECT_FALSE(text.empty()) << id;
      EXPECT_EQ(Conversions(text), range.conversions) << id << ": " << std::string(text.begin(), text.end());
    }
  }
  // The panel label is followed directly by a folder path.
  EXPECT_EQ(String(42527).back(), L' ');
}

TEST_F(Skinpak, CommandStringsHoldAPromptAndATooltip) {
  for (UINT id : kCommands) {
    std::wstring text = String(id);
    size_t feed = text.find(L'\n');
    ASSERT_NE(feed, std::wstring::npos) << id;
    EXPECT_GT(feed, 0u) << id;                   // a status prompt
    EXPECT_LT(feed + 1, text.size()) << id;      // and a tooltip
    EXPECT_LE(text.size() - feed - 1, 79u) << id;  // what a tooltip takes
    EXPECT_EQ(text.find(L'\n', feed + 1), std::wstring::npos) << id;
    EXPECT_EQ(Conversions(text), "") << id;
  }
}

TEST_F(Skinpak, TextsAreUtf8AndQuotesSurvive) {
  EXPECT_EQ(String(105).substr(0, 12), L"Copyright \x00A9 ");
  EXPECT_NE(String(40012).find(L'\x2026'), std::wstring::npos);  // the ellipsis
  EXPECT_EQ(String(42117), L"The user name \"%s\" is already taken.");
  EXPECT_EQ(String(IDS_PROGRAM_TITLE), L"Tovemo");
  // Tray tips fit NOTIFYICONDATA's 128 characters with a user name of 24.
  for (UINT id = 41001; id <= 41007; ++id) EXPECT_LE(String(id).size() + 1 + 24, 127u) << id;
}

TEST_F(Skinpak, SkinBitmapAndVersionBlock) {
  HRSRC found = FindResourceW(m_module, MAKEINTRESOURCEW(IDB_SKIN), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  ASSERT_NE(found, nullptr);
  ASSERT_GE(SizeofResource(m_module, found), sizeof(BITMAPINFOHEADER));
  const BITMAPINFOHEADER* header =
      static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(m_module, found)));
  EXPECT_EQ(header->biWidth, 8);
  EXPECT_EQ(header->biHeight, 28);
  EXPECT_EQ(header->biBitCount, 24);

  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(m_module, path, MAX_PATH), 0u);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000006u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00050401u);
  // Resource-only: no entry point runs, nothing is exported.
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(m_module);
  const IMAGE_NT_HEADERS* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(m_module) + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.AddressOfEntryPoint, 0u);
}

// The tray's state icons hold a drawing at each notification-area size, the
// system finds the one of the size it asks for and loads it unstretched,
// and the larger drawings are not the 16-pixel one enlarged.
TEST_F(Skinpak, TrayIconsAreDrawnAtEverySizeTheSystemAsksFor) {
  const int kSizes[] = {16, 20, 24, 32};
  for (UINT id : {IDI_TRAY_ONLINE, IDI_TRAY_OFFLINE}) {
    SCOPED_TRACE(id);
    const BYTE* directory = Resource(id, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_NE(directory, nullptr);
    const WORD* counts = reinterpret_cast<const WORD*>(directory);
    EXPECT_EQ(counts[2], 4u);  // entries
    IconImage drawn16;
    for (int size : kSizes) {
      SCOPED_TRACE(size);
      const int entry = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(directory), TRUE, size, size, 0);
      ASSERT_NE(entry, 0);
      DWORD length = 0;
      const BYTE* data = Resource(static_cast<UINT>(entry), MAKEINTRESOURCEW(3) /* RT_ICON */, &length);
      IconImage drawing;
      ASSERT_TRUE(ReadIconImage(data, length, drawing));
      EXPECT_EQ(drawing.size, size);
      if (size == 16) drawn16 = drawing;

      // Loaded at that size: the drawing's own pixels, transparent corner included.
      HICON icon = static_cast<HICON>(LoadImageW(m_module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
      IconImage loaded;
      ASSERT_TRUE(ReadLoadedIcon(icon, loaded));
      DestroyIcon(icon);
      ASSERT_EQ(loaded.size, size);
      int different = 0;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          if (drawing.At(x, y) >> 24 == 0xFF && (loaded.At(x, y) & 0xFFFFFF) != (drawing.At(x, y) & 0xFFFFFF))
            ++different;
      EXPECT_EQ(different, 0);
      EXPECT_EQ(drawing.At(0, size - 1) >> 24, 0u);

      // The 16-pixel drawing enlarged (each pixel to the nearest) differs in
      // many places from the one drawn at this size.
      if (size == 16 || drawn16.size != 16) continue;
      int changed = 0;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          if (drawn16.At(x * 16 / size, y * 16 / size) != drawing.At(x, y)) ++changed;
      EXPECT_GE(changed, size * size / 10);
    }
  }
  // The busy animation: four square cells in a strip per size.
  const struct {
    UINT id;
    int size;
  } strips[] = {{IDB_TRAY_ANIMATION, 16}, {IDB_TRAY_ANIMATION_20, 20}, {IDB_TRAY_ANIMATION_24, 24},
                {IDB_TRAY_ANIMATION_32, 32}};
  for (const auto& strip : strips) {
    const BITMAPINFOHEADER* header =
        reinterpret_cast<const BITMAPINFOHEADER*>(Resource(strip.id, MAKEINTRESOURCEW(2) /* RT_BITMAP */));
    ASSERT_NE(header, nullptr) << strip.id;
    EXPECT_EQ(header->biWidth, 4 * strip.size) << strip.id;
    EXPECT_EQ(header->biHeight, strip.size) << strip.id;
  }
}
