// The resources of ui.dll beside the type library and the scripts.
#include <gtest/gtest.h>

#include <vector>

#include "resource_ids.h"
#include "ui_library.h"

TEST(UiResources, ProjectNameBitmapAndVersion) {
  UiLibrary ui;
  ASSERT_NE(ui.Module(), nullptr);

  wchar_t name[16] = {};
  // The result is the number of characters copied without the terminator, so "ui" gives 2; a
  // missing string would give 0.
  EXPECT_EQ(LoadStringW(ui.Module(), IDS_PROJNAME, name, 16), 2);
  EXPECT_STREQ(name, L"ui");

  HRSRC found = FindResourceW(ui.Module(), MAKEINTRESOURCEW(IDB_REPOSITORYVIEW), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  ASSERT_NE(found, nullptr);
  // A bitmap resource is stored without the file header of a .bmp, so its bytes start at the info
  // header. They belong to the module and stay readable only while `ui` keeps it loaded.
  const BITMAPINFOHEADER* header =
      static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(ui.Module(), found)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, 16);
  EXPECT_EQ(header->biHeight, 16);
  EXPECT_EQ(header->biBitCount, 4);  // 16 colours

  found = FindResourceW(ui.Module(), MAKEINTRESOURCEW(1), L"TYPELIB");
  EXPECT_NE(found, nullptr);

  std::wstring path = ui.Path();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  // The pointers VerQueryValueW returns below point into this block, so it must outlive `fixed`
  // and each `value`.
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  struct Text {
    const wchar_t* key;
    const wchar_t* expected;
  };
  const Text texts[] = {{L"FileDescription", L"Tovemo UI Library"},
                        {L"FileVersion", L"1.0.0.1"},
                        {L"InternalName", L"ui.dll"},
                        {L"OriginalFilename", L"ui.dll"}};
  for (const Text& t : texts) {
    wchar_t* value = nullptr;
    // The middle part names the string table by language and code page in hex.
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + t.key;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << query.c_str();
    EXPECT_STREQ(value, t.expected);
  }
}
