/*
 * Builds a toolbar window from a toolbar resource and a bitmap holding its images side by side.
 * CreateToolbarFromResource reads the command list, loads the images at the drawn size, creates
 * the window and then adds the buttons. A ToolbarImages object subclasses the toolbar so that the
 * image list lasts as long as the window. The other loaders make image lists alone, at a scaled
 * width, a given one or that of an existing list.
 */
#include "winkit/toolbar.h"

#include "image_scaling.h"
#include "winkit/dpi.h"
#include "winkit/gdi.h"
#include "winkit/message_map.h"
#include "winkit/subclass.h"
#include "winkit/window_module.h"

namespace winkit {

namespace {

// Destroys the toolbar's image lists with the toolbar.
class ToolbarImages : public SubclassedWindow {
 public:
  explicit ToolbarImages(HIMAGELIST images) : m_images(images) {}

  // Handles nothing, so the toolbar's own procedure gets each message; the object is there for its
  // lifetime alone.
  bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  void OnFinalMessage(HWND) override { delete this; }

 private:
  UniqueImageList m_images;
};

// The pointer leads into the module's own resource data: it needs no freeing and is valid while
// the module stays loaded.
const void* LockedResource(HINSTANCE instance, UINT id, const wchar_t* type, DWORD& size) {
  size = 0;
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), type);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  if (!loaded) return nullptr;
  size = SizeofResource(instance, found);
  return LockResource(loaded);
}

}  // namespace

bool LoadToolbarResource(HINSTANCE instance, UINT id, ToolbarResource& toolbar) {
  DWORD size = 0;
  const WORD* data = static_cast<const WORD*>(LockedResource(instance, id, MAKEINTRESOURCEW(kToolbarResourceType), size));
  // The four header words must be present before they are read.
  if (!data || size < 4 * sizeof(WORD)) return false;
  WORD version = data[0], width = data[1], height = data[2], count = data[3];
  if (version != 1 || width == 0 || height == 0) return false;
  // The count comes from the data and is checked against the real size: 5 commands need (4 + 5) *
  // 2 = 18 bytes. The output is written only after this check.
  if (size < (4u + count) * sizeof(WORD)) return false;
  toolbar.width = width;
  toolbar.height = height;
  toolbar.commands.assign(data + 4, data + 4 + count);
  return true;
}

namespace {

// The bits per pixel and the width of a bitmap resource; false when it is
// missing or its header is too short to be read.
bool ReadBitmapHeader(HINSTANCE instance, UINT bitmapId, int& depth, int& width) {
  DWORD size = 0;
  const BITMAPINFOHEADER* header =
      static_cast<const BITMAPINFOHEADER*>(LockedResource(instance, bitmapId, MAKEINTRESOURCEW(2) /* RT_BITMAP */, size));
  if (!header || size < sizeof(DWORD)) return false;
  // The old core header is shorter and has 16-bit sizes at other offsets, so it needs its own
  // reading.
  if (header->biSize == sizeof(BITMAPCOREHEADER) && size >= sizeof(BITMAPCOREHEADER)) {
    const BITMAPCOREHEADER* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
    depth = core->bcBitCount;
    width = core->bcWidth;
    return true;
  }
  if (header->biSize < sizeof(BITMAPINFOHEADER) || size < sizeof(BITMAPINFOHEADER)) return false;
  depth = header->biBitCount;
  width = header->biWidth;
  return true;
}

}  // namespace

int BitmapResourceDepth(HINSTANCE instance, UINT bitmapId) {
  int depth = 0, width = 0;
  return ReadBitmapHeader(instance, bitmapId, depth, width) ? depth : 0;
}

HIMAGELIST LoadImageListFromBitmap(HINSTANCE instance, UINT bitmapId, int width) {
  return LoadImageListFromBitmapAt(instance, bitmapId, width, ScaleForDpi(width));
}

HIMAGELIST LoadImageListFromBitmapAt(HINSTANCE instance, UINT bitmapId, int width, int drawnWidth) {
  int depth = BitmapResourceDepth(instance, bitmapId);
  if (depth == 0 || width <= 0 || drawnWidth <= 0) return nullptr;
  // Images drawn at another width are scaled from the whole bitmap, loaded here at its natural
  // size; at equal widths the common controls library can cut the strip itself.
  if (drawnWidth != width) {
    UniqueBitmap bitmap(static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    return ScaledImageList(bitmap.Get(), depth, width, drawnWidth);
  }
  // Images of 32 bits bring their own alpha and need no mask colour; for the others CLR_DEFAULT
  // takes the colour of the first pixel as transparent.
  COLORREF mask = depth == 32 ? CLR_NONE : CLR_DEFAULT;
  return ImageList_LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), width, 1, mask, IMAGE_BITMAP,
                              LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
}

HIMAGELIST LoadImageListLike(HINSTANCE instance, UINT bitmapId, HIMAGELIST model) {
  int depth = 0, width = 0, drawnWidth = 0, drawnHeight = 0;
  const int count = model ? ImageList_GetImageCount(model) : 0;
  if (count <= 0 || !ImageList_GetIconSize(model, &drawnWidth, &drawnHeight)) return nullptr;
  // The source width is found by division, on the assumption that the bitmap holds as many images
  // as the model: 96 pixels for 6 images give 16 each. A bitmap narrower than the count would give
  // zero.
  if (!ReadBitmapHeader(instance, bitmapId, depth, width) || width < count) return nullptr;
  return LoadImageListFromBitmapAt(instance, bitmapId, width / count, drawnWidth);
}

HWND CreateToolbarFromResource(HWND parent, UINT resourceId, DWORD style, UINT id, UINT bitmapId) {
  HINSTANCE resources = ResourceInstance();
  ToolbarResource description;
  if (!LoadToolbarResource(resources, resourceId, description)) return nullptr;
  UniqueImageList images(LoadImageListFromBitmap(resources, bitmapId ? bitmapId : resourceId, description.width));
  if (!images) return nullptr;

  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 100, 100, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                 WindowModule().ModuleInstance(), nullptr);
  if (!toolbar) return nullptr;
  ToolbarImages* owner = new ToolbarImages(images.Get());
  if (!owner->Subclass(toolbar)) {
    delete owner;
    DestroyWindow(toolbar);
    return nullptr;
  }
  HIMAGELIST list = images.Release();
  // The control needs the structure size before any button is added, as it tells which layout of
  // TBBUTTON the caller uses.
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  int imageWidth = 0, imageHeight = 0;
  ImageList_GetIconSize(list, &imageWidth, &imageHeight);
  SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(imageWidth, imageHeight));
  SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));

  std::vector<TBBUTTON> buttons;
  int image = 0;
  for (WORD command : description.commands) {
    TBBUTTON button = {};
    // Command 0 stands for a separator and uses up no image: commands 10, 0, 11 give button 10
    // image 0 and button 11 image 1.
    if (command == 0) {
      button.fsStyle = BTNS_SEP;
    } else {
      button.iBitmap = image++;
      button.idCommand = command;
      button.fsState = TBSTATE_ENABLED;
      button.fsStyle = BTNS_BUTTON;
      button.iString = -1;
    }
    buttons.push_back(button);
  }
  if (!buttons.empty()) {
    SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  }
  // The window was created with a stopgap size; now that images and buttons are known the control
  // works out its own.
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  return toolbar;
}

}  // namespace winkit
