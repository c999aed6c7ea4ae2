// The GUI helpers: string conversions, status texts, bitmaps from images,
// ids from variants, toolbar and tooltip helpers, web addresses, interface
// arrays and the auto-start shortcut.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auto_start.h"
#include "drawn_image.h"
#include "test_dpi.h"
#include "image/image.h"
#include "image_bitmap.h"
#include "interface_array.h"
#include "kelaux/status.h"
#include "kelhelpers/strings.h"
#include "open_url.h"
#include "status_text.h"
#include "string_helpers.h"
#include "toolbar_helpers.h"
#include "winkit/dpi.h"
#include "winkit/gdi.h"
#include "winkit/toolbar.h"
#include "winkit/window_module.h"

namespace {

// A status whose answers the test sets; a failing call answers `failure`.
class FakeStatus final : public IStatus {
 public:
  FakeStatus(int32 severity, qvresult code, const char* message) : m_severity(severity), m_code(code), m_message(message) {}
  qvresult failure = 0;

  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    if (out) *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  // Fixed answers: the tests keep these objects on the stack, so no count may ever delete one.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD GetSeverity(int32* out) override {
    *out = m_severity;
    // The only getter that `failure` affects; GetCode and GetMessage still succeed. The severity
    // is written even when the call fails.
    return failure;
  }
  KEL_METHOD SetSeverity(int32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCode(qvresult* out) override {
    *out = m_code;
    return KEL_OK;
  }
  KEL_METHOD SetCode(qvresult) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetMessage(qvStringContainer* out) override { return KEL_StringSetData(out, m_message, KEL_STRING_MEASURE); }
  KEL_METHOD SetMessage(const qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsSuccess(int32* out) override {
    *out = m_severity == 0;
    return KEL_OK;
  }
  KEL_METHOD HasSeverity(int32, int32*) override { return KEL_E_NOTIMPL; }

 private:
  int32 m_severity;
  qvresult m_code;
  // Kept as a pointer, not copied, so the text must outlive the object; the tests pass literals.
  const char* m_message;
};

// An image of the image module over a 4 x 2 bitmap of its own.
class FakeImage final : public image::IImage {
 public:
  FakeImage() {
    // 4 wide, 2 high, 1 plane, 32 bits, uncompressed. The positive height means bottom up, and an
    // image size of 0 is allowed for BI_RGB. The 4 x 2 pixels of one DWORD each fill m_pixels' 8
    // entries with no row padding.
    m_header = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    m_info.bmiHeader = m_header;
    for (DWORD& p : m_pixels) p = 0x00336699;
  }
  // Public so that a test can spoil one field before the image is used.
  BITMAPINFOHEADER m_header;
  BITMAPINFO m_info = {};
  DWORD m_pixels[8];
  bool answersImage = true;
  // Starts with the test's own reference, so the count is back at 1 when a helper has released all
  // it took.
  ULONG references = 1;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    // With answersImage false even the base interface is refused, as if the object were no image
    // at all.
    if (!answersImage || (iid != image::IImage::kIID && iid != qvIBase::kIID)) return E_NOINTERFACE;
    *out = static_cast<image::IImage*>(this);
    AddRef();
    return S_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++references; }
  // Never deletes: the fakes are locals, and their count is read after the helper has finished.
  KEL_METHOD_(uint32) Release() override { return --references; }
  qvresult STDMETHODCALLTYPE GetWidth(uint32* width) override {
    *width = 4;
    return 0;
  }
  qvresult STDMETHODCALLTYPE GetHeight(uint32* height) override {
    *height = 2;
    return 0;
  }
  qvresult STDMETHODCALLTYPE GetBits(void** bits) override {
    *bits = m_pixels;
    return 0;
  }
  qvresult STDMETHODCALLTYPE GetBitmapInfoHeader(BITMAPINFOHEADER** header) override {
    *header = &m_header;
    return 0;
  }
  qvresult STDMETHODCALLTYPE GetBitmapInfo(BITMAPINFO** info) override {
    // Copied afresh on each call, so a field changed after construction shows here just as it does
    // through GetBitmapInfoHeader.
    m_info.bmiHeader = m_header;
    *info = &m_info;
    return 0;
  }
};

// Goes by the stored length, so a zero inside the text would not cut it short.
std::string Text(const qvStringContainer& s) { return std::string(s.m_data, s.m_length); }

}  // namespace

TEST(GuiHelpers, StringsConvertBetweenUtf8AndTheWideStrings) {
  // The literal is split after \x9F because a hex escape takes in all the hex digits that follow:
  // the "e" would otherwise become part of it.
  KEL::LocalString utf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  // Filled beforehand to show that the conversion replaces the old text and does not append to it.
  std::wstring wide = L"stale";
  ASSERT_TRUE(tovemo::KelStringToCString(wide, utf8.Get()));
  EXPECT_EQ(wide, L"Gr\u00FC\u00DFe \u20AC");
  EXPECT_EQ(tovemo::KelStringToNewCString(utf8.Get()), wide);

  qvStringContainer back;
  tovemo::CStringToKelString(back, wide);
  EXPECT_EQ(Text(back), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  // The caller owns the string the helper filled, here and after LoadKelString below, and has to
  // free it.
  KEL::FreeString(back);

  // A resource string as UTF-8.
  qvStringContainer loaded;
  tovemo::LoadKelString(loaded, 41000);
  EXPECT_EQ(Text(loaded), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE2\x82\xAC");
  KEL::FreeString(loaded);
  tovemo::LoadKelString(loaded, 4242);  // missing: empty
  EXPECT_EQ(loaded.m_length, 0u);
  KEL::FreeString(loaded);

  for (wchar_t c : std::wstring(L"azAZ09")) EXPECT_TRUE(tovemo::IsAsciiLetterOrDigit(c)) << c;
  // The last two, a u with umlaut and an Arabic digit, are a letter and a digit in Unicode but not
  // in ASCII, so a test based on the locale's character classes could wrongly accept them.
  for (wchar_t c : std::wstring(L"-_ .@\u00FC\u0661")) EXPECT_FALSE(tovemo::IsAsciiLetterOrDigit(c)) << c;
}

TEST(GuiHelpers, StatusTextsBySeverity) {
  struct Case {
    int32 severity;
    const char* message;
    const wchar_t* expected;
  } cases[] = {
      {3, "Disk full", L"Disk full"},  // a message wins
      {0, "", L"Done."},          {2, "", L"Done."},
      {3, "", L"Failed (0x80520006)."}, {4, "", L"Cancelled."},
      {7, "", L"unchanged"},      {-1, "", L"unchanged"},
  };
  // Each case carries the same code, yet it appears only in the text for severity 3 without a
  // message. Severities outside the known ones, 7 and -1, leave the caller's text as it was.
  for (const Case& c : cases) {
    FakeStatus status(c.severity, static_cast<qvresult>(0x80520006), c.message);
    std::wstring text = L"unchanged";
    tovemo::StatusToText(&status, text);
    EXPECT_EQ(text, c.expected) << c.severity;
  }
  std::wstring text = L"kept";
  tovemo::StatusToText(nullptr, text);
  EXPECT_EQ(text, L"kept");

  // Severity 4 would read "Cancelled." if the failed call went unnoticed; the helper has to throw
  // instead of using the value.
  FakeStatus failing(4, 0, "");
  failing.failure = static_cast<qvresult>(0x80004005);
  EXPECT_THROW(tovemo::StatusToText(&failing, text), KEL::ComError);
  qvStringContainer message;
  FakeStatus plain(0, 0, "hello");
  tovemo::GetStatusMessage(&plain, message);
  EXPECT_EQ(Text(message), "hello");
  KEL::FreeString(message);
}

TEST(GuiHelpers, BitmapFromAnImageChecksTheHeaderAndReleasesTheImage) {
  HDC screen = GetDC(nullptr);
  FakeImage good;
  // The holder takes over the bitmap and deletes it; the device context only serves to create it
  // and is released separately at the end.
  winkit::UniqueBitmap bitmap(tovemo::CreateBitmapFromImage(screen, &good));
  ASSERT_TRUE(bitmap);
  BITMAP info = {};
  GetObjectW(bitmap.Get(), sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(good.references, 1u);

  // Each of these images is wrong in one way only, so each check is tested alone: a header size of
  // 12 is below the 40 bytes of BITMAPINFOHEADER, a width of 0 holds no pixels, 13 is no valid bit
  // depth, and the last refuses the interface.
  FakeImage shortHeader;
  shortHeader.m_header.biSize = 12;
  FakeImage noWidth;
  noWidth.m_header.biWidth = 0;
  FakeImage oddDepth;
  oddDepth.m_header.biBitCount = 13;
  FakeImage stranger;
  stranger.answersImage = false;
  for (FakeImage* image : {&shortHeader, &noWidth, &oddDepth, &stranger}) {
    EXPECT_EQ(tovemo::CreateBitmapFromImage(screen, image), nullptr);
    // The refusals must also give back whatever reference they took on the way.
    EXPECT_EQ(image->references, 1u);
  }
  EXPECT_EQ(tovemo::CreateBitmapFromImage(screen, nullptr), nullptr);
  ReleaseDC(nullptr, screen);
}

namespace {

// Global because RecordLaunch is a plain function with no state of its own. It takes the place of
// the real launch, so no browser starts during the test.
std::vector<std::wstring> g_launched;
bool RecordLaunch(const wchar_t* url) {
  g_launched.push_back(url);
  // Reports success, so a false from OpenUrl can only come from its own checks.
  return true;
}

}  // namespace

TEST(GuiHelpers, OpenUrlOpensOnlyAbsoluteWebAddresses) {
  struct Case {
    const wchar_t* url;
    bool opens;
  } cases[] = {
      {L"http://alice.tovemo.test/", true},
      {L"https://www.tovemo.test/support", true},
      {L"HTTPS://WWW.TOVEMO.TEST/downloads?x=1#top", true},
      {L"http://127.0.0.1:8080/a/b", true},
      {L"file:///C:/Windows/system32/calc.exe", false},
      {L"C:\\Windows\\system32\\calc.exe", false},
      {L"\\\\server\\share\\run.exe", false},
      {L"calc.exe", false},
      {L"mailto:alice@tovemo.test", false},
      {L"javascript:alert(1)", false},
      {L"ftp://files.tovemo.test/", false},
      {L"http://", false},
      {L"http:///path", false},
      {L"http:\\\\server\\share", false},
      {L"http://host/with space", false},
      {L"http://host/\"quoted\"", false},
      {L"http://ho\\st/", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the size below is the number of launches of this address alone.
    g_launched.clear();
    VARIANT url;
    VariantInit(&url);
    V_VT(&url) = VT_BSTR;
    // A real BSTR, as VariantClear frees it with SysFreeString.
    V_BSTR(&url) = SysAllocString(c.url);
    EXPECT_EQ(tovemo::OpenUrl(url, &RecordLaunch), c.opens) << c.url;
    // The return value alone is not enough: a refused address must also never have reached the
    // launcher.
    EXPECT_EQ(g_launched.size(), c.opens ? 1u : 0u) << c.url;
    VariantClear(&url);
  }
  // Not a text, a null text, a text with a zero inside.
  g_launched.clear();
  VARIANT number;
  VariantInit(&number);
  V_VT(&number) = VT_I4;
  V_I4(&number) = 5;
  EXPECT_FALSE(tovemo::OpenUrl(number, &RecordLaunch));
  VARIANT null;
  VariantInit(&null);
  V_VT(&null) = VT_BSTR;
  // A null BSTR is a valid way to write an empty text, so it has to be refused without being read.
  // Like the number above, it owns nothing that needs clearing.
  V_BSTR(&null) = nullptr;
  EXPECT_FALSE(tovemo::OpenUrl(null, &RecordLaunch));
  VARIANT hidden;
  VariantInit(&hidden);
  V_VT(&hidden) = VT_BSTR;
  // 15 characters of address, the zero and 11 more make 27. The length is given because
  // SysAllocString would stop at the zero. Code that does the same would see an ordinary web
  // address and open it.
  V_BSTR(&hidden) = SysAllocStringLen(L"http://ok.test/\0C:\\evil.exe", 27);
  EXPECT_FALSE(tovemo::OpenUrl(hidden, &RecordLaunch));
  VariantClear(&hidden);
  EXPECT_TRUE(g_launched.empty());
}

TEST(GuiHelpers, ImagesWithAlphaScaledAboveTheirArtKeepTheirColoursAndTransparency) {
  // Cell 1 of the 32-bit art: A05020 with its alpha falling from 255 in the
  // top row to 0 in the bottom one, at 24 x 24: the rows of 24 cover 2/3 of
  // a row of 16.
  winkit::UniqueImageList list(winkit::LoadImageListFromBitmapAt(winkit::ResourceInstance(), 1, 16, 24));
  ASSERT_TRUE(list);
  EXPECT_EQ(ImageList_GetImageCount(list.Get()), 2);
  testimages::DrawnImage fading = testimages::DrawOverWhite(list.Get(), 1);
  ASSERT_EQ(fading.width, 24);
  ASSERT_EQ(fading.height, 24);
  // Alpha 255 at the top leaves the colour as it is; alpha 0 at the bottom leaves only the white
  // behind it.
  EXPECT_EQ(fading.At(10, 0), 0xA05020u);
  EXPECT_EQ(fading.At(10, 23), 0xFFFFFFu);
  // Row 12 is row 8 of the art, alpha 119 of 255: the colour over white as
  // the art gives it, not darkened as a colour multiplied twice would be.
  const uint32_t middle = fading.At(10, 12);
  // The 127 rounds to the nearest value. For 0xA0: (160 * 119 + 255 * 136 + 127) / 255 = 211.
  // Multiplying the colour by its alpha twice would give about 171, far outside the tolerance of 2
  // that allows for rounding while scaling.
  auto over = [](int colour) { return (colour * 119 + 255 * (255 - 119) + 127) / 255; };
  EXPECT_NEAR(static_cast<int>(middle >> 16), over(0xA0), 2);
  EXPECT_NEAR(static_cast<int>((middle >> 8) & 0xFF), over(0x50), 2);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), over(0x20), 2);
}

TEST(GuiHelpers, TheDisabledImagesMatchTheToolbarsOwnAtTheSystemDpi) {
  // A fatal failure inside a called function only leaves that function; the wrapper makes it end
  // this test too.
  ASSERT_NO_FATAL_FAILURE(testdpi::ExpectTheRunsDpi());
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  HWND toolbar = winkit::CreateToolbarFromResource(parent, 10, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE);
  ASSERT_NE(toolbar, nullptr);
  HIMAGELIST normal = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
  winkit::UniqueImageList disabled(tovemo::SetToolBarDisabledImages(toolbar, 2));
  ASSERT_TRUE(disabled);
  int width = 0, height = 0, disabledWidth = 0, disabledHeight = 0;
  ImageList_GetIconSize(normal, &width, &height);
  ImageList_GetIconSize(disabled.Get(), &disabledWidth, &disabledHeight);
  // The art is 16 pixels wide, so at 144 DPI, for example, both lists should hold images of 24. A
  // disabled list left at 16 would not line up with the normal one.
  EXPECT_EQ(width, winkit::ScaleForDpi(16));
  EXPECT_EQ(disabledWidth, width);
  EXPECT_EQ(disabledHeight, height);
  EXPECT_EQ(ImageList_GetImageCount(disabled.Get()), ImageList_GetImageCount(normal));
  // The toolbar does not own the list: it is detached here, and `disabled` destroys it when the
  // test ends.
  SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, 0);
  // Takes the toolbar, its child window, along with it.
  DestroyWindow(parent);
}

TEST(GuiHelpers, ToolbarImageListAndTooltipHelpers) {
  // 32 bits per pixel: no mask; 24: the default mask colour.
  winkit::UniqueImageList alpha(tovemo::LoadImageListFromResource(1, 16));
  winkit::UniqueImageList solid(tovemo::LoadImageListFromResource(2, 16));
  ASSERT_TRUE(alpha && solid);
  EXPECT_EQ(ImageList_GetImageCount(alpha.Get()), 2);
  IMAGEINFO info = {};
  ASSERT_TRUE(ImageList_GetImageInfo(alpha.Get(), 0, &info));
  EXPECT_EQ(info.hbmMask, nullptr);
  ASSERT_TRUE(ImageList_GetImageInfo(solid.Get(), 0, &info));
  EXPECT_NE(info.hbmMask, nullptr);
  // A bitmap resource too short for its header, and a missing one.
  EXPECT_EQ(tovemo::LoadImageListFromResource(3, 16), nullptr);
  EXPECT_EQ(tovemo::LoadImageListFromResource(4242, 16), nullptr);

  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  HWND toolbar = winkit::CreateToolbarFromResource(parent, 10, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE);
  ASSERT_NE(toolbar, nullptr);
  TBBUTTONINFOW style = {};
  style.cbSize = sizeof(style);
  style.dwMask = TBIF_STYLE;
  style.fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE;
  SendMessageW(toolbar, TB_SETBUTTONINFOW, tovemo::kLayoutButtonCommand, reinterpret_cast<LPARAM>(&style));
  // 15 is the length of "Shared Pictures", so the text is cut by the count and not at its
  // terminator; the button is read back below to show it.
  EXPECT_TRUE(tovemo::SetLayoutButtonText(L"Shared Pictures and more", 15, toolbar));
  wchar_t text[64] = {};
  TBBUTTONINFOW read = {};
  read.cbSize = sizeof(read);
  read.dwMask = TBIF_TEXT;
  read.pszText = text;
  read.cchText = 64;
  SendMessageW(toolbar, TB_GETBUTTONINFOW, tovemo::kLayoutButtonCommand, reinterpret_cast<LPARAM>(&read));
  EXPECT_STREQ(text, L"Shared Pictures");

  // CCS_NORESIZE keeps the toolbar from sizing itself, so the match with its maximum size below is
  // the helper's work.
  tovemo::AutoSizeToolBar(toolbar);
  SIZE maximum = {};
  SendMessageW(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&maximum));
  RECT rect;
  GetWindowRect(toolbar, &rect);
  EXPECT_EQ(rect.right - rect.left, maximum.cx);
  EXPECT_EQ(rect.bottom - rect.top, maximum.cy);

  winkit::UniqueImageList disabled(tovemo::SetToolBarDisabledImages(toolbar, 2));
  ASSERT_TRUE(disabled);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETDISABLEDIMAGELIST, 0, 0)), disabled.Get());
  // A missing bitmap gives null, not an empty list.
  EXPECT_EQ(tovemo::SetToolBarDisabledImages(toolbar, 4242), nullptr);
  SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, 0);
  DestroyWindow(parent);

  struct Tip {
    UINT_PTR id;
    UINT flags;
    const wchar_t* text;
    bool setItem;
  } tips[] = {
      {40001, 0, L"Start", true},
      {40002, 0, L"", true},  // no line feed: an empty tooltip, still kept
      {40003, 0, L"A tooltip of more than seventy-nine characters, which is what the tooltip recor", true},
      {4242, 0, L"", false},
      {0, 0, L"", false},
      {40001, TTF_IDISHWND, L"", false},
  };
  // The third text is exactly 79 characters, which with its terminator fills the 80 of szText. The
  // last case has a valid string id, but TTF_IDISHWND says that idFrom is a window handle, so it
  // must not be looked up.
  for (const Tip& t : tips) {
    NMTTDISPINFOW tip = {};
    tip.hdr.idFrom = t.id;
    tip.uFlags = t.flags;
    // Old text in the buffer shows that the cases without a string clear it too.
    wcscpy(tip.szText, L"stale");
    tovemo::GetToolTipTextFromResource(&tip);
    EXPECT_STREQ(tip.szText, t.text) << t.id;
    // TTF_DI_SETITEM makes the tooltip control keep the text and not ask again, so it must stay
    // unset where no string was found.
    EXPECT_EQ((tip.uFlags & TTF_DI_SETITEM) != 0, t.setItem) << t.id;
  }
}

namespace {

// Has no interface as its base: the array helper is a template and works on any type with a
// suitable Release.
class Counted {
 public:
  ULONG AddRef() { return ++references; }
  ULONG Release() { return --references; }
  ULONG references = 1;
};

}  // namespace

TEST(GuiHelpers, ReleaseInterfaceArrayReleasesClearsAndFrees) {
  Counted a, b;
  // Not freed in this test, since the helper takes the array over and frees it along with
  // releasing its entries.
  Counted** array = static_cast<Counted**>(KEL_Alloc(3 * sizeof(Counted*)));
  ASSERT_NE(array, nullptr);
  array[0] = &a;
  // A gap in the array has to be skipped, not called through.
  array[1] = nullptr;
  array[2] = &b;
  tovemo::ReleaseInterfaceArray(3, array);
  EXPECT_EQ(a.references, 0u);
  EXPECT_EQ(b.references, 0u);
  // A null array is accepted even with a count above 0.
  tovemo::ReleaseInterfaceArray<Counted>(2, nullptr);
}

TEST(AutoStart, TheShortcutIsCreatedForRealAndDeleted) {
  std::wstring path = tovemo::AutoStartShortcutPath();
  ASSERT_FALSE(path.empty());
  // 11 is the length of the backslash and "Tovemo.lnk" together.
  EXPECT_EQ(path.substr(path.size() - 11), L"\\Tovemo.lnk");
  // Works on the path the program itself uses, so a shortcut already there is removed first;
  // otherwise the checks after creating one would prove nothing.
  DeleteFileW(path.c_str());
  ASSERT_FALSE(tovemo::AutoStartShortcutExists());

  ASSERT_TRUE(tovemo::CreateAutoStartShortcut());
  EXPECT_TRUE(tovemo::AutoStartShortcutExists());
  // The show command as saved: the header's field at offset 0x3C (the
  // platform's loader here does not read it back).
  HANDLE saved = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(saved, INVALID_HANDLE_VALUE);
  BYTE header[0x4C] = {};
  DWORD got = 0;
  ReadFile(saved, header, sizeof(header), &got, nullptr);
  CloseHandle(saved);
  // A shorter read would leave zeros in the buffer and make the field checks below meaningless.
  ASSERT_EQ(got, sizeof(header));
  // The size is stored with its low byte first, so 0x4C, or 76, stands in the first byte.
  EXPECT_EQ(header[0], 0x4C);  // a shell link's header size
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(header + 0x3C), static_cast<DWORD>(SW_SHOWMINNOACTIVE));
  // What the shortcut holds: this program and its folder.
  IShellLinkW* link = nullptr;
  // Needs COM to be initialised on this thread already.
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&link)), S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  ASSERT_EQ(file->Load(path.c_str(), STGM_READ), S_OK);
  wchar_t target[MAX_PATH] = {}, program[MAX_PATH] = {}, folder[MAX_PATH] = {};
  link->GetPath(target, MAX_PATH, nullptr, 0);
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // Compared without regard to case, as Windows paths are.
  EXPECT_EQ(lstrcmpiW(target, program), 0) << target;
  link->GetWorkingDirectory(folder, MAX_PATH);
  std::wstring expectedFolder(program);
  // Cuts the program's path at its last backslash, which goes too: C:\\a\\b.exe becomes C:\\a.
  expectedFolder.resize(expectedFolder.find_last_of(L'\\'));
  EXPECT_EQ(lstrcmpiW(folder, expectedFolder.c_str()), 0) << folder;
  file->Release();
  link->Release();

  EXPECT_TRUE(tovemo::DeleteAutoStartShortcut());
  EXPECT_FALSE(tovemo::AutoStartShortcutExists());
  // Deleting reports whether a file was removed, so a second call answers false.
  EXPECT_FALSE(tovemo::DeleteAutoStartShortcut());  // nothing left to delete
  // An unknown Startup folder changes nothing and reports it.
  EXPECT_FALSE(tovemo::CreateShortcutAt(L"", program));
  EXPECT_FALSE(tovemo::DeleteShortcutAt(L""));
}
