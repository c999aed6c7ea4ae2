/*
 * Sizes toolbars, sets their button text and image lists, and answers tooltip requests. The
 * functions share no state: each works through messages to the toolbar it is given or loads from
 * the current resource instance, which must therefore be set first.
 */
#include "toolbar_helpers.h"

#include <string.h>

#include <string>

#include "winkit/toolbar.h"
#include "winkit/window_module.h"

namespace tovemo {

void AutoSizeToolBar(HWND toolbar) {
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  SIZE size = {};
  SendMessageW(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
  SetWindowPos(toolbar, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SetLayoutButtonText(const wchar_t* text, int length, HWND toolbar) {
  if (!text || !toolbar) return false;
  std::wstring copy = length < 0 ? std::wstring(text) : std::wstring(text, static_cast<size_t>(length));
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof(info);
  // pszText is not const, so the text goes through a writable copy; SendMessageW returns only
  // after the toolbar has handled it, so a local copy lives long enough.
  info.dwMask = TBIF_TEXT;
  info.pszText = &copy[0];
  info.cchText = static_cast<int>(copy.size());
  return SendMessageW(toolbar, TB_SETBUTTONINFOW, kLayoutButtonCommand, reinterpret_cast<LPARAM>(&info)) != 0;
}

HIMAGELIST SetToolBarDisabledImages(HWND toolbar, UINT bitmapId) {
  HIMAGELIST normal = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
  HIMAGELIST disabled = winkit::LoadImageListLike(winkit::ResourceInstance(), bitmapId, normal);
  if (disabled) SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
  return disabled;
}

HIMAGELIST LoadImageListFromResource(UINT bitmapId, int width) {
  return winkit::LoadImageListFromBitmap(winkit::ResourceInstance(), bitmapId, width);
}

void GetToolTipTextFromResource(NMTTDISPINFOW* info) {
  if (!info) return;
  info->szText[0] = 0;
  info->lpszText = info->szText;
  UINT_PTR id = info->hdr.idFrom;
  // With TTF_IDISHWND set, idFrom is a window handle and no string id.
  if (id == 0 || (info->uFlags & TTF_IDISHWND)) return;
  wchar_t text[256];
  int length = LoadStringW(winkit::ResourceInstance(), static_cast<UINT>(id), text, 256);
  if (length <= 0) return;
  const wchar_t* feed = wcschr(text, L'\n');
  if (feed) {
    constexpr size_t kMaximum = sizeof(info->szText) / sizeof(info->szText[0]) - 1;  // 79
    // "Open a file\nOpen" gives the tip "Open". wcsncpy writes no terminator when it fills all 79
    // characters, so the next line adds it.
    wcsncpy(info->szText, feed + 1, kMaximum);
    info->szText[kMaximum] = 0;
  }
  info->uFlags |= TTF_DI_SETITEM;
}

}  // namespace tovemo
